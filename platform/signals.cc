// Signal handling: the callback slot, the handlers, and the holding of signals.
#include "platform/signals.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// Shared with the handlers, hence volatile: they must read the current value.
volatile InterruptCallback stored_callback = nullptr;

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void on_interrupt(int) {
  if (stored_callback != nullptr) stored_callback(0);
  // Reading the slot again keeps a callback that the called one installed in its place.
  set_interrupt_callback(stored_callback);
}

// Ends the process even when the callback returns; _exit runs no atexit handlers and flushes no
// stdio buffers.
void on_termination(int) {
  if (stored_callback != nullptr) stored_callback(1);
  _exit(1);
}

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGABRT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

InterruptCallback set_interrupt_callback(InterruptCallback callback) {
  InterruptCallback previous = stored_callback;
  // Stored before the handlers go in, so a signal arriving between the calls finds the new
  // callback.
  stored_callback = callback;
  install(SIGINT, callback != nullptr ? on_interrupt : SIG_IGN);
  install(SIGABRT, callback != nullptr ? on_termination : SIG_IGN);
  install(SIGTERM, callback != nullptr ? on_termination : SIG_IGN);
  return previous;
}

// Held signals stay pending until release. Holds do not nest: one release undoes any number of
// them.
void hold_interrupts() {
  sigset_t set = interrupt_signals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void release_interrupts() {
  sigset_t set = interrupt_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

void write_at_once(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

void end_process_at_once(int status) { _exit(status); }
