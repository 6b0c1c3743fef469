// The text between the quotes of a string literal that the lexical analyser reads
// back as a given string. Inside a string a backslash stores the character after it
// ('\"' a double quote, '\\' a backslash) or starts a decimal escape of up to three
// digits; a line feed always ends the string, so it can only be written escaped.
#pragma once

#include <string>

// For listings and sources that people read: printable ASCII as itself, the double
// quote and the backslash after a backslash, every other byte (control characters,
// 127, bytes from 128 up) as a decimal escape such as "\10", of three digits when a
// digit follows ("\0105" is a line feed and a 5).
std::string readable_string_body(const std::string& text);

// The shortest body: only the double quote, the backslash and the line feed are
// escaped, every other byte stands as itself. Never longer than the text of any
// literal that the analyser reads as `text`, so it fits wherever the original did.
std::string shortest_string_body(const std::string& text);

// The shortest body of a string that is left unclosed, ended by the line end or the
// end of the analyser's piece: there a last backslash may stand alone, since a
// backslash before the end of a string stays a backslash.
std::string unclosed_string_body(const std::string& text);
