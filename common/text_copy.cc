// The copy of a text in newly allocated memory.
#include "common/text_copy.h"

#include <cstdlib>
#include <cstring>

char* text_copy(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(size));
  if (copy != nullptr) memcpy(copy, text, size);
  return copy;
}
