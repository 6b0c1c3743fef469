// Control of the test build's fault injection, for tests that run in process.
//
// The end-to-end tests configure the same machinery through the environment of the
// test binary `varc-faults`:
//   VARC_FAULT=kind:N:ERROR    fail the N-th call (from 1) of kind (open, read, write,
//                              flush, close, rename, remove, seek, status, mode, lock,
//                              list, cwd) with ERROR (ENOSPC, EIO, EXDEV, EACCES, EPERM,
//                              ENOLCK, EMFILE, ENOENT, EINVAL)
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

#include "platform/faults.h"

// Makes the `nth` call (counted from 1, from now) of `kind` fail with `error`.
void fault_arm(FaultKind kind, long nth, int error);

// Forgets every armed fault and sets every call count to 0.
void fault_reset();

// The number of calls of `kind` since the last reset.
long fault_calls(FaultKind kind);

// The name of a kind as VARC_FAULT spells it ("open", "read", ...).
const char* fault_kind_name(FaultKind kind);
