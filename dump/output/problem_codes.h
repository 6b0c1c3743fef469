// The stable codes of the problems that varcdump reports in its JSON forms: one word
// per kind of problem, which scripts may rely on while the wording of the problem
// texts may still change. The table in problem_codes.cc is the list that the manual
// page and the README document.
#pragma once

enum ProblemCode {
  // The header and the directory.
  PROBLEM_NO_MAGIC,
  PROBLEM_BAD_MAGIC,
  PROBLEM_NO_COUNT,
  PROBLEM_SHORT_DIRECTORY,
  // One entry.
  PROBLEM_NAME_UNTERMINATED,
  PROBLEM_NAME_PADDING,
  PROBLEM_NAME_EMPTY,
  PROBLEM_NAME_NOT_REDUCED,
  PROBLEM_NAME_ORDER,
  PROBLEM_NAME_DUPLICATE,
  PROBLEM_UNKNOWN_TYPE,
  PROBLEM_NEGATIVE_OFFSET,
  PROBLEM_NEGATIVE_SIZE,
  PROBLEM_DATA_PAST_END,
  PROBLEM_DATA_IN_DIRECTORY,
  PROBLEM_DATA_OVERLAP,
  // A member asked for by name.
  PROBLEM_NOT_IN_LIBRARY,
  PROBLEM_NOT_COMPILED_TYPE,
  PROBLEM_DATA_OUTSIDE,
  // A compiled member's data.
  PROBLEM_NOT_COMPILED,
  PROBLEM_MISSING_END,
  PROBLEM_CODE_ZERO,
  PROBLEM_TRUNCATED_TOKEN,
  PROBLEM_MALFORMED_TOKEN,
  PROBLEM_TRUNCATED_END,
  PROBLEM_END_WITHOUT_ZERO,
  PROBLEM_BYTES_AFTER_END,
  PROBLEM_UNKNOWN_CODE,
  PROBLEM_UNKNOWN_FUNCTION,
  PROBLEM_NAME_CHARACTERS,
  PROBLEM_INTEGER_RANGE,
  PROBLEM_REAL_NOT_FINITE,
  PROBLEM_CODE_COUNT,
};

// The code's word, such as "data_past_end".
const char* problem_code_name(ProblemCode code);
