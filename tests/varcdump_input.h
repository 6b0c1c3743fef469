// A library held in memory as varcdump's modes take it, for the unit tests of dump/
// and the fuzz target: the bytes, the file over them and the input read from it.
#pragma once

#include <string>

#include "dump/library/dump_input.h"

class MemoryInput {
 public:
  explicit MemoryInput(std::string bytes, const std::string& name = "app.ilf")
      : bytes_(std::move(bytes)) {
    file_ =
        memory_library(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size(), name);
    read_ = make_dump_input(file_, input_);
  }
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  const DumpInput& input() const { return input_; }
  LibraryFile& file() { return file_; }
  bool read() const { return read_; }  // the header and directory could be read

 private:
  std::string bytes_;
  LibraryFile file_;
  DumpInput input_;
  bool read_ = false;
};
