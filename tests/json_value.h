// A strict reader of JSON for tests: the whole text must be one value by the JSON
// grammar, with nothing but blanks around it. varcdump writes pure ASCII, so a raw
// byte from 128 up is refused too; a \u escape reads back as its character in UTF-8,
// as every JSON reader reads it (a surrogate pair as the one character it makes, a
// lone surrogate refused).
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct JsonValue {
  enum Kind { NUL, BOOLEAN, NUMBER, STRING, ARRAY, OBJECT } kind = NUL;
  bool boolean = false;
  double number = 0;
  std::string text;  // a string's text, in UTF-8
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member `key` of an object, or null.
  const JsonValue* get(const std::string& key) const {
    for (const auto& member : members) {
      if (member.first == key) return &member.second;
    }
    return nullptr;
  }
};

// Reads a text as one value. With `keep` false it only checks the text: the items of
// arrays and objects are read one after another into one place and not kept, so that
// a long text is checked without a value for each of its parts.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text, bool keep = true) : text_(text), keep_(keep) {}

  bool read(JsonValue& value) {
    at_ = 0;
    return read_value(value, 0) && (skip_blanks(), at_ == text_.size());
  }

 private:
  static constexpr int MAX_DEPTH = 64;

  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool take(char c) {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool take_word(const char* word) {
    std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }
  bool is_digit(size_t at) const {
    return at < text_.size() && text_[at] >= '0' && text_[at] <= '9';
  }

  bool read_number(JsonValue& value) {
    size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (!is_digit(at_)) return false;
    if (text_[at_] == '0') {
      ++at_;
    } else {
      while (is_digit(at_)) ++at_;
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      if (!is_digit(++at_)) return false;
      while (is_digit(at_)) ++at_;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!is_digit(at_)) return false;
      while (is_digit(at_)) ++at_;
    }
    value.kind = JsonValue::NUMBER;
    value.number = strtod(text_.substr(start, at_ - start).c_str(), nullptr);
    return true;
  }

  bool read_escape(std::string& out) {
    if (at_ >= text_.size()) return false;
    char c = text_[at_++];
    const std::string simple = "\"\\/bfnrt";
    const std::string meaning = "\"\\/\b\f\n\r\t";
    size_t which = simple.find(c);
    if (which != std::string::npos) {
      out += meaning[which];
      return true;
    }
    if (c != 'u') return false;
    unsigned code = 0;
    if (!read_unit(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      unsigned low = 0;
      if (!take_word("\\u") || !read_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, code);
    return true;
  }

  // The four hexadecimal digits of a \u escape.
  bool read_unit(unsigned& code) {
    if (at_ + 4 > text_.size()) return false;
    code = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[at_++];
      int digit = h >= '0' && h <= '9'   ? h - '0'
                  : h >= 'a' && h <= 'f' ? h - 'a' + 10
                  : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                         : -1;
      if (digit < 0) return false;
      code = code * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }

  static void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool read_string(std::string& out) {
    if (!take('"')) return false;
    out.clear();
    while (at_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20 || c >= 0x80) return false;
      if (c == '\\') {
        if (!read_escape(out)) return false;
      } else {
        out += static_cast<char>(c);
      }
    }
    return false;
  }

  bool read_array(JsonValue& value, int depth) {
    value.kind = JsonValue::ARRAY;
    if (take(']')) return true;
    JsonValue passing;  // each item in turn, when they are not kept
    do {
      if (keep_) value.items.emplace_back();
      if (!read_value(keep_ ? value.items.back() : passing, depth + 1)) return false;
    } while (take(','));
    return take(']');
  }

  bool read_object(JsonValue& value, int depth) {
    value.kind = JsonValue::OBJECT;
    if (take('}')) return true;
    JsonValue passing;  // each member's value in turn, when they are not kept
    std::string key;
    do {
      skip_blanks();
      if (!read_string(key) || !take(':')) return false;
      if (keep_) value.members.emplace_back(key, JsonValue());
      if (!read_value(keep_ ? value.members.back().second : passing, depth + 1)) return false;
    } while (take(','));
    return take('}');
  }

  bool read_value(JsonValue& value, int depth) {
    value = JsonValue();
    if (depth > MAX_DEPTH) return false;
    skip_blanks();
    if (at_ >= text_.size()) return false;
    char c = text_[at_];
    if (c == '{') return ++at_, read_object(value, depth);
    if (c == '[') return ++at_, read_array(value, depth);
    if (c == '"') {
      value.kind = JsonValue::STRING;
      return read_string(value.text);
    }
    if (take_word("null")) return value.kind = JsonValue::NUL, true;
    if (take_word("true")) return value.kind = JsonValue::BOOLEAN, value.boolean = true, true;
    if (take_word("false")) return value.kind = JsonValue::BOOLEAN, value.boolean = false, true;
    return read_number(value);
  }

  const std::string& text_;
  const bool keep_;
  size_t at_ = 0;
};

// Reads `text` as one JSON value; false when it is not valid JSON.
inline bool parse_json(const std::string& text, JsonValue& value) {
  return JsonReader(text).read(value);
}

// True when `text` is valid JSON, checked without keeping its values.
inline bool is_valid_json(const std::string& text) {
  JsonValue value;
  return JsonReader(text, false).read(value);
}
