// Buffered members: freed with their bytes' room given back to the budget.
#include "archive/buffered_member.h"

void free_buffered_member(BufferedMember* buffered) {
  if (buffered == nullptr) return;
  release_buffered_bytes(buffered->bytes);
  delete buffered;
}
