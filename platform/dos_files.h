// The host's file services, shaped the way the tool's DOS-era callers expect them:
// buffered binary streams with an error indicator, and delete, rename and existence
// tests on DOS paths.
//
// Every file the tool opens, creates, removes, renames or tests goes through here:
// paths are resolved by dos_paths, every host call passes the fault seam first, and
// the cached directory listings are told of every entry the tool adds or removes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The buffer behind every stream. Callers still read and write in pieces of at most
// 512 bytes where the library format says so; the larger buffer only saves host calls.
constexpr size_t STREAM_BUFFER_SIZE = 64 * 1024;

// A binary stream over one host file, open either for reading or for writing.
struct Stream;

// Opens an existing file for binary reading. Null when it cannot be opened. Only a
// regular file is read, a symbolic link to one followed: a directory is refused
// (errno EISDIR), and so is a FIFO, a device or a socket (errno ENODEV), without
// blocking and before a byte is read from it.
Stream* stream_open_read(const char* dos_path);

// A file to be read, looked up by its DOS path on the one thread that looks paths up
// (the listing cache behind the lookups is that thread's alone), to be opened later
// on any thread: opening and reading a file touch nothing that threads share.
struct FoundFile {
  std::string host;         // the host path to open
  int unlisted_error = 0;   // the errno of a directory on the way that could not be listed
  bool names_file = false;  // false: the DOS path names no host file at all
};

// Looks up the file that `dos_path` names, for reading. `as_listed` for a name that a
// directory search of this run has just found (Lookup::AS_LISTED).
FoundFile find_file_to_read(const char* dos_path, bool as_listed);

// Opens a found file for binary reading, exactly as stream_open_read opens the file
// of its path. Any thread may call it.
Stream* stream_open_found(const FoundFile& file);

// Opens a library for binary reading: like stream_open_read, but only a regular file
// is a library. A device, a FIFO or a socket is refused without blocking and before
// anything is read from it (errno ENODEV). `host` is set to the host file that was
// opened, every symbolic link followed: the file a rewrite replaces.
Stream* stream_open_library(const char* dos_path, std::string& host);

// The host path at which a file that `dos_path` names would be created: its last
// component looked up by its exact name or ignoring case (else as written), and every
// symbolic link followed to its final target. False when the path names no host file.
bool new_file_host_path(const char* dos_path, std::string& host);

// Opens a file for binary writing, created, or emptied if it exists. Null on failure.
// The file is looked up by its exact name and then ignoring case, never by its DOS
// name: a file the tool writes is one the user named.
Stream* stream_open_write(const char* dos_path);

// A stream over a descriptor that the file services of this layer opened.
Stream* stream_over_descriptor(int fd, bool writing);

// Takes an exclusive lock on the file behind `stream`, without waiting, through a
// descriptor of its own, so that closing the stream does not end it. Returns that
// descriptor (give it to release_lock), or -1: errno EWOULDBLOCK when another holds
// the lock, any other errno when the host cannot lock at all.
int stream_try_lock(Stream* stream);

// Ends a lock that stream_try_lock took. -1 is fine.
void release_lock(int lock);

// A file's identity on the host, whatever name or link reaches it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
};

// The identity of the file behind `stream`; not known when the host cannot tell.
FileIdentity stream_identity(const Stream* stream);

// True when `stream`, opened for reading, reads the very file of `identity` (a known
// one), whatever name or link reached it. The status that opening the file read
// decides; no host call is made.
bool stream_reads_file(const Stream* stream, const FileIdentity& identity);

// Removes the host file `host_path` with one async-signal-safe call, for the
// interrupt clean-up, which may run at any moment; it passes no fault seam.
void remove_host_file_at_once(const char* host_path);

// Reads up to `count` bytes; returns how many were read. Fewer than asked means the
// end of the file or a read error, which sets the stream's error indicator.
size_t stream_read(Stream* stream, void* data, size_t count);

// Reads one piece of text the way the lexical analyser wants it: at most size - 1
// bytes, stopping after a line feed, always NUL-terminated. Returns the number of
// bytes read, 0 at the end of the file or on a read error.
size_t stream_read_piece(Stream* stream, char* piece, size_t size);

// Writes `count` bytes; returns how many were taken. A failed host write sets the
// error indicator, and closing the stream then fails.
size_t stream_write(Stream* stream, const void* data, size_t count);

// Positions the stream `offset` bytes from the start of its file. 0 or -1.
int stream_seek(Stream* stream, int64_t offset);

// Positions the stream at the end of its file. 0 or -1.
int stream_seek_end(Stream* stream);

// The stream's position from the start of its file.
int64_t stream_tell(const Stream* stream);

// 1 when a read or write on the stream has failed, else 0.
int stream_error(const Stream* stream);

// Sets the error indicator: the stream's data could not be read as its directory
// promised (a damaged library), which must not pass silently.
void stream_mark_error(Stream* stream);

// Writes out what is buffered and flushes the file to stable storage. 0 or -1; a
// failure also sets the error indicator.
int stream_sync(Stream* stream);

// Has the host start writing the file of a written stream out to stable storage as it
// is written, a few MiB at a time, without waiting for it, so that the flush at its
// end (stream_sync) finds little left to do. Only a hint: nothing fails by it.
void stream_write_behind(Stream* stream);

// Gives the stream's file the permission bits `mode`. 0 or -1.
int stream_set_mode(Stream* stream, unsigned mode);

// Closes the stream and frees it. For a written stream, returns -1 when the last
// buffered bytes cannot be written, when any earlier write failed, or when the host's
// close fails; otherwise 0.
int stream_close(Stream* stream);

// Removes a file. 0 or -1.
int remove_file(const char* dos_path);

// Gives the file `from` the name `to`, replacing an existing `to` in one step. 0 or
// -1; errno is EXDEV when the two lie on different file systems.
int rename_file(const char* from, const char* to);

// 1 when an entry of that name exists (file, directory, even a dangling link), else 0.
int file_exists(const char* dos_path);

// Sets `mode` to the permission bits of an existing file. 0 or -1.
int file_mode(const char* dos_path, unsigned* mode);

// The permission bits of a newly created file: 0666 less the process's umask.
unsigned new_file_mode();

// 1 when `dos_path` names the very file that `stream` reads or writes (the same file
// reached by any name or link), else 0.
int stream_is_file(const Stream* stream, const char* dos_path);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the run was
// started without (`>&-`), so that no file the tool opens gets that number and then
// receives the listing or the diagnostics. Called once, before anything is printed.
// Sets `output_was_closed` when descriptor 1 was one of them: the run's output then
// reaches nobody, which is a write error on it. False when one cannot be opened.
bool open_standard_descriptors(bool* output_was_closed);
