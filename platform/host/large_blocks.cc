// Large blocks: aligned to the large page and advised to use it where the host has
// transparent large pages, plain allocations elsewhere.
#include "platform/host/large_blocks.h"

#include <sys/mman.h>

#include <cstdlib>

namespace {

// The large page of the hosts that have them (x86-64, and arm64 with 4 KiB pages).
constexpr size_t LARGE_PAGE = 2 * 1024 * 1024;

}  // namespace

void* allocate_large_block(size_t size, size_t filled) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (filled >= LARGE_PAGE && filled <= size) {
    void* block = nullptr;
    if (posix_memalign(&block, LARGE_PAGE, size) != 0) return nullptr;
    // Only whole large pages of the part that is filled: one over the rest of the
    // block would take memory that is never used.
    madvise(block, filled / LARGE_PAGE * LARGE_PAGE, MADV_HUGEPAGE);
    return block;
  }
#endif
  (void)filled;
  return malloc(size);
}

void release_large_block(void* block) { free(block); }
