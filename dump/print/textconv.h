// varcdump --textconv: the whole library as one stable text for diff tools, so that
// `git diff` of a library shows what changed in it: the directory, one line per member
// in name order (name, type, size, time in UTC), then each member under a heading line,
// a compiled member as its source text, any other as a hex dump of its bytes. The text
// holds nothing that changes when the same library is read again under another name,
// and every file gives one, a damaged library or one that is no library at all.
#pragma once

#include "dump/library/dump_input.h"

// Prints the text. Returns the exit status: 0, or 1 when the file cannot be read.
int print_textconv(const DumpInput& input, DumpOutput& output);
