// The meanings of the type word, as a table.
#include "dump/member_types.h"

#include "compiler/token_codes.h"

namespace {

struct TypeRow {
  uint16_t type;
  const char* meaning;
};

// type_meaning and is_known_type both search these rows, so a new row makes a type known and gives
// it its meaning at once.
constexpr TypeRow TYPES[] = {
    {TYPE_COMPILED_SOURCE, "compiled source"},
    {COMPILED_MARK, "stored compiled member"},
    {0x14, "binary form 0x14"},
    {0x16, "binary form 0x16"},
};

}  // namespace

const char* type_meaning(uint16_t type) {
  for (const TypeRow& row : TYPES) {
    if (row.type == type) return row.meaning;
  }
  return "unknown";
}

// Does not consult the table: a further compiled type needs its row there and a comparison here.
bool is_compiled_type(uint16_t type) {
  return type == TYPE_COMPILED_SOURCE || type == COMPILED_MARK;
}

bool is_known_type(uint16_t type) {
  for (const TypeRow& row : TYPES) {
    if (row.type == type) return true;
  }
  return false;
}
