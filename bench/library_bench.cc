// How the update and listing paths scale, measured in process: the intake of N file
// names as a shell passes them after expanding *.prg (each one expanded, resolved and
// taken in), the whole u command on such a directory, and a library of 65,535
// members (the most a directory holds) loaded, listed and rewritten, and loaded with
// its entries in the opposite order.
//
// The name benchmarks run at three sizes and fit a complexity curve: the cost per
// name must not grow with the directory (no rescan of it per name).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "archive/listing_line.h"
#include "archive/read_commands.h"
#include "archive/run.h"
#include "archive/update.h"
#include "archive/writer.h"
#include "common/library_format.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_view.h"

namespace {

constexpr int LARGEST_LIBRARY = 65535;

std::string scratch_root() {
  static const std::string root = [] {
    const char* base = getenv("TMPDIR");
    std::string dir = std::string(base != nullptr && *base ? base : "/tmp") + "/varc-lb-XXXXXX";
    if (mkdtemp(&dir[0]) == nullptr) abort();
    return dir;
  }();
  return root;
}

void write_file(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) abort();
  fclose(file);
}

// A directory of `count` files p00000.prg, ... and the names in the order a shell
// expands *.prg. The files are compiled members (first byte 126), as x gives them
// back, so that intake measures them instead of compiling them: the compiler has a
// benchmark of its own.
struct NameDirectory {
  std::string path;
  std::vector<std::string> names;
  std::vector<char*> argv;  // names as update_command takes them, null-terminated
};

const NameDirectory& name_directory(int count) {
  static std::vector<NameDirectory*> made;
  for (const NameDirectory* dir : made)
    if (static_cast<int>(dir->names.size()) == count) return *dir;
  auto* dir = new NameDirectory;
  dir->path = scratch_root() + "/n" + std::to_string(count);
  if (mkdir(dir->path.c_str(), 0755) != 0) abort();
  const std::string content = std::string("\x7e\x41") + std::string(62, '\x5a');
  char name[16];
  for (int i = 0; i < count; ++i) {
    snprintf(name, sizeof name, "p%05d.prg", i);
    dir->names.push_back(name);
    write_file(dir->path + "/" + name, content);
  }
  for (std::string& n : dir->names) dir->argv.push_back(&n[0]);
  dir->argv.push_back(nullptr);
  made.push_back(dir);
  return *dir;
}

// Sends the standard output to /dev/null while it lives, for the listing lines;
// the benchmark's own report goes out before and after.
struct QuietOutput {
  int saved;
  QuietOutput() {
    fflush(stdout);
    saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietOutput() {
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

void enter_directory(const std::string& path) {
  if (chdir(path.c_str()) != 0) abort();
  reset_dos_view();
}

// Every iteration is a run of its own, with a fresh run value; their diagnostics add up.
void check_no_diagnostic(benchmark::State& state, unsigned diagnostics) {
  if (diagnostics != 0) state.SkipWithError("a diagnostic was reported");
}

// Each name as the shell passes it goes through expand_argument: the search of the
// directory, the absolute path, the opening and measuring of the file, add_member.
// The listing cache starts empty in every iteration, as in a run.
void BM_TakeInNames(benchmark::State& state) {
  const NameDirectory& dir = name_directory(static_cast<int>(state.range(0)));
  enter_directory(dir.path);
  unsigned diagnostics = 0;
  for (auto _ : state) {
    reset_dos_view();
    Run run;
    for (const std::string& name : dir.names) expand_argument(run, name.c_str());
    state.PauseTiming();
    if (run.members.member_count != static_cast<int>(dir.names.size()))
      state.SkipWithError("names lost");
    discard_members(run.members);
    diagnostics += run.diagnostics.error_count;
    state.ResumeTiming();
  }
  check_no_diagnostic(state, diagnostics);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole u command into a new library: intake, the listing lines, the writing
// and the flush to stable storage, and the replacement.
void BM_UpdateCommand(benchmark::State& state) {
  const NameDirectory& dir = name_directory(static_cast<int>(state.range(0)));
  enter_directory(dir.path);
  char** names = const_cast<char**>(dir.argv.data());
  QuietOutput quiet;
  unsigned diagnostics = 0;
  for (auto _ : state) {
    state.PauseTiming();
    remove_file("new.ilf");
    reset_dos_view();
    state.ResumeTiming();
    Run run;
    update_command(run, "new.ilf", names);
    diagnostics += run.diagnostics.error_count;
  }
  check_no_diagnostic(state, diagnostics);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A library of 65,535 members of 16 bytes each, written byte by byte: its entries in
// name order, as the tool writes them, or (`reversed`) in the opposite order, which
// the loading takes entry by entry.
std::string make_largest_library(const char* name, bool reversed) {
  std::string file = scratch_root() + "/" + name;
  std::string bytes(HEADER_SIZE, '\0');
  encode_header(LibraryHeader{LIBRARY_MAGIC, LARGEST_LIBRARY},
                reinterpret_cast<unsigned char*>(&bytes[0]));
  int32_t offset = HEADER_SIZE + DIR_ENTRY_SIZE * LARGEST_LIBRARY;
  for (int i = 0; i < LARGEST_LIBRARY; ++i) {
    DirEntry entry = {};
    snprintf(entry.name, sizeof entry.name, "m%05d.bin", reversed ? LARGEST_LIBRARY - 1 - i : i);
    entry.type = 0x14;
    entry.time = 567000000 + i;
    entry.offset = offset + 16 * i;
    entry.size = 16;
    unsigned char record[DIR_ENTRY_SIZE];
    encode_entry(entry, record);
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  for (int i = 0; i < LARGEST_LIBRARY; ++i) bytes += "\x14" + std::string(15, 'd');
  write_file(file, bytes);
  return file;
}

const std::string& largest_library() {
  static const std::string path = make_largest_library("members.ilf", false);
  return path;
}

const std::string& reversed_library() {
  static const std::string path = make_largest_library("reversed.ilf", true);
  return path;
}

Stream* open_largest(const std::string& path = largest_library()) {
  Stream* library = stream_open_read(path.c_str());
  if (library == nullptr) abort();
  return library;
}

// Loads the library at `path` in every iteration; the tree is emptied outside the timing.
void load_library(benchmark::State& state, const std::string& path) {
  enter_directory(scratch_root());
  unsigned diagnostics = 0;
  for (auto _ : state) {
    Run run;
    Stream* library = open_largest(path);
    load_directory(run, "members.ilf", library);
    stream_close(library);
    state.PauseTiming();
    if (run.members.member_count != LARGEST_LIBRARY) state.SkipWithError("members lost");
    discard_members(run.members);
    diagnostics += run.diagnostics.error_count;
    state.ResumeTiming();
  }
  check_no_diagnostic(state, diagnostics);
}

void BM_LoadLargestLibrary(benchmark::State& state) { load_library(state, largest_library()); }

// The same members with the entries in the opposite order: every one but the first is
// inserted.
void BM_LoadReversedLibrary(benchmark::State& state) { load_library(state, reversed_library()); }

// The t command on it: load and one listing line per member, to /dev/null.
void BM_ListLargestLibrary(benchmark::State& state) {
  enter_directory(scratch_root());
  char* no_names[] = {nullptr};
  QuietOutput quiet;
  unsigned diagnostics = 0;
  for (auto _ : state) {
    Run run;
    table_command(run, "members.ilf", no_names);
    state.PauseTiming();
    discard_members(run.members);
    diagnostics += run.diagnostics.error_count;
    state.ResumeTiming();
  }
  check_no_diagnostic(state, diagnostics);
}

// The rewrite cycle's writing: load, then header, directory and every member's data
// copied from the old library into a new file (without the final flush to disk, a
// cost of the disk, not of the tool).
void BM_RewriteLargestLibrary(benchmark::State& state) {
  enter_directory(scratch_root());
  unsigned diagnostics = 0;
  for (auto _ : state) {
    Run run;
    Stream* library = open_largest();
    load_directory(run, "members.ilf", library);
    Stream* work = stream_open_write("rewritten.ilf");
    if (work == nullptr) abort();
    write_library(run, library, work);
    stream_close(work);
    stream_close(library);
    diagnostics += run.diagnostics.error_count;
  }
  check_no_diagnostic(state, diagnostics);
}

void name_sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TakeInNames)->Apply(name_sizes);
BENCHMARK(BM_UpdateCommand)->Apply(name_sizes);
BENCHMARK(BM_LoadLargestLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReversedLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLargestLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RewriteLargestLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string command = "rm -rf '" + scratch_root() + "'";
  return system(command.c_str()) == 0 ? 0 : 1;
}
