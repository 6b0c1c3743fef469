// A comparison of file contents for tests whose files are large: on a mismatch it
// tells the sizes and the first differing position instead of printing both whole.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                     << ", first difference at " << at;
}
