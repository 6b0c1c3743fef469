// The release build's fault seam: no call ever fails on purpose, no hook acts.
#include "platform/host/faults.h"

int fault_before(FaultKind) { return 0; }

void test_hook(const char*) {}

long test_process_number() { return -1; }
