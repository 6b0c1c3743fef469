// The separators of a list that is written as it goes.
#include "dump/output/json_list.h"

void put_item(JsonList& list, const std::string& item, DumpOutput& output) {
  put_text(output.out, list.items++ == 0 ? "[\n" : ",\n");
  put_text(output.out, list.indent);
  put_text(output.out, item);
}

void end_list(const JsonList& list, DumpOutput& output) {
  if (list.items == 0) {
    put_text(output.out, "[]");
    return;
  }
  put_text(output.out, "\n");
  put_text(output.out, list.close_indent);
  put_text(output.out, "]");
}
