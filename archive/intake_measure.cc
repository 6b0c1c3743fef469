// Measuring a file taken in: the classification by the first byte, and the member
// produced into memory, or only counted where the budget has no room for it.
#include "archive/intake_measure.h"

#include <new>

#include "common/library_format.h"
#include "compiler/encoder.h"
#include "platform/host/file_marks.h"
#include "platform/host/stream_copy.h"

namespace {

// The member produced into `memory` (which may be null: the budget had no room, and
// it is only counted, or for a stored file only measured), and its size.
int64_t produce(Stream* file, Intake intake, uint16_t seed, Stream* memory) {
  if (intake == Intake::COMPILED) return compile_source(file, memory, seed);
  return memory != nullptr ? copy_file(file, memory) : file_length(file);
}

// The bytes written into `memory`, with the file's mark, or null when they were not
// all buffered or the file cannot be compared later.
BufferedMember* buffered_member(Stream* memory, const FileMark& mark) {
  BufferedMember* buffered = new (std::nothrow) BufferedMember;
  if (buffered == nullptr) return nullptr;
  if (!mark.known || !stream_take_bytes(memory, buffered->bytes)) {
    delete buffered;
    return nullptr;
  }
  buffered->mark = mark;
  return buffered;
}

}  // namespace

Intake classify(int first_byte) {
  switch (first_byte) {
    case 0x11:
    case 0x13:
    case 0x15:
      return Intake::REFUSED;
    case TYPE_BINARY_FORM_14:
    case TYPE_BINARY_FORM_16:
    case TYPE_STORED_COMPILED:
      return Intake::STORED;
    default:  // any other byte, the library's own 0xFE included, and no byte at all
      return Intake::COMPILED;
  }
}

MeasuredFile measure_file(Stream* file, uint16_t seed, MemoryBudget& budget) {
  MeasuredFile measured;
  unsigned char byte;
  measured.first_byte = stream_read(file, &byte, 1) == 1 ? byte : -1;
  stream_seek(file, 0);
  Intake intake = classify(measured.first_byte);
  if (intake != Intake::REFUSED) {
    FileMark mark = stream_file_mark(file);
    // A source's compiled form is seldom longer than the source; room for more is
    // taken as it grows.
    Stream* memory =
        mark.known ? stream_open_memory(budget, static_cast<size_t>(mark.size)) : nullptr;
    measured.size = produce(file, intake, seed, memory);
    if (memory != nullptr) {
      if (!stream_error(file)) measured.buffered = buffered_member(memory, mark);
      stream_close(memory);
    }
  }
  measured.read_error = stream_error(file) != 0;
  return measured;
}

MeasuredFile produce_into(Stream* file, bool compiled, uint16_t seed, Stream* memory) {
  MeasuredFile produced;
  produced.size = produce(file, compiled ? Intake::COMPILED : Intake::STORED, seed, memory);
  produced.read_error = stream_error(file) != 0;
  BufferedMember* buffered = new (std::nothrow) BufferedMember;
  if (buffered != nullptr && !stream_take_bytes(memory, buffered->bytes)) {
    delete buffered;
    buffered = nullptr;
  }
  produced.buffered = buffered;
  return produced;
}
