// varcdump --tokens: the tokens of compiled members, one per line, with the offset
// of the code byte in the member, the code, the kind and the values: names with
// their qualifier, integers, reals, strings with escapes, function numbers with their
// names, and for keywords and symbols the spelling that the statement context gives
// (with the other spellings of the same code). Each member is read twice, once for
// the number of its tokens and its fault, which its heading gives, once to list them.
#pragma once

#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "dump/library/dump_input.h"
#include "dump/tokens/token_spelling.h"

// The kind and values of one token in `context`, as the text listing shows them:
// kind name, then the values ("name", "ORDERS.AMOUNT").
struct TokenLine {
  std::string kind;
  std::string value;
};

TokenLine describe_token(const DecodedToken& token, WordContext context);

// Lists the members named by `members`, or every compiled member in name order when
// there are none, as text or as one JSON object, written as it goes. Returns the exit
// status: 0, or 1 when a member is missing, not compiled or malformed, or the file
// cannot be read.
int list_tokens(const DumpInput& input, const std::vector<std::string>& members, bool json,
                DumpOutput& output);
