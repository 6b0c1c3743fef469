// A fault walked over every host call of `u` and `d`. A fault-free run of the test
// build counts the calls of each kind; then one run per call fails exactly that call
// with a realistic error, and, in the walk of faults that persist, that call and every
// later one of its kind (a disk that stays full, a directory that stays unreadable). After every
// run the library must be byte for byte the old one or the new one that the fault-free run made,
// the run must say which (status 0 and silence for the new one, status 1 and a diagnostic for the
// old one), and no work or copy file may be left. The walk covers the copy through a unique file
// too, with the library on another file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const char* const NOT_ALTERED = "varc: fatal errors - library not altered\n";

// How long one run of the walk may take; each ends in a fraction of a second.
constexpr int DEADLINE_SECONDS = 10;

// Larger than the streams' buffer, so that the library is read and written in several
// host calls, and a fault can fall between them; the member that `d` drops is larger
// than the buffer too, so that the copy of the one it keeps must seek past it.
const std::string OLD_LIBRARY =
    sound_library({{"drop.prg", "\x7E\x01" + std::string(100000, 'd'), 8, 0x7E},
                   {"keep.dat", "\x14" + std::string(150000, 'k'), 9, 0x14}});

// One command of the walk and where its library lies.
struct Walk {
  const char* name;
  char command;
  bool library_exists;
  bool other_file_system;
  std::vector<std::string> names;
};

const Walk WALKS[] = {
    {"UpdateAdds", 'u', true, false, {"new.prg", "new.dat"}},
    {"UpdateCreates", 'u', false, false, {"new.prg", "new.dat"}},
    {"DeleteRemoves", 'd', true, false, {"drop.prg"}},
    {"UpdateAcrossFileSystems", 'u', true, true, {"new.prg", "new.dat"}},
    {"DeleteAcrossFileSystems", 'd', true, true, {"drop.prg"}},
};

// `d` never asks for the working directory: only the paths of files taken in by `u`
// are made absolute. Nor does it read a directory, but across file systems, where the
// directory of the copy is searched for leftovers: its work file is named exactly.
// `u` never seeks here: it measures a file by reading it, writes the members it took
// in from memory, and reads the old library's members in the order they lie in it.
bool makes_calls_of(const Walk& walk, const std::string& kind) {
  if (walk.command != 'd') return kind != "seek";
  return kind != "cwd" && (kind != "list" || walk.other_file_system);
}

// How long a fault of the walk lasts, and how VARC_FAULT spells that after the call's
// number.
struct Span {
  const char* name;
  const char* mark;
};

const Span SPANS[] = {{"Once", ""}, {"FromThenOn", "+"}};

// The kinds of host call, each with the errors it realistically fails with.
struct KindErrors {
  const char* kind;
  std::vector<const char*> errors;
};

const KindErrors KINDS[] = {
    {"open", {"EACCES", "ENOSPC"}}, {"read", {"EIO"}},
    {"write", {"ENOSPC", "EIO"}},   {"flush", {"EIO", "ENOSPC"}},
    {"close", {"EIO", "ENOSPC"}},   {"rename", {"EXDEV", "EACCES"}},
    {"remove", {"EACCES", "EIO"}},  {"seek", {"EIO", "EINVAL"}},
    {"status", {"EACCES", "EIO"}},  {"mode", {"EPERM"}},
    {"lock", {"ENOLCK"}},           {"list", {"EACCES", "EMFILE"}},
    {"cwd", {"EACCES", "ENOENT"}},
};

std::map<std::string, long> read_call_log(const std::string& path) {
  std::map<std::string, long> calls;
  std::ifstream in(path);
  std::string kind;
  long count;
  while (in >> kind >> count) calls[kind] = count;
  return calls;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A run that stopped before its rewrite cycle: one line, a file it could not open.
bool stopped_at_an_open(const std::string& err) {
  return err.rfind("varc: cannot open ", 0) == 0 && err.find('\n') == err.size() - 1;
}

class FaultWalk : public testing::TestWithParam<std::tuple<size_t, size_t, size_t>> {
 protected:
  void SetUp() override {
    walk_ = &WALKS[std::get<0>(GetParam())];
    kind_ = &KINDS[std::get<1>(GetParam())];
    span_ = &SPANS[std::get<2>(GetParam())];
    if (walk_->other_file_system && !other_.usable())
      GTEST_SKIP() << "no second file system beside the scratch directory";
    if (!makes_calls_of(*walk_, kind_->kind)) GTEST_SKIP() << "no such call to walk over";
    std::string dir = walk_->other_file_system ? other_.path() + "/" : "";
    library_ = dir + "app.ilf";
    args_ = {std::string(1, walk_->command), dir + "APP"};
    args_.insert(args_.end(), walk_->names.begin(), walk_->names.end());
    scratch_.write("new.prg", "? 'new'\nx = 1 + 2\n");
    scratch_.write("new.dat", std::string("\x16new\x00", 5));
  }

  void restore_old_library() {
    if (walk_->library_exists)
      scratch_.write(library_, OLD_LIBRARY);
    else
      unlink(library_.c_str());
  }

  std::vector<std::string> strays() const {
    std::vector<std::string> found = stray_files();
    if (walk_->other_file_system)
      for (const std::string& name : stray_files(other_.path())) found.push_back(name);
    return found;
  }

  // A run that a fault makes wait or try again without end fails the walk, not hang it.
  VarcRun run(const Environment& extra) {
    Environment environment = {"SOURCE_DATE_EPOCH=573747429", "TZ=GMT0"};
    environment.insert(environment.end(), extra.begin(), extra.end());
    RunningProgram program = start_program(varc_faults_binary(), args_, environment);
    VarcRun result = finish_program_within(program, DEADLINE_SECONDS);
    EXPECT_FALSE(result.timed_out) << extra.back() << ": the run did not end";
    return result;
  }

  // The host refuses to remove the work file after its copy took the library's place:
  // the new library is complete and the run succeeded; the redundant work file stays.
  bool work_file_may_stay(const std::string& now) const {
    return walk_->other_file_system && std::string(kind_->kind) == "remove" && now == new_library_;
  }

  void check_outcome(const VarcRun& result, const std::string& fault) {
    std::string now = ScratchDirectory::read(library_);
    std::vector<std::string> left = strays();
    if (now == new_library_) {
      EXPECT_EQ(0, result.status) << fault;
      EXPECT_EQ("", result.err) << fault;
    } else if (now == (walk_->library_exists ? OLD_LIBRARY : "<missing>")) {
      EXPECT_EQ(1, result.status) << fault;
      EXPECT_TRUE(ends_with(result.err, NOT_ALTERED) || stopped_at_an_open(result.err))
          << fault << ": " << result.err;
    } else {
      ADD_FAILURE() << fault << ": the library is neither the old nor the new one";
    }
    if (work_file_may_stay(now) && left.size() == 1 && left[0].rfind("ltmp", 0) == 0) {
      unlink(left[0].c_str());
      return;
    }
    EXPECT_TRUE(left.empty()) << fault << ": " << left[0];
    for (const std::string& name : left) unlink(name.c_str());
  }

  ScratchDirectory scratch_;
  OtherFileSystemDirectory other_;
  const Walk* walk_ = nullptr;
  const KindErrors* kind_ = nullptr;
  const Span* span_ = nullptr;
  std::string library_;
  std::vector<std::string> args_;
  std::string new_library_;
};

TEST_P(FaultWalk, LibraryIsTheOldOrTheNewOneAndTheRunSaysWhich) {
  restore_old_library();
  std::string log = scratch_.path() + "/calls.log";
  VarcRun clean = run({"VARC_FAULT_LOG=" + log});
  ASSERT_EQ("", clean.err);
  ASSERT_EQ(0, clean.status);
  new_library_ = ScratchDirectory::read(library_);
  ASSERT_TRUE(parse_library(new_library_).ok);
  ASSERT_FALSE(new_library_ == OLD_LIBRARY) << "the command changes nothing";
  long calls = read_call_log(log)[kind_->kind];
  ASSERT_GE(calls, 1) << "the command makes no " << kind_->kind << " call to walk over";
  ASSERT_TRUE(strays().empty());
  for (const char* error : kind_->errors) {
    for (long n = 1; n <= calls; ++n) {
      std::string fault =
          std::string(kind_->kind) + ":" + std::to_string(n) + span_->mark + ":" + error;
      restore_old_library();
      check_outcome(run({"VARC_FAULT=" + fault}), fault);
    }
  }
}

std::string walk_name(const testing::TestParamInfo<std::tuple<size_t, size_t, size_t>>& info) {
  return std::string(WALKS[std::get<0>(info.param)].name) + "_" +
         KINDS[std::get<1>(info.param)].kind + "_" + SPANS[std::get<2>(info.param)].name;
}

INSTANTIATE_TEST_SUITE_P(EveryCall, FaultWalk,
                         testing::Combine(testing::Range<size_t>(0, std::size(WALKS)),
                                          testing::Range<size_t>(0, std::size(KINDS)),
                                          testing::Range<size_t>(0, std::size(SPANS))),
                         walk_name);

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The seam's control words are compiled into the test build only.
TEST(FaultSeam, ReleaseBinaryCarriesNoneOfIt) {
  std::string release = file_bytes(varc_binary());
  std::string test_build = file_bytes(varc_faults_binary());
  ASSERT_FALSE(release.empty());
  for (const char* word : {"VARC_FAULT", "VARC_HOOK", "VARC_PROCESS_NUMBER"}) {
    EXPECT_EQ(std::string::npos, release.find(word)) << word;
    EXPECT_NE(std::string::npos, test_build.find(word)) << word;
  }
}

}  // namespace
