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

// The buffer behind every stream. Callers still read and write in pieces of at most
// 512 bytes where the library format says so; the larger buffer only saves host calls.
constexpr size_t STREAM_BUFFER_SIZE = 64 * 1024;

// A binary stream over one host file, open either for reading or for writing.
struct Stream;

// Opens an existing file for binary reading. Null when it cannot be opened; a
// directory cannot be opened as a file.
Stream* stream_open_read(const char* dos_path);

// Opens a file for binary writing, created, or emptied if it exists. Null on failure.
Stream* stream_open_write(const char* dos_path);

// Creates the run's work file: an existing entry of that name is removed first, then
// the file is created exclusively, never through a symbolic link, readable and
// writable by its owner only. The interrupt clean-up removes it (discard_work_file).
// The file stays locked until release_work_file or the end of the process; an entry
// of that name that another live run holds locked is its work file, and is left
// alone: null, errno EBUSY.
Stream* stream_create_work(const char* dos_path);

// 1 when `dos_path` still names the very file that stream_create_work made (not
// another put in its place), else 0. The replacement checks it before the rename.
int work_file_in_place(const char* dos_path);

// Ends the run's hold on its work file once it has been renamed or removed: the lock
// is given up, and the interrupt clean-up no longer removes anything.
void release_work_file();

// Creates a new, empty file exclusively, never through a symbolic link, with the
// usual bits of a new file, and closes it at once. 0 or -1; errno is EEXIST when an
// entry of that name (a dangling link included) is already there.
int create_new_file(const char* dos_path);

// Opens a file for binary writing, created when missing and emptied when present,
// like stream_open_write, but never through a symbolic link: for the unique copy
// file, whose name sits in a directory that others may write. Null on failure.
Stream* stream_open_write_nofollow(const char* dos_path);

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

// Flushes the directory that holds `dos_path` to stable storage. 0 or -1.
int sync_directory_of(const char* dos_path);

// 1 when `dos_path` names the very file that `stream` reads or writes (the same file
// reached by any name or link), else 0.
int stream_is_file(const Stream* stream, const char* dos_path);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the run was
// started without (`>&-`), so that no file the tool opens gets that number and then
// receives the listing or the diagnostics. Called once, before anything is printed.
// False when one cannot be opened.
bool open_standard_descriptors();

// Removes the work file that stream_create_work made, if this run made one. Uses only
// async-signal-safe calls, so the interrupt handler may call it at any moment.
void discard_work_file();
