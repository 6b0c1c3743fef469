// The standard output of a run, which carries the banner and the listing lines. All
// of it goes through here, so that it is flushed before each diagnostic (a log of both
// streams keeps their order) and so that a write that failed is known at the end of
// the run, to be reported; a reader that has gone (a closed pipe) is no failure.
#pragma once

#include <cstddef>

// Writes `size` bytes to the standard output.
void put_output(const char* data, size_t size);

// Writes what is buffered for the standard output.
void flush_output();

// The errno of the first write to the standard output that failed, other than to a
// reader that has gone; 0 when there was none.
int output_error();
