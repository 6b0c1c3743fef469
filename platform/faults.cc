// The test build's fault seam: fails the N-th host call of a chosen kind, and runs a
// shell command at a named moment of the run. Never linked into the release binary.
//
// The intake's workers make host calls of their own, so the counts are atomic: the
// N-th call of a kind is then whichever thread makes it, and the walk checks only
// that every failure leaves the library old or new.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/faults.h"
#include "platform/faults_control.h"

namespace {

// The armed fault is set before any worker starts (from the environment at the first
// call, or by a test between runs) and only read while they run.
struct FaultState {
  std::atomic<long> calls[FAULT_KIND_COUNT] = {};
  FaultKind armed_kind = FAULT_KIND_COUNT;
  long armed_call = 0;
  int armed_error = 0;
  bool environment_read = false;
};

FaultState state;

constexpr const char* KIND_NAMES[FAULT_KIND_COUNT] = {
    "open", "read",   "write", "flush", "close", "rename", "remove",
    "seek", "status", "mode",  "lock",  "list",  "cwd"};

struct ErrorName {
  const char* name;
  int value;
};
constexpr ErrorName ERROR_NAMES[] = {{"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EXDEV", EXDEV},
                                     {"EACCES", EACCES}, {"EPERM", EPERM},   {"ENOLCK", ENOLCK},
                                     {"EMFILE", EMFILE}, {"ENOENT", ENOENT}, {"EINVAL", EINVAL}};

void write_call_log() {
  const char* log = getenv("VARC_FAULT_LOG");
  if (log == nullptr || *log == '\0') return;
  FILE* out = fopen(log, "w");
  if (out == nullptr) return;
  for (int kind = 0; kind < FAULT_KIND_COUNT; ++kind)
    fprintf(out, "%s %ld\n", KIND_NAMES[kind], state.calls[kind].load());
  fclose(out);
}

// Parses VARC_FAULT ("write:3:ENOSPC") once, at the first call.
void read_environment() {
  state.environment_read = true;
  if (getenv("VARC_FAULT_LOG") != nullptr) atexit(write_call_log);
  const char* setting = getenv("VARC_FAULT");
  if (setting == nullptr) return;
  char kind[16] = {}, error[16] = {};
  long nth = 0;
  if (sscanf(setting, "%15[a-z]:%ld:%15[A-Z]", kind, &nth, error) != 3) return;
  for (int k = 0; k < FAULT_KIND_COUNT; ++k) {
    if (strcmp(kind, KIND_NAMES[k]) != 0) continue;
    for (const ErrorName& e : ERROR_NAMES)
      if (strcmp(error, e.name) == 0) fault_arm(static_cast<FaultKind>(k), nth, e.value);
  }
}

}  // namespace

int fault_before(FaultKind kind) {
  if (!state.environment_read) read_environment();
  long call = ++state.calls[kind];  // atomic: workers count too
  if (kind == state.armed_kind && call == state.armed_call) return state.armed_error;
  return 0;
}

void test_hook(const char* moment) {
  const char* wanted = getenv("VARC_HOOK");
  const char* command = getenv("VARC_HOOK_COMMAND");
  if (wanted == nullptr || command == nullptr || strcmp(wanted, moment) != 0) return;
  fflush(nullptr);
  if (system(command) != 0) fprintf(stderr, "varc-faults: hook command failed\n");
}

void fault_arm(FaultKind kind, long nth, int error) {
  state.armed_kind = kind;
  state.armed_call = state.calls[kind] + nth;
  state.armed_error = error;
}

void fault_reset() {
  for (std::atomic<long>& count : state.calls) count = 0;
  state.armed_kind = FAULT_KIND_COUNT;
  state.armed_call = 0;
  state.armed_error = 0;
}

long test_process_number() {
  const char* text = getenv("VARC_PROCESS_NUMBER");
  if (text == nullptr || *text == '\0' || strlen(text) > 4) return -1;
  char* end = nullptr;
  long value = strtol(text, &end, 16);
  return *end == '\0' && value >= 0 ? value : -1;
}

long fault_calls(FaultKind kind) { return state.calls[kind]; }

const char* fault_kind_name(FaultKind kind) { return KIND_NAMES[kind]; }
