// The interrupt key and the abort and termination signals.
//
// One global slot holds the routine to call when a signal arrives. The tool's own
// routine, interrupt_cleanup, removes the work file, says INTERRUPT! and ends the run
// with status 1, so that an interrupted `u` or `d` leaves the library as it was.
#pragma once

// A callback takes 0 for the interrupt signal, 1 for the abort or termination signal.
using InterruptCallback = void (*)(int kind);

// With a callback: stores it and makes on_interrupt the handler of SIGINT and
// on_termination that of SIGABRT and SIGTERM. With none: the three are ignored.
// Returns the callback that was set before.
InterruptCallback set_interrupt_callback(InterruptCallback callback);

// The tool's callback: switches the signals off, removes the work file, writes
// "INTERRUPT!" and ends the process with status 1. Never returns. Only
// async-signal-safe calls.
void interrupt_cleanup(int kind);

// Hold the three signals off while a library is being replaced, and let one that
// arrived meanwhile act right after.
void hold_interrupts();
void release_interrupts();
