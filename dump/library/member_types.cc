// The meanings of the type word, as a table.
#include "dump/library/member_types.h"

namespace {

struct TypeRow {
  uint16_t type;
  const char* meaning;
};

// A row added here changes both type_meaning and is_known_type, which search this table.
// is_compiled_type names its types itself, so a new compiled type has to be added there as well.
constexpr TypeRow TYPES[] = {
    {TYPE_COMPILED_SOURCE, "compiled source"},
    {TYPE_STORED_COMPILED, "stored compiled member"},
    {TYPE_BINARY_FORM_14, "binary form 0x14"},
    {TYPE_BINARY_FORM_16, "binary form 0x16"},
};

}  // namespace

const char* type_meaning(uint16_t type) {
  for (const TypeRow& row : TYPES) {
    if (row.type == type) return row.meaning;
  }
  return "unknown";
}

bool is_compiled_type(uint16_t type) {
  return type == TYPE_COMPILED_SOURCE || type == TYPE_STORED_COMPILED;
}

bool is_known_type(uint16_t type) {
  for (const TypeRow& row : TYPES) {
    if (row.type == type) return true;
  }
  return false;
}
