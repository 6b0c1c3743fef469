// Whether one decoded token is one that a source can give: a code that stands for a
// token, a function number that a function has, a name the analyser could store, an
// integer within its range, a finite real. Each token is judged on its own; whether
// the stream as a whole can be written as text is for the source printer to say.
#pragma once

#include <string>

#include "compiler/decoder.h"
#include "dump/output/problem_codes.h"

// What is wrong with `token`, or an empty text when nothing is; then `code`, when
// given, is set to the kind of fault.
std::string token_fault(const DecodedToken& token, ProblemCode* code = nullptr);
