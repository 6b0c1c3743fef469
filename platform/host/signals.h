// The interrupt key and the abort and termination signals, as a host service: one
// slot holds the routine to call when such a signal arrives, and the signals can be
// held off while a library is being replaced.
//
// The handlers run on top of whatever the tool was doing, so a callback may use only
// async-signal-safe calls.
#pragma once

#include <csignal>

// A callback takes 0 for the interrupt signal, 1 for the abort or termination signal.
using InterruptCallback = void (*)(int kind);

// With a callback: stores it and makes on_interrupt the handler of SIGINT and
// on_termination that of SIGABRT, SIGTERM, SIGHUP and SIGQUIT (hang-up and quit end a
// run just as termination does). With none: all five are ignored. Returns the callback
// that was set before.
InterruptCallback set_interrupt_callback(InterruptCallback callback);

// Hold the signals off while a library is being replaced, and let one that arrived
// meanwhile act right after.
void hold_interrupts();
void release_interrupts();

// The set of the signals above, which set_interrupt_callback handles and
// hold_interrupts holds off.
sigset_t interrupt_signal_set();

// Ignores SIGPIPE and SIGXFSZ: a reader of the listing that has gone must not end a
// run half-way, and a write past the file-size limit must fail, to be reported as the
// write error it is, instead of killing the run with its work file left behind.
void ignore_quiet_signals();

// For a callback: writes `text` to the standard error stream in one write, no stdio
// (the signal may have come in the middle of a printf).
void write_in_signal_handler(const char* text);

// For a callback: removes the host file `host_path` with one async-signal-safe call;
// it passes no fault seam.
void remove_host_file_in_signal_handler(const char* host_path);

// For a callback: ends the process with `status` at once, without the clean-up of a
// normal exit.
[[noreturn]] void end_process_in_signal_handler(int status);
