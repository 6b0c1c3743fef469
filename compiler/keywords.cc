// The keyword index. The vocabulary is not entered yet: this index holds no words.
#include "compiler/keywords.h"

int build_keyword_index() { return 0; }
