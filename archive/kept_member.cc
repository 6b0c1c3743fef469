// Kept members: freed with their bytes' room given back to the budget.
#include "archive/kept_member.h"

void free_kept_member(KeptMember* kept) {
  if (kept == nullptr) return;
  release_kept_bytes(kept->bytes);
  delete kept;
}
