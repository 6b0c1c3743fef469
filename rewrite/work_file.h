// Work files: the one place that answers "how is a file never lost, nor left half
// written?", for varc's libraries and for the files that varcdump makes.
//
// A file that must appear whole or not at all is written into a work file of its own:
// created exclusively, never through a symbolic link, for its owner only, locked, and
// known to the interrupt clean-up from that moment on. Once written it is given its
// permission bits, flushed to stable storage and closed, and then it ends in one of two
// ways that the caller picks: it replaces a file in one step (a library, or a file that
// varcdump --extract --force writes over), or it takes a name that is free, in one
// step that refuses a name that is taken (a salvaged library, an extracted file). On
// every other path it is removed. The interrupt clean-up removes every work file that
// exists at that moment, and nothing else.
//
// varc's `d` and `u` write the complete new library into the run's work file,
// ltmpNNNN.$$$ in the working directory, and only when the run counted no diagnostic
// does it take the library's place; across file systems a flushed copy beside the
// library is renamed over it instead.
#pragma once

#include <cstdint>
#include <string>

#include "common/diagnostics.h"
#include "filenames/compose_name.h"
#include "platform/dos/dos_files.h"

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

// A work file, from its creation to its ending.
struct WorkFile {
  char path[NAME_BUFFER_SIZE] =
      {};                    // varc's: its DOS name, temp_name(WORK_FILE_BASE), for messages
  std::string host;          // its host name, exactly
  Stream* stream = nullptr;  // open for writing until finish_work_stream
  FileIdentity identity;     // the file this run created under that name
  int lock = -1;             // held from the creation to the ending
  int slot = -1;             // its place among the files the interrupt clean-up removes
  UniqueNames unique_names;  // the counter of the copy across file systems
};

// Creates varc's work file, temp_name(WORK_FILE_BASE) in the working directory: an
// entry of its name that no live run holds (a killed run's work file, a planted link)
// is removed first, then the file is created exclusively, never through a symbolic
// link, readable and writable by its owner only, and locked. The interrupt clean-up
// removes it from now on. A name that another live run holds is that run's work file
// and is left alone. False, after "cannot open" with the work path, when there is no
// work file.
bool create_work_file(WorkFile& work, Diagnostics& diagnostics);

// Creates a work file beside the host file `target`, in the same directory, under the
// first free name of `prefix` (four characters), four hexadecimal digits counted down
// from the process number and ".$$$": exclusively, never through a symbolic link, for
// its owner only, and locked. Names that are taken, and `target` itself, are passed
// over and left alone. The interrupt clean-up removes it from now on. False, errno
// set, when none can be made.
bool create_work_file_beside(WorkFile& work, const std::string& target, const char* prefix);

// Gives the work file the permission bits `mode`, flushes it to stable storage and
// closes it. False when any of it failed (errno says why the first step failed); the
// stream is closed either way, and the work file is still there to be removed.
bool finish_work_stream(WorkFile& work, unsigned mode);

// How an ending of a work file went. On every outcome but WORK_FILE_KEPT the work
// file has been removed, unless its name holds another file by then.
enum WorkFileEnding {
  WORK_FILE_KEPT,         // it is in place under the target's name
  WORK_FILE_DISPLACED,    // its name, or the claim of the target's, holds another program's file
  WORK_FILE_NAME_TAKEN,   // the target's name is taken, and was left alone
  WORK_FILE_NOT_CLAIMED,  // the target's name could not be claimed (errno says why)
  WORK_FILE_NOT_RENAMED,  // the rename failed (errno says why)
};

// The ending that replaces: a finished work file made by create_work_file_beside is
// renamed over `target` in one step, with the signals held, so that the name holds
// the old entry or the complete new file at every moment. An entry that is there,
// a symbolic link too, is itself replaced, never followed. The directory is flushed
// afterwards. Gives KEPT, DISPLACED or NOT_RENAMED. (Beside its target the rename
// cannot cross file systems; one that fails is not retried through a copy, which
// would need another file in that directory.)
WorkFileEnding keep_work_file_replacing(WorkFile& work, const std::string& target);

// The ending that creates a new name only: a finished work file is renamed to
// `target` in one step that refuses a name that is taken, with the signals held.
// Where the file system has no such step, the name is claimed by creating it
// exclusively with the bits `mode`, and the work file is renamed over the claim. No
// entry that is there is ever replaced. The directory is flushed afterwards.
WorkFileEnding keep_work_file_as_new(WorkFile& work, const std::string& target, unsigned mode);

// The ending of a work file that is not wanted: its stream is closed if still open,
// and it is removed if its name still holds the file this run made.
void remove_work_file(WorkFile& work);

// Ends varc's rewrite once the new library has been written into work.stream: the work
// file gets the permission bits that the library has (a new library those of a new
// file), is flushed to stable storage and closed ("write error on" the work path when
// any of it fails). Then, when no diagnostic was counted in the run, the work file
// replaces the library in one step, with the signals held ("cannot replace" and
// "fatal errors - library not altered" when that fails, the library then as it was);
// across file systems through a flushed copy beside the library (replace_file).
// Otherwise it is removed and the run says the library was not altered. Afterwards no
// work file of this run is left and the interrupt clean-up has nothing more to remove.
// `library_host` is the host file that is replaced: the very file the run loaded (a
// symbolic link's final target), or where a new library is made; `library_path` is
// the library as the messages name it.
void finish_work_file(WorkFile& work, const char* library_path, const std::string& library_host,
                      Diagnostics& diagnostics);

// For an interrupt callback: removes every work file that exists at this moment, and
// nothing else. Only async-signal-safe calls.
void remove_work_files_in_signal_handler();

// varc's interrupt callback: switches the signals off, removes the work files of this
// run, writes "INTERRUPT!" and ends the process with status 1. Never returns. Only
// async-signal-safe calls.
void interrupt_cleanup(int kind);
