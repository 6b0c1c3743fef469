// Signal handling: the callback slot, the handlers, and the holding of signals.
#include "platform/host/signals.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

volatile InterruptCallback stored_callback = nullptr;

// The signals that end a run as termination does: abort and termination, and the
// hang-up of a closing terminal and the quit key, which would otherwise leave the
// work file behind just the same.
constexpr int TERMINATION_SIGNALS[] = {SIGABRT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupt_signals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  for (int number : TERMINATION_SIGNALS) sigaddset(&set, number);
  return set;
}

// While a handler runs, the other signals of the set wait: one clean-up at a time.
void install(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  action.sa_mask = interrupt_signals();
  sigaction(signal_number, &action, nullptr);
}

void on_interrupt(int) {
  if (stored_callback != nullptr) stored_callback(0);
  set_interrupt_callback(stored_callback);
}

void on_termination(int) {
  if (stored_callback != nullptr) stored_callback(1);
  _exit(1);
}

}  // namespace

InterruptCallback set_interrupt_callback(InterruptCallback callback) {
  InterruptCallback previous = stored_callback;
  stored_callback = callback;
  install(SIGINT, callback != nullptr ? on_interrupt : SIG_IGN);
  for (int number : TERMINATION_SIGNALS)
    install(number, callback != nullptr ? on_termination : SIG_IGN);
  return previous;
}

sigset_t interrupt_signal_set() { return interrupt_signals(); }

void hold_interrupts() {
  sigset_t set = interrupt_signals();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

void release_interrupts() {
  sigset_t set = interrupt_signals();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void ignore_quiet_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void write_in_signal_handler(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
  (void)ignored;
}

void remove_host_file_in_signal_handler(const char* host_path) { unlink(host_path); }

void end_process_in_signal_handler(int status) { _exit(status); }
