// The copy of a text in newly allocated memory, used wherever the tool keeps a text
// beyond the life of the buffer it came from: member source paths, search results,
// the parts of a file argument.
#pragma once

// A copy of `text` in memory from malloc, or null when memory is short. The caller
// frees it with free().
char* text_copy(const char* text);
