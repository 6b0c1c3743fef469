// Bytes shown as a hex dump for the text that diff tools compare: 16 bytes a line,
// each line the offset of its first byte in eight hexadecimal digits, the bytes in
// two groups of eight, and the printable ASCII of them between bars, as `hexdump -C`
// shows bytes, so that a changed byte changes one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dump/library/library_file.h"
#include "dump/print/member_source.h"

constexpr size_t HEX_LINE_BYTES = 16;

// One line for the `count` bytes (at most 16) at `bytes`, whose first lies at
// `offset`; a short last line keeps the ASCII column where the others have it.
std::string hex_line(int64_t offset, const unsigned char* bytes, size_t count);

// Hands the hex dump of the `size` bytes at `start` of the library (which lie inside
// it) to `sink`, a piece of lines at a time, the offsets counted from `start`. False
// when the file cannot be read; true also when the sink stopped it.
bool write_hex_dump(LibraryFile& file, int64_t start, int64_t size, const TextSink& sink);
