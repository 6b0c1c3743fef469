// The words of the problem codes. Published: a word never changes once released.
#include "dump/output/problem_codes.h"

#include <cstddef>
#include <iterator>

namespace {

// The lookup goes by position alone; `code` is there for the compile-time check of the order.
struct CodeRow {
  ProblemCode code;
  const char* name;
};

// A new code needs its row at the same place as in the enum, or the build stops at one of the
// assertions below.
constexpr CodeRow CODE_NAMES[] = {
    {PROBLEM_NO_MAGIC, "no_magic"},
    {PROBLEM_BAD_MAGIC, "bad_magic"},
    {PROBLEM_NO_COUNT, "no_count"},
    {PROBLEM_SHORT_DIRECTORY, "short_directory"},
    {PROBLEM_NAME_UNTERMINATED, "name_unterminated"},
    {PROBLEM_NAME_PADDING, "name_padding"},
    {PROBLEM_NAME_EMPTY, "name_empty"},
    {PROBLEM_NAME_NOT_REDUCED, "name_not_reduced"},
    {PROBLEM_NAME_ORDER, "name_order"},
    {PROBLEM_NAME_DUPLICATE, "name_duplicate"},
    {PROBLEM_UNKNOWN_TYPE, "unknown_type"},
    {PROBLEM_NEGATIVE_OFFSET, "negative_offset"},
    {PROBLEM_NEGATIVE_SIZE, "negative_size"},
    {PROBLEM_DATA_PAST_END, "data_past_end"},
    {PROBLEM_DATA_IN_DIRECTORY, "data_in_directory"},
    {PROBLEM_DATA_OVERLAP, "data_overlap"},
    {PROBLEM_NOT_IN_LIBRARY, "not_in_library"},
    {PROBLEM_NOT_COMPILED_TYPE, "not_compiled_type"},
    {PROBLEM_DATA_OUTSIDE, "data_outside"},
    {PROBLEM_NOT_COMPILED, "not_compiled"},
    {PROBLEM_MISSING_END, "missing_end"},
    {PROBLEM_CODE_ZERO, "code_zero"},
    {PROBLEM_TRUNCATED_TOKEN, "truncated_token"},
    {PROBLEM_MALFORMED_TOKEN, "malformed_token"},
    {PROBLEM_TRUNCATED_END, "truncated_end"},
    {PROBLEM_END_WITHOUT_ZERO, "end_without_zero"},
    {PROBLEM_BYTES_AFTER_END, "bytes_after_end"},
    {PROBLEM_UNKNOWN_CODE, "unknown_code"},
    {PROBLEM_UNKNOWN_FUNCTION, "unknown_function"},
    {PROBLEM_NAME_CHARACTERS, "name_characters"},
    {PROBLEM_INTEGER_RANGE, "integer_range"},
    {PROBLEM_REAL_NOT_FINITE, "real_not_finite"},
};
// PROBLEM_CODE_COUNT stands last in the enum, so its value is the number of codes before it.
static_assert(std::size(CODE_NAMES) == PROBLEM_CODE_COUNT, "a word for every code");

// The table is indexed by the code, so its rows must stand in the enum's order.
constexpr bool rows_in_order() {
  for (size_t row = 0; row < std::size(CODE_NAMES); ++row) {
    // With the first two rows exchanged, row 0 would hold PROBLEM_BAD_MAGIC, whose value is 1, and
    // the answer would be false.
    if (CODE_NAMES[row].code != static_cast<ProblemCode>(row)) return false;
  }
  return true;
}
// With the size check above, this proves that row n describes code n for the whole enum.
static_assert(rows_in_order(), "the rows in the order of the codes");

}  // namespace

// A plain index without a search: `code` must be below PROBLEM_CODE_COUNT, which has no row
// itself. The word is a string literal, so the caller has nothing to free.
const char* problem_code_name(ProblemCode code) { return CODE_NAMES[code].name; }
