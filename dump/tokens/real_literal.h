// How a real of a compiled member is written as command-language text. The lexical
// analyser knows no exponent and keeps only the first 20 characters of a number, and
// it turns every text that passes its integer test into an integer: so 1e300 cannot
// be written at all, and the real 5.0 needs a text such as "5.0." (the analyser reads
// a number up to its second dot) to stay a real.
#pragma once

#include <string>

// Sets `text` to a number text that the analyser reads as exactly `value` (every bit,
// the sign of zero included) and returns true; returns false when there is none (not
// finite, too large, too close to zero for 20 characters). A negative value's text
// begins with '-': it reads as a negative number only where no operand ends before.
bool real_spelling(double value, std::string& text);

// The shortest text that converts back to exactly `value`, exponent allowed ("0.5",
// "1e+300", "-0", "inf"): for listings, not for sources.
std::string real_listing_text(double value);
