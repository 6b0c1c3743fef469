// How varcdump shows bytes that may be anything (member names of a damaged library,
// strings of compiled members): in its text output, and as JSON strings.
#pragma once

#include <string>

// Printable ASCII other than the blank and the backslash as itself, the backslash as
// "\\", every other byte as "\xNN" (two lower-case hexadecimal digits), so that a
// name is one word of the listing whatever it holds.
std::string printable_text(const std::string& bytes);

// printable_text between double quotes, as diagnostics and salvage lines show a name.
std::string quoted_text(const std::string& bytes);

// True when `bytes` are valid UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool is_utf8(const std::string& bytes);

// The bytes as a quoted JSON string, in ASCII. Valid UTF-8 is its text, each
// character from U+0080 up, control characters and U+007F escaped (\u00e9, or a
// surrogate pair past U+FFFF); any other bytes stand each for the character of the
// same number (as in ISO 8859-1), written as \u0000 to \u00ff where they are not
// printable ASCII. '"' and '\' are escaped.
std::string json_string(const std::string& bytes);

// The member `key` of a JSON object with the text of `bytes` (json_string), and, when
// the bytes are not valid UTF-8, the member `key`_bytes beside it with the exact
// bytes in lower-case hexadecimal, so that every byte string comes back whole:
// "name": "caf\u00e9", "name_bytes": "636166e9".
std::string json_bytes_member(const std::string& key, const std::string& bytes);
