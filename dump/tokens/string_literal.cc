// String bodies: each byte of the text as itself or escaped, one rule per form.
#include "dump/tokens/string_literal.h"

namespace {

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

// The decimal escape of `byte`; three digits when the next byte of the text is a
// digit, which the escape would otherwise swallow.
void append_decimal_escape(std::string& body, unsigned char byte, bool digit_follows) {
  std::string digits = std::to_string(byte);
  if (digit_follows) digits.insert(0, 3 - digits.size(), '0');
  body += '\\';
  body += digits;
}

bool needs_escape_to_read(unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }

std::string body_of(const std::string& text, bool readable) {
  std::string body;
  for (size_t at = 0; at < text.size(); ++at) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    bool digit_follows = at + 1 < text.size() && is_digit_byte(text[at + 1]);
    if (byte == '"' || byte == '\\') {
      body += '\\';
      body += static_cast<char>(byte);
    } else if (byte == '\n' || (readable && needs_escape_to_read(byte))) {
      append_decimal_escape(body, byte, digit_follows);
    } else {
      body += static_cast<char>(byte);
    }
  }
  return body;
}

}  // namespace

std::string readable_string_body(const std::string& text) { return body_of(text, true); }

std::string shortest_string_body(const std::string& text) { return body_of(text, false); }

std::string unclosed_string_body(const std::string& text) {
  std::string body = shortest_string_body(text);
  if (!text.empty() && text.back() == '\\') body.pop_back();
  return body;
}
