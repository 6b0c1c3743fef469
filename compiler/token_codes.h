// The one-byte codes of a compiled member's token stream, shared by the lexical
// analyser that produces them, the encoder that stores them and the decoder that
// reads them back. The product's run time reads these values: they never change.
//
// Punctuation that stands for itself ('(' is 40, ';' is 59, ...) has no name here.
#pragma once

#include <cstdint>

// The first byte of every compiled member, stored plain.
constexpr uint8_t COMPILED_MARK = 126;

constexpr uint8_t TOKEN_NEWLINE = 10;
constexpr uint8_t TOKEN_PLUS = 43;  // a binary plus: '+' after an operand end
constexpr uint8_t TOKEN_STAR_STAR = 65;
constexpr uint8_t TOKEN_PLUS_EQUAL = 66;
constexpr uint8_t TOKEN_MINUS_EQUAL = 67;
constexpr uint8_t TOKEN_LEFT_BRACE = 68;
constexpr uint8_t TOKEN_RIGHT_BRACE = 69;
constexpr uint8_t TOKEN_BACKSLASH = 92;       // also the apostrophe
constexpr uint8_t TOKEN_GREATER_EQUAL = 170;  // '>=', the code of the keyword GE
constexpr uint8_t TOKEN_LESS_EQUAL = 182;     // '<=', the code of LE
constexpr uint8_t TOKEN_NOT_EQUAL = 188;      // '<>', the code of NE
constexpr uint8_t TOKEN_STRING = 233;         // followed by the text and a NUL
constexpr uint8_t TOKEN_NEGATE = 236;         // a unary minus
constexpr uint8_t TOKEN_MINUS = 237;          // a binary minus
constexpr uint8_t TOKEN_END = 243;            // only in the end marker 243 0
constexpr uint8_t TOKEN_FUNCTION = 245;       // followed by the function number
constexpr uint8_t TOKEN_NAME = 247;           // followed by flag, name [, qualifier]
constexpr uint8_t TOKEN_REAL = 248;           // followed by an 8-byte double
constexpr uint8_t TOKEN_INTEGER = 249;        // followed by a 16-bit integer

// The keywords TRUE, FALSE and FIELD (also REVEAL), which end an operand.
constexpr uint8_t CODE_TRUE = 221;
constexpr uint8_t CODE_FALSE = 165;
constexpr uint8_t CODE_FIELD = 250;

// Length limits of the values a token carries, without their terminating NUL.
constexpr int NAME_MAX_LENGTH = 8;
constexpr int TEXT_MAX_LENGTH = 256;
