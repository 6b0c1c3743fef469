// The clock and the process number on the host.
#include "platform/host/host_clock.h"

#include <unistd.h>

#include <ctime>

#include "platform/host/faults.h"

int32_t host_time() {
  // Cut to 32 bits the way the library's time field holds it.
  return static_cast<int32_t>(static_cast<uint32_t>(time(nullptr)));
}

uint16_t process_number() {
  static const long chosen = test_process_number();
  static const uint16_t number = static_cast<uint16_t>(chosen >= 0 ? chosen : getpid() & 0xFFFF);
  return number;
}
