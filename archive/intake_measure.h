// How one file taken in by `u` is measured: its first byte decides what member it
// becomes (refused, stored as it is, or compiled), and the member is produced into
// memory there and then, so that its size is the size of those very bytes and the
// write-out need not produce it again. Only the file's stream and the run's budget for
// buffered bytes are touched, so any thread may measure a file while the main thread goes
// on with others.
#pragma once

#include <cstdint>

#include "archive/buffered_member.h"
#include "platform/dos/dos_files.h"
#include "platform/host/memory_stream.h"

// A file's member, by its first byte.
enum class Intake { REFUSED, STORED, COMPILED };

// 0x11, 0x13 and 0x15 are refused; 0x14, 0x16 and 0x7E are stored as they are; any
// other byte, the library's own 0xFE included, and no byte at all (-1, an empty file)
// is a text source, compiled.
Intake classify(int first_byte);

// What measuring found.
struct MeasuredFile {
  int first_byte = -1;                 // -1 for an empty file
  int64_t size = 0;                    // the member's size: 0 when refused
  BufferedMember* buffered = nullptr;  // owned: the member's bytes, when the budget took them
  bool read_error = false;             // the file's stream had a read error
};

// Measures the file open on `file` (at its start): its first byte, and the member's
// size, for a stored file its length and for a source the length of its compiled form
// under `seed` (the seed byte only changes bytes, never the size). The member's bytes
// are buffered when `budget` has room for them and the file's mark is known.
MeasuredFile measure_file(Stream* file, uint16_t seed, MemoryBudget& budget);

// Produces a member again from its file (at its start) into `memory`, as the
// write-out would produce it: compiled under `seed` when `compiled`, else copied as
// it is. Gives the bytes produced as the size, whether the file's stream had a read
// error, and the bytes themselves when every one of them was kept (their mark is not
// known: they are what the file gives now); first_byte is not looked at.
MeasuredFile produce_into(Stream* file, bool compiled, uint16_t seed, Stream* memory);
