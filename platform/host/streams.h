// The tool's streams: buffered binary streams over host file descriptors, with the
// error indicator that the commands test, and the host services on an open stream
// (the flush to stable storage, permission bits, locks, identity).
//
// Nothing here knows a DOS path: the file services (platform/dos/dos_files.h) open the
// streams that the tool names the DOS way. A stream can also write into a sink in
// place of a file (platform/host/memory_stream.h makes the one kind there is).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The buffer behind every stream. Callers still read and write in pieces of at most
// 512 bytes where the library format says so; the larger buffer only saves host calls.
constexpr size_t STREAM_BUFFER_SIZE = 64 * 1024;

// A binary stream over one host file, open either for reading or for writing.
struct Stream;

// A stream over a descriptor that the file services opened. Null, the descriptor
// closed, when there is no memory.
Stream* stream_over_descriptor(int fd, bool writing);

// A stream reading the file open on `fd`, whose status the opening read, opened by
// the host path `host`. Null, the descriptor closed, when there is no memory.
Stream* stream_over_file(int fd, const struct stat& status, const std::string& host);

// Where the bytes of a stream without a file go: the sink takes every byte it is
// given, says how many it was given in all, and is released with its stream. Its
// calls get the sink itself.
struct StreamSink {
  size_t (*write)(StreamSink& sink, const void* data, size_t count) = nullptr;
  int64_t (*written)(const StreamSink& sink) = nullptr;
  void (*release)(StreamSink* sink) = nullptr;
};

// A stream for writing whose bytes go to `sink`, which it owns from then on: writing
// never fails, the position is the sink's count, closing frees the sink. Null when
// there is no memory; the sink is then still the caller's.
Stream* stream_into_sink(StreamSink* sink);

// The sink of a stream that stream_into_sink made, else null.
StreamSink* stream_sink(Stream* stream);

// The status that opening found, for a stream over a regular file that
// stream_over_file made, else null; and the host path that stream_over_file was
// given (empty for any other stream).
const struct stat* stream_opened_status(const Stream* stream);
const std::string& stream_opened_path(const Stream* stream);

// Moves `count` bytes from the position of `from` (open for reading) to `to` (open
// for writing into a file), past both buffers: first what `from` holds buffered, then
// from descriptor to descriptor through `piece`, `piece_size` bytes at a time. Stops
// at the first read that gives nothing (the end, or an error), leaving the errors to
// the caller; a failed write sets the error indicator of `to`. Returns the bytes
// moved, or -1, moving nothing, when the streams are not of those kinds.
int64_t stream_pass_through(Stream* from, Stream* to, int64_t count, unsigned char* piece,
                            size_t piece_size);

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

// Writes `count` bytes that stay where they are until `release(context)` is called:
// the stream takes them without a copy and writes them with the bytes before and
// after them in one host call, when it writes its buffer out, and then calls
// `release`; it calls it at once for bytes it copies instead (a stream into a sink,
// one that already failed, or no room to keep them). The same bytes, errors and
// result as stream_write.
size_t stream_write_kept(Stream* stream, const void* data, size_t count,
                         void (*release)(void* context), void* context);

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

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the run was
// started without (`>&-`), so that no stream the tool opens gets that number and then
// receives the listing or the diagnostics. Called once, before anything is printed.
// Sets `output_was_closed` when descriptor 1 was one of them: the run's output then
// reaches nobody, which is a write error on it. False when one cannot be opened.
bool open_standard_descriptors(bool* output_was_closed);
