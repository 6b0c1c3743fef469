// The entry point of varcdump: one run, one library, its output written at the end.
#include <cstdio>

#include "compiler/keywords.h"
#include "dump/dump_command.h"

int main(int argc, char** argv) {
  build_keyword_index();  // cannot fail: its buckets need no memory at run time
  DumpOutput output;
  int status = run_varcdump(argc, argv, output);
  fwrite(output.out.data(), 1, output.out.size(), stdout);
  fwrite(output.err.data(), 1, output.err.size(), stderr);
  if (fflush(stdout) != 0 && status == 0) status = 1;
  return status;
}
