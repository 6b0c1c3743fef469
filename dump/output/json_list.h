// A JSON list written item by item as the items are made, so that a list of any
// length is never held whole: "[", each item on a line of its own behind an indent,
// separated by commas, then the closing bracket on a line of its own ("[]" for none).
// And the version of the JSON documents these lists are part of.
#pragma once

#include <cstddef>
#include <string>

#include "dump/output/dump_output.h"

// The "format" of every JSON document varcdump writes. Scripts rely on it: a new key
// leaves it as it is; a key that goes, or that changes its meaning or its type, raises
// it (and the schemas under doc/schema/ with it).
constexpr int JSON_FORMAT = 1;

struct JsonList {
  const char* indent;        // before each item
  const char* close_indent;  // before the closing bracket
  size_t items = 0;
};

// Writes `item`, a JSON value, as the list's next item.
void put_item(JsonList& list, const std::string& item, DumpOutput& output);

// Writes the end of the list.
void end_list(const JsonList& list, DumpOutput& output);
