// The ASCII character routines that every part of the tool shares.
//
// Each takes a character as a 16-bit signed value. A byte from 128 up arrives as a
// negative value (the tool's characters are signed), so it belongs to no class and
// is never changed: these routines know ASCII and nothing else, on purpose.
#pragma once

#include <cstdint>

// A to Z become a to z; every other value is returned unchanged.
constexpr int16_t char_lower(int16_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<int16_t>(c + ('a' - 'A')) : c;
}

// a to z become A to Z; every other value is returned unchanged.
constexpr int16_t char_upper(int16_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<int16_t>(c - ('a' - 'A')) : c;
}

constexpr int char_is_upper(int16_t c) { return c >= 'A' && c <= 'Z'; }
constexpr int char_is_lower(int16_t c) { return c >= 'a' && c <= 'z'; }
constexpr int char_is_letter(int16_t c) { return char_is_upper(c) || char_is_lower(c); }
constexpr int char_is_digit(int16_t c) { return c >= '0' && c <= '9'; }
constexpr int char_is_alnum(int16_t c) { return char_is_letter(c) || char_is_digit(c); }

// Tab, line feed, form feed, carriage return and space. Vertical tab (11) is not a
// blank, as in the product's own run time.
constexpr int char_is_blank(int16_t c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// The value under which a byte of text reaches these routines: its signed 8-bit
// reading, so that bytes from 128 up come in negative.
constexpr int16_t char_of(char c) { return static_cast<int16_t>(static_cast<signed char>(c)); }
