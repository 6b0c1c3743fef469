// Byte escapes for the two output forms.
#include "dump/output/text_escapes.h"

namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

void append_hex(std::string& out, unsigned char byte) {
  out += HEX_DIGITS[byte >> 4];
  out += HEX_DIGITS[byte & 0xF];
}

bool is_printable(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

}  // namespace

std::string quoted_text(const std::string& bytes) { return "\"" + printable_text(bytes) + "\""; }

std::string printable_text(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += "\\\\";
    } else if (is_printable(byte) && byte != ' ') {
      out += c;
    } else {
      out += "\\x";
      append_hex(out, byte);
    }
  }
  return out;
}

std::string json_string(const std::string& bytes) {
  std::string out = "\"";
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (is_printable(byte)) {
      out += c;
    } else {
      out += "\\u00";
      append_hex(out, byte);
    }
  }
  return out + "\"";
}
