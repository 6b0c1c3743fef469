// The test build's fault seam and its control: fails the N-th host call of a chosen
// kind (or that call and every later one of the kind), and runs a shell command at a
// named moment of the run. Never linked into the release binary, which links the seam
// of platform/host/faults.cc instead.
//
// The intake's workers make host calls of their own, so the counts are atomic: the
// N-th call of a kind is then whichever thread makes it, and the walk checks only
// that every failure leaves the library old or new.
#include "platform/host/faults_control.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/faults.h"

namespace {

// The armed fault is set before any worker starts (from the environment at the first
// call, or by a test between runs) and only read while they run.
struct FaultState {
  std::atomic<long> calls[FAULT_KIND_COUNT] = {};
  FaultKind armed_kind = FAULT_KIND_COUNT;
  long armed_call = 0;
  int armed_error = 0;
  FaultSpan armed_span = FAULT_ONCE;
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

// Arms the fault that VARC_FAULT sets, if any, once, at the first call.
void read_environment() {
  state.environment_read = true;
  if (getenv("VARC_FAULT_LOG") != nullptr) atexit(write_call_log);
  const char* text = getenv("VARC_FAULT");
  FaultSetting setting;
  if (text != nullptr && read_fault_setting(text, setting))
    fault_arm(setting.kind, setting.nth, setting.error, setting.span);
}

}  // namespace

int fault_before(FaultKind kind) {
  if (!state.environment_read) read_environment();
  long call = ++state.calls[kind];  // atomic: workers count too
  if (kind != state.armed_kind || call < state.armed_call) return 0;
  return call == state.armed_call || state.armed_span == FAULT_FROM_THEN_ON ? state.armed_error : 0;
}

void test_hook(const char* moment) {
  const char* wanted = getenv("VARC_HOOK");
  const char* command = getenv("VARC_HOOK_COMMAND");
  if (wanted == nullptr || command == nullptr || strcmp(wanted, moment) != 0) return;
  fflush(nullptr);
  if (system(command) != 0) fprintf(stderr, "varc-faults: hook command failed\n");
}

void fault_arm(FaultKind kind, long nth, int error, FaultSpan span) {
  state.armed_kind = kind;
  state.armed_call = state.calls[kind] + nth;
  state.armed_error = error;
  state.armed_span = span;
}

void fault_reset() {
  for (std::atomic<long>& count : state.calls) count = 0;
  state.armed_kind = FAULT_KIND_COUNT;
  state.armed_call = 0;
  state.armed_error = 0;
  state.armed_span = FAULT_ONCE;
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

bool read_fault_setting(const char* text, FaultSetting& setting) {
  char kind[16] = {}, error[16] = {};
  int number = 0, span = 0, end = 0;
  if (sscanf(text, "%15[a-z]:%n", kind, &number) != 1 || number == 0) return false;
  // The call's number is digits alone: a sign would blur it with the span's "+".
  if (!isdigit(static_cast<unsigned char>(text[number]))) return false;
  setting.nth = strtol(text + number, nullptr, 10);
  span = number + static_cast<int>(strspn(text + number, "0123456789"));
  bool lasting = text[span] == '+';
  const char* rest = text + span + (lasting ? 1 : 0);
  if (sscanf(rest, ":%15[A-Z]%n", error, &end) != 1 || rest[end] != '\0') return false;
  setting.span = lasting ? FAULT_FROM_THEN_ON : FAULT_ONCE;
  setting.kind = FAULT_KIND_COUNT;
  for (int k = 0; k < FAULT_KIND_COUNT; ++k)
    if (strcmp(kind, KIND_NAMES[k]) == 0) setting.kind = static_cast<FaultKind>(k);
  setting.error = 0;
  for (const ErrorName& e : ERROR_NAMES)
    if (strcmp(error, e.name) == 0) setting.error = e.value;
  return setting.nth >= 1 && setting.kind != FAULT_KIND_COUNT && setting.error != 0;
}

const char* fault_span_name(FaultSpan span) {
  return span == FAULT_FROM_THEN_ON ? "from then on" : "once";
}
