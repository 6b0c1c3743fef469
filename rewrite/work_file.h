// The work file of a rewrite and the replacement of a library by it: the one place
// that answers "how is a library never lost?".
//
// `d` and `u` never change a library in place. Each writes the complete new library
// into a work file of its own, and only when the run counted no diagnostic does the
// work file take the library's place, in one step; the rest of the tree only writes
// into the work file's stream. The steps, in work_file.cc from top to bottom: the
// name, the exclusive creation and its lock, the finish (permission bits, flush to
// stable storage, close), the replacement with the signals held (identity check,
// rename or flushed copy, directory flush), the removal on every failure path, and
// the interrupt clean-up that removes the work file of an interrupted run.
#pragma once

#include <cstdint>
#include <string>

#include "common/diagnostics.h"
#include "filenames/compose_name.h"
#include "platform/dos_files.h"

// The base of the run's work-file name, and the template of the unique copy file
// that a replacement across file systems makes beside the library.
constexpr const char* WORK_FILE_BASE = "ltmp";
constexpr const char* COPY_FILE_TEMPLATE = "fcpyXXXX";

// Writes `value` in `base` (2 to 36) with the digits "0123456789abcdefghijklmnopqrstuvwxyz",
// most significant first, without leading zeros (0 gives "0"). `out` needs 17 bytes;
// a base outside 2 to 36 gives an empty text. Returns `out`.
char* number_text(char* out, uint16_t value, int base);

// The work-file name for `base`: its first four characters, the process number in
// lower-case hexadecimal without leading zeros, and ".$$$" (for example ltmp1f2e.$$$),
// in this module's static 14-byte buffer. The same text for the same base all run.
const char* temp_name(const char* base);

// The unique-name counter: started at the process number by the first make_unique of
// the run, then moved only by its tries.
struct UniqueNames {
  bool started = false;
  uint16_t counter = 0;
};

// `path` is the host path of a template whose name ends in four placeholder
// characters. Creates a new, empty file whose name ends in four hexadecimal digits
// instead, trying downwards from the counter and passing over names that exist,
// writes its path over `path` and returns true; false when no file can be created
// (then `path` is unchanged). The file is created exclusively, never through a
// symbolic link, under exactly that host name (no DOS lookup).
bool make_unique(UniqueNames& names, std::string& path);

// Makes the host file `dst` a copy of the host file `src` through a unique file
// "fcpyXXXX" in the directory of `dst`, held locked while it is written: the copy gets
// the permission bits of `src`, is flushed to stable storage and renamed over `dst` in
// one step. Leftover unique files that no live run holds (only a killed run leaves
// them) are removed from that directory first. 0 on success. -1 on any failure, and
// then `dst` is as it was, the copy is removed and `src` is untouched.
int copy_over(UniqueNames& names, const std::string& src, const std::string& dst);

// Moves the host file `src` to the name `dst`, replacing an existing `dst` in one
// step, so that `dst` names either the old or the new file at every moment; across
// file systems through copy_over, after which `src` is removed. Nothing is done for
// the same text (letter case counts). 0 on success; -1 when the copy fails, and then
// `src` and `dst` are as they were.
int replace_file(UniqueNames& names, const std::string& src, const std::string& dst);

// The work file of one run, from its creation to the end of the replacement.
struct WorkFile {
  char path[NAME_BUFFER_SIZE] = {};  // its DOS name, temp_name(WORK_FILE_BASE), for messages
  std::string host;                  // its host name in the working directory, exactly
  Stream* stream = nullptr;          // open for writing while the new library is written
  FileIdentity identity;             // the file this run created under that name
  int lock = -1;                     // held from the creation to the end of the replacement
  UniqueNames unique_names;          // the counter of the copy across file systems
};

// Creates the work file: an entry of its name that no live run holds (a killed run's
// work file, a planted link) is removed first, then the file is created exclusively,
// never through a symbolic link, readable and writable by its owner only, and locked.
// The interrupt clean-up removes it from now on. A name that another live run holds
// is that run's work file and is left alone. False, after "cannot open" with the work
// path, when there is no work file.
bool create_work_file(WorkFile& work, Diagnostics& diagnostics);

// Ends the rewrite once the new library has been written into work.stream: the work
// file gets the permission bits that the library has (a new library those of a new
// file), is flushed to stable storage and closed ("write error on" the work path when
// any of it fails). Then, when no diagnostic was counted in the run, the work file
// replaces the library in one step, with the signals held ("cannot replace" and
// "fatal errors - library not altered" when that fails, the library then as it was);
// otherwise it is removed and the run says the library was not altered. Afterwards no
// work file of this run is left and the interrupt clean-up has nothing more to remove.
// `library_host` is the host file that is replaced: the very file the run loaded (a
// symbolic link's final target), or where a new library is made; `library_path` is
// the library as the messages name it.
void finish_work_file(WorkFile& work, const char* library_path, const std::string& library_host,
                      Diagnostics& diagnostics);

// The tool's interrupt callback: switches the signals off, removes the work file of
// this run if there is one, writes "INTERRUPT!" and ends the process with status 1.
// Never returns. Only async-signal-safe calls.
void interrupt_cleanup(int kind);
