// Byte escapes for the two output forms, and the reading of bytes as UTF-8 for JSON.
#include "dump/output/text_escapes.h"

#include <cstddef>
#include <cstdint>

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

namespace {

// The length of the UTF-8 sequence that begins at `at` and its code point; 0 when the
// bytes there are no valid sequence.
size_t utf8_sequence(const std::string& bytes, size_t at, uint32_t& code_point) {
  unsigned char lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  // The length by the lead byte, and the range its first continuation byte must lie
  // in (narrower for the leads that could begin an overlong form, a surrogate or a
  // code point past U+10FFFF).
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  code_point = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    code_point = code_point << 6 | (next & 0x3F);
  }
  return length;
}

void append_escape(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += HEX_DIGITS[unit >> shift & 0xF];
}

// One character of a JSON string: itself when it is printable ASCII, else escaped.
void append_character(std::string& out, uint32_t code_point) {
  if (code_point == '"' || code_point == '\\') {
    out += '\\';
    out += static_cast<char>(code_point);
  } else if (code_point < 0x80 && is_printable(static_cast<unsigned char>(code_point))) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x10000) {
    append_escape(out, code_point);
  } else {
    code_point -= 0x10000;
    append_escape(out, 0xD800 | code_point >> 10);
    append_escape(out, 0xDC00 | (code_point & 0x3FF));
  }
}

}  // namespace

bool is_utf8(const std::string& bytes) {
  uint32_t code_point;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = utf8_sequence(bytes, at, code_point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string json_string(const std::string& bytes) {
  std::string out = "\"";
  bool utf8 = is_utf8(bytes);
  uint32_t code_point = 0;
  for (size_t at = 0; at < bytes.size();) {
    size_t length = utf8 ? utf8_sequence(bytes, at, code_point) : 1;
    if (!utf8) code_point = static_cast<unsigned char>(bytes[at]);
    append_character(out, code_point);
    at += length;
  }
  return out + "\"";
}

std::string json_bytes_member(const std::string& key, const std::string& bytes) {
  std::string member = "\"" + key + "\": " + json_string(bytes);
  if (is_utf8(bytes)) return member;
  member += ", \"" + key + "_bytes\": \"";
  for (char c : bytes) append_hex(member, static_cast<unsigned char>(c));
  return member + "\"";
}
