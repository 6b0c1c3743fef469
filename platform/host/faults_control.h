// Control of the test build's fault injection, for tests that run in process.
//
// The end-to-end tests configure the same machinery through the environment of the
// test binary `varc-faults`:
//   VARC_FAULT=kind:N:ERROR    fail the N-th call (from 1) of kind (open, read, write,
//                              flush, close, rename, remove, seek, status, mode, lock,
//                              list, cwd) with ERROR (ENOSPC, EIO, EXDEV, EACCES, EPERM,
//                              ENOLCK, EMFILE, ENOENT, EINVAL)
//   VARC_FAULT=kind:N+:ERROR   fail the N-th call of kind and every later one
//   VARC_FAULT_LOG=path        at exit, write "kind count" lines of the calls made
//   VARC_HOOK=moment           at that moment of the run ...
//   VARC_HOOK_COMMAND=command  ... run this shell command
//   VARC_PROCESS_NUMBER=hex    the run's process number, 1 to 4 hexadecimal digits
//
// The moments: "after-intake" (u, before the write-out), "before-replace" (the new
// library is complete and flushed, the work file not yet renamed), "after-replace"
// (the new library has taken the old one's place), and varcdump's "before-claim"
// (a salvaged library is complete and flushed, its name not yet claimed).
#pragma once

#include "platform/host/faults.h"

// How long an armed fault lasts: the one call alone, or that call and every later
// call of its kind, as a disk that stays full or a directory that stays unreadable.
enum FaultSpan { FAULT_ONCE, FAULT_FROM_THEN_ON };

// Makes the `nth` call (counted from 1, from now) of `kind` fail with `error`, and
// with FAULT_FROM_THEN_ON every call of `kind` after it too.
void fault_arm(FaultKind kind, long nth, int error, FaultSpan span = FAULT_ONCE);

// The name of a span as a test's message spells it ("once", "from then on").
const char* fault_span_name(FaultSpan span);

// A fault as VARC_FAULT spells it.
struct FaultSetting {
  FaultKind kind = FAULT_KIND_COUNT;
  long nth = 0;
  int error = 0;
  FaultSpan span = FAULT_ONCE;
};

// Reads a VARC_FAULT setting ("write:3:ENOSPC", "write:3+:ENOSPC"). False when it
// is not of that form or names a kind or an error that the seam does not know.
bool read_fault_setting(const char* text, FaultSetting& setting);

// Forgets every armed fault and sets every call count to 0.
void fault_reset();

// The number of calls of `kind` since the last reset.
long fault_calls(FaultKind kind);

// The name of a kind as VARC_FAULT spells it ("open", "read", ...).
const char* fault_kind_name(FaultKind kind);
