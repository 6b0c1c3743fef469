// Real spellings: a few candidate texts, each accepted only when the analyser's own
// number classification reads it back as the same double. The candidates are the
// shortest fixed-point text, that text without the leading zero of a value below
// one, the same with a second dot that defeats the integer test, and the longest
// run of nines for the values that such a run rounds up to (1e20 and -1e19).
#include "dump/tokens/real_literal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "compiler/lexer.h"

namespace {

// Room for the fixed-point text of any double: 309 digits before the point, or a
// few more than 324 after it.
constexpr size_t FIXED_TEXT_ROOM = 1100;

std::string shortest_fixed(double value) {
  char buffer[FIXED_TEXT_ROOM];
  std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// A text the analyser reads as one number: an optional '-' followed by a digit,
// then digits and dots, at most 20 characters.
bool is_number_text(const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(NUMBER_MAX_LENGTH)) return false;
  size_t at = 0;
  if (text[0] == '-') {
    if (text.size() < 2 || text[1] < '0' || text[1] > '9') return false;
    at = 1;
  }
  for (; at < text.size(); ++at) {
    if ((text[at] < '0' || text[at] > '9') && text[at] != '.') return false;
  }
  return true;
}

bool reads_back_as(const std::string& text, double value) {
  if (!is_number_text(text)) return false;
  Token token;
  if (classify_number(text.data(), static_cast<int>(text.size()), token) != TOKEN_REAL) {
    return false;
  }
  // The same bits, not an equal value: -0.0 must read back as -0.0.
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
  return memcmp(&token.real, &value, sizeof value) == 0;
}

}  // namespace

bool real_spelling(double value, std::string& text) {
  if (!std::isfinite(value)) return false;
  std::string fixed = shortest_fixed(value);
  bool integral = fixed.find('.') == std::string::npos;
  std::vector<std::string> candidates = {fixed};
  if (fixed.compare(0, 2, "0.") == 0) candidates.push_back(fixed.substr(1));
  if (integral) candidates.push_back(fixed + ".0.");
  // The longest runs of nines, which round up to 1e20 and -1e19.
  if (integral) candidates.push_back(value < 0 ? "-" + std::string(19, '9') : std::string(20, '9'));
  for (const std::string& candidate : candidates) {
    if (reads_back_as(candidate, value)) {
      text = candidate;
      return true;
    }
  }
  return false;
}

std::string real_listing_text(double value) {
  char buffer[64];
  std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
