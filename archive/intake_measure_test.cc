#include "archive/intake_measure.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/encoder.h"
#include "tests/compile_text.h"
#include "tests/scratch_directory.h"

namespace {

std::string buffered_text(const BufferedMember* buffered) {
  if (buffered == nullptr) return "<none>";
  return std::string(reinterpret_cast<const char*>(buffered->bytes.data), buffered->bytes.size);
}

// The member a file becomes, by its first byte, with the bytes the write-out would
// produce from it: the file itself when stored, its compiled form under the seed when
// compiled, none when refused; an empty budget keeps nothing but measures the same.
TEST(MeasureFile, ClassifiesByTheFirstByteAndKeepsWhatTheWriteOutWouldWrite) {
  ScratchDirectory dir;
  struct Case {
    std::string content;
    Intake intake;
  };
  const Case cases[] = {
      {"\x14 a form", Intake::STORED},
      {"\x16", Intake::STORED},
      {"\x7E\x41 compiled", Intake::STORED},
      {"\x11 no", Intake::REFUSED},
      {"\x13", Intake::REFUSED},
      {"\x15 no", Intake::REFUSED},
      {"X = 1\n", Intake::COMPILED},
      {"", Intake::COMPILED},
      {"\xFE\x17", Intake::COMPILED},
  };
  const uint16_t seed = 0x1234;
  for (const Case& c : cases) {
    dir.write("file", c.content);
    // What the write-out makes of the file, by its own stream and the compiler.
    std::string produced = c.content;
    if (c.intake == Intake::COMPILED) {
      Stream* in = stream_open_read("file");
      Stream* out = stream_open_write("member");
      compile_source(in, out, seed);
      stream_close(in);
      stream_close(out);
      produced = dir.read("member");
    }
    for (int64_t room : {int64_t{1} << 20, int64_t{0}}) {
      MemoryBudget budget(room);
      Stream* file = stream_open_read("file");
      ASSERT_NE(nullptr, file);
      MeasuredFile measured = measure_file(file, seed, budget);
      stream_close(file);
      EXPECT_EQ(c.intake, classify(measured.first_byte)) << c.content;
      EXPECT_FALSE(measured.read_error);
      if (c.intake == Intake::REFUSED) {
        EXPECT_EQ(0, measured.size);
        EXPECT_EQ(nullptr, measured.buffered);
      } else {
        EXPECT_EQ(static_cast<int64_t>(produced.size()), measured.size) << c.content;
        EXPECT_EQ(room > 0 ? produced : "<none>", buffered_text(measured.buffered)) << c.content;
      }
      free_buffered_member(measured.buffered);
      EXPECT_EQ(room, budget.left.load()) << "the room came back";
    }
  }
}

}  // namespace
