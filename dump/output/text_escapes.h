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

// The bytes as a quoted JSON string. Each byte stands for the character of the same
// number (as in ISO 8859-1): '"' and '\' are escaped, control characters, 127 and
// the bytes from 128 up are written as \u0000 to \u00ff, so a script recovers the
// bytes by encoding the string as Latin-1.
std::string json_string(const std::string& bytes);
