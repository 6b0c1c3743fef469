// The type word of a directory entry and what it means: how the member came in, and
// whether its data is a compiled member (the byte 126, a seed byte and a scrambled
// token stream).
#pragma once

#include <cstdint>

#include "common/library_format.h"

// "compiled source" (0), "stored compiled member" (0x7E), "binary form 0x14" and
// "binary form 0x16", or "unknown" for any other type.
const char* type_meaning(uint16_t type);

// True for the types whose data is a compiled member: 0 and 0x7E.
bool is_compiled_type(uint16_t type);

// True for the four types that varc gives members.
bool is_known_type(uint16_t type);
