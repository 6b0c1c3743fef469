// Memory for a large block of records that a run fills at once and keeps until it
// ends, as the loading keeps the records of a library's directory. Where the host can
// back memory with large pages, the whole large pages of the part that will be filled
// are asked for them: filling the records of 65,535 members then takes a few page
// faults instead of more than a thousand, which cost more than the filling. Memory,
// not a file: no fault seam is passed.
#pragma once

#include <cstddef>

// A block of `size` bytes of which the first `filled` will be written at once; null
// without memory. The request for large pages is only a hint: nothing fails by it.
void* allocate_large_block(size_t size, size_t filled);

// Frees a block of allocate_large_block. Null is fine.
void release_large_block(void* block);
