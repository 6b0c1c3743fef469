// The keyword vocabulary of the command language and its hash index.
#pragma once

// Builds the keyword index. Returns 0.
int build_keyword_index();
