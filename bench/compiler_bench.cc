// What the source compiler costs over plain reading: a few megabytes of command-
// language source are compiled in both modes, and, for comparison, only read
// through the same kind of stream in the same 254-character pieces. Each reports
// bytes of source per second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "compiler/encoder.h"
#include "compiler/lexer.h"
#include "platform/dos/dos_files.h"

namespace {

constexpr size_t SOURCE_BYTES = 4 * 1024 * 1024;

// Statements of the kinds a program library holds: keywords, names and qualified
// names, numbers, strings with escapes, comments, CALC and PLOT lines.
const char* const TEMPLATES[] = {
    "LET total%d = amount[%d] * 1.5 + %d ! running sum\n",
    "IF customer.balance >= %d.25 THEN PRINT \"Over limit: \\7\", customer.name, %d\n",
    "CALC COLUMN %d WIDTH 12 CONCEAL ROW %d\n",
    "PLOT BAR STACKED LEGEND \"Sales %d\" TOP %d\n",
    "/* totals for region %d */ FOR I = 1 TO %d\n",
    "  SUM = SUM + SQRT(ABS(value[I])) - -%d / %d.0625\n",
    "  SELECT orders WHERE orders.qty <> %d AND orders.code = \"R%d\"\n",
    "NEXT ! region %d of %d\n",
};

std::string generate_source() {
  std::string source;
  unsigned state = 12345;
  char line[256];
  for (size_t i = 0; source.size() < SOURCE_BYTES; ++i) {
    state = state * 1103515245u + 12345u;
    int a = static_cast<int>(state >> 16) % 40000;
    int b = static_cast<int>(i % 997);
    int length = snprintf(line, sizeof line, TEMPLATES[i % std::size(TEMPLATES)], a, b, b);
    source.append(line, static_cast<size_t>(length));
  }
  return source;
}

// The generated source in a scratch directory, made once per run.
struct BenchFiles {
  std::string directory, source, member;
  size_t source_size = 0;

  BenchFiles() {
    const char* base = getenv("TMPDIR");
    directory = std::string(base != nullptr && *base ? base : "/tmp") + "/varc-bench-XXXXXX";
    if (mkdtemp(&directory[0]) == nullptr) abort();
    source = directory + "/source.prg";
    member = directory + "/member";
    std::string text = generate_source();
    FILE* file = fopen(source.c_str(), "wb");
    if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size()) abort();
    fclose(file);
    source_size = text.size();
  }
  ~BenchFiles() {
    unlink(source.c_str());
    unlink(member.c_str());
    rmdir(directory.c_str());
  }
};

const BenchFiles& files() {
  static BenchFiles made;
  return made;
}

Stream* open_source() {
  Stream* stream = stream_open_read(files().source.c_str());
  if (stream == nullptr) abort();
  return stream;
}

void BM_ReadPieces(benchmark::State& state) {
  char line[LINE_SIZE];
  for (auto _ : state) {
    Stream* source = open_source();
    size_t total = 0;
    while (size_t got = stream_read_piece(source, line, sizeof line)) total += got;
    benchmark::DoNotOptimize(total);
    stream_close(source);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().source_size));
}

void BM_CompileCounting(benchmark::State& state) {
  for (auto _ : state) {
    Stream* source = open_source();
    benchmark::DoNotOptimize(compile_source(source, nullptr, 0));
    stream_close(source);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().source_size));
}

void BM_CompileWriting(benchmark::State& state) {
  for (auto _ : state) {
    Stream* source = open_source();
    Stream* output = stream_open_write(files().member.c_str());
    if (output == nullptr) abort();
    benchmark::DoNotOptimize(compile_source(source, output, 0x1234));
    stream_close(output);
    stream_close(source);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * files().source_size));
}

BENCHMARK(BM_ReadPieces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileCounting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileWriting)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
