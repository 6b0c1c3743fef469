// The seam through which a test build of the tool makes the host layer fail.
//
// Every host call of the file system goes through fault_before() first. The release build links a
// version that never fails (faults.cc); test builds link one that fails the N-th call of a chosen
// kind with a chosen error (faults_control.cc), so that tests can walk a fault over every call a
// command makes.
#pragma once

// The kinds of host call (platform/host/host_calls.h says which call is of which kind).
enum FaultKind {
  FAULT_OPEN,
  FAULT_READ,
  FAULT_WRITE,
  FAULT_FLUSH,
  FAULT_CLOSE,
  FAULT_RENAME,
  FAULT_REMOVE,
  FAULT_SEEK,
  FAULT_STATUS,
  FAULT_MODE,
  FAULT_LOCK,
  FAULT_LIST,
  FAULT_CWD,
  FAULT_KIND_COUNT
};

// Called before each host call of `kind`. Returns 0 to let the call go ahead, or
// the errno value with which the call must fail instead.
int fault_before(FaultKind kind);

// A named moment of a run (for instance "after-intake"), at which a test build may
// act on the files, deterministically. The release build does nothing here.
void test_hook(const char* moment);

// The process number a test build was told to use instead of the host's, so that
// tests can give two runs the same work-file name, as two processes whose ids differ
// by a multiple of 65536 have; -1 for the host's own. The release build gives -1.
long test_process_number();
