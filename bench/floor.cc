// The floor of each workload of bench/compare: the least work that the hardware and
// the kernel allow for the same job, with none of the tool's rules, names, checks or
// formats beyond what the job's output needs. bench/compare runs it as one more
// contestant, so that varc's time can be read against what no program could beat by
// much.
//
//   floor u OUT FILE...    files in: threads that open, fstat, read and close each file,
//                          64 consecutive files into one buffer taken from a pool, the
//                          main thread writing each batch in one call, in order, behind
//                          a directory, with write-behind, then fsync, rename,
//                          directory fsync
//   floor t LIB            the listing: header and directory read, one line a member
//   floor r LIB FILE       one member replaced: the file and the library read, the new
//                          library written, fsync, rename, directory fsync
//   floor d LIB NAME       one member deleted: long copies of the rest with
//                          write-behind, fsync, rename
//   floor x LIB NAME       one member extracted: a long copy of its bytes
//
// The threads of `u` are VARC_JOBS, or one for each processor online. d and x copy the
// way FLOOR_COPY says (below). Only host calls and the C++ library; nothing of the
// project is linked in.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr size_t ENTRY = 28;
constexpr size_t HEADER = 4;
constexpr int64_t WRITE_BEHIND_STEP = 8 * 1024 * 1024;

[[noreturn]] void fail(const std::string& what) {
  perror(what.c_str());
  exit(1);
}

uint32_t get32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
}
void put16(unsigned char* p, unsigned v) {
  p[0] = v & 0xFF;
  p[1] = v >> 8 & 0xFF;
}
void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = v >> (8 * i) & 0xFF;
}

void write_all(int fd, const void* data, size_t count, const std::string& path) {
  const char* p = static_cast<const char*>(data);
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n <= 0) fail(path);
    p += n;
    count -= static_cast<size_t>(n);
  }
}

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The new file takes the old one's name; with `sync_directory`, the rename is made
// durable too.
void finish(int fd, const std::string& temp, const std::string& path, bool sync_directory) {
  if (fsync(fd) != 0 || close(fd) != 0) fail(temp);
  if (rename(temp.c_str(), path.c_str()) != 0) fail(path);
  if (!sync_directory) return;
  int dir = open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir < 0 || fsync(dir) != 0) fail(directory_of(path));
  close(dir);
}

std::string read_whole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0) fail(path);
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = read(fd, &bytes[done], bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  close(fd);
  return bytes;
}

// The member name of a file: its last component in lower case, cut to 13 characters.
std::string member_name(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  name.resize(std::min<size_t>(name.size(), 13));
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name;
}

// ------------------------------------------------------------------------------------
// u: the files read on threads, a batch of consecutive files at a time, each batch into
// one buffer of its own, which the main thread writes in one call, in order.

// Files a worker takes at once: the threads meet about once for this many files, and
// the main thread makes one write of them.
constexpr size_t BATCH_FILES = 64;

// A worker stays at most this many files ahead of the writer, as varc's intake does.
constexpr size_t WINDOW = 4096;

struct Batch {
  size_t first = 0, count = 0;
  unsigned char* bytes = nullptr;  // the files' bytes back to back
  size_t capacity = 0;             // of `bytes`, from the pool
  std::vector<uint32_t> sizes;
  std::atomic<bool> ready{false};
};

// Buffers go back to a pool once written and are taken again, so that the pages of
// the intake are touched once: no allocation, no page fault and no return of memory
// to the host per file.
struct Pool {
  std::mutex lock;
  std::vector<std::pair<unsigned char*, size_t>> free;
};

unsigned char* take_buffer(Pool& pool, size_t wanted, size_t& capacity) {
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    for (size_t i = 0; i < pool.free.size(); ++i) {
      if (pool.free[i].second < wanted) continue;
      unsigned char* buffer = pool.free[i].first;
      capacity = pool.free[i].second;
      pool.free[i] = pool.free.back();
      pool.free.pop_back();
      return buffer;
    }
  }
  capacity = std::max<size_t>(wanted, 256 * 1024);
  void* fresh = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (fresh == MAP_FAILED) fail("mmap");
  return static_cast<unsigned char*>(fresh);
}

void give_buffer(Pool& pool, unsigned char* buffer, size_t capacity) {
  std::lock_guard<std::mutex> hold(pool.lock);
  pool.free.emplace_back(buffer, capacity);
}

struct Intake {
  std::vector<std::string> files;
  std::vector<Batch> batches;
  std::atomic<size_t> next{0};     // the next batch a worker takes
  std::atomic<size_t> written{0};  // batches the main thread has written
  // The batch the main thread waits for, or none; workers waiting for the window.
  std::atomic<size_t> main_waits_for{NONE};
  std::atomic<int> workers_waiting{0};
  Pool pool;
  std::mutex lock;
  std::condition_variable batch_ready;   // for the main thread
  std::condition_variable window_moved;  // for the workers
  static constexpr size_t NONE = static_cast<size_t>(-1);
};

// Opens, sizes, reads and closes each file of the batch in turn, into one buffer for
// them all, which grows (rarely: the files of a workload are alike) when the next
// file does not fit.
void read_batch(Intake& in, size_t b) {
  Batch& batch = in.batches[b];
  size_t used = 0;
  for (size_t k = 0; k < batch.count; ++k) {
    const std::string& path = in.files[batch.first + k];
    int fd = open(path.c_str(), O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) fail(path);
    size_t size = static_cast<size_t>(status.st_size);
    if (batch.bytes == nullptr) {
      batch.bytes = take_buffer(in.pool, size * batch.count, batch.capacity);
    } else if (used + size > batch.capacity) {
      size_t capacity;
      unsigned char* larger = take_buffer(in.pool, 2 * (used + size), capacity);
      memcpy(larger, batch.bytes, used);
      give_buffer(in.pool, batch.bytes, batch.capacity);
      batch.bytes = larger;
      batch.capacity = capacity;
    }
    size_t done = 0;
    while (done < size) {
      ssize_t n = read(fd, batch.bytes + used + done, size - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
    batch.sizes[k] = static_cast<uint32_t>(done);
    used += done;
  }
  batch.ready.store(true);
  if (in.main_waits_for.load() == b) {
    std::lock_guard<std::mutex> hold(in.lock);
    in.batch_ready.notify_one();
  }
}

void read_files(Intake& in) {
  const size_t window = WINDOW / BATCH_FILES;
  for (size_t b; (b = in.next++) < in.batches.size();) {
    if (b >= in.written.load() + window) {
      std::unique_lock<std::mutex> hold(in.lock);
      ++in.workers_waiting;
      in.window_moved.wait(hold, [&] { return b < in.written.load() + window; });
      --in.workers_waiting;
    }
    read_batch(in, b);
  }
}

int jobs() {
  const char* text = getenv("VARC_JOBS");
  if (text != nullptr && atoi(text) > 0) return atoi(text);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

void wait_ready(Intake& in, size_t b) {
  Batch& batch = in.batches[b];
  if (batch.ready.load()) return;
  std::unique_lock<std::mutex> hold(in.lock);
  in.main_waits_for = b;
  in.batch_ready.wait(hold, [&] { return batch.ready.load(); });
  in.main_waits_for = Intake::NONE;
}

int files_in(const std::string& out_path, std::vector<std::string> files) {
  Intake in;
  in.files = std::move(files);
  size_t count = in.files.size();
  in.batches = std::vector<Batch>((count + BATCH_FILES - 1) / BATCH_FILES);
  for (size_t b = 0; b < in.batches.size(); ++b) {
    in.batches[b].first = b * BATCH_FILES;
    in.batches[b].count = std::min(BATCH_FILES, count - b * BATCH_FILES);
    in.batches[b].sizes.resize(in.batches[b].count);
  }
  std::vector<std::thread> workers;
  int threads = std::min<int>(jobs(), static_cast<int>(std::max<size_t>(in.batches.size(), 1)));
  for (int t = 0; t < threads; ++t) workers.emplace_back(read_files, std::ref(in));

  std::string temp = out_path + ".floor";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(temp);
  size_t directory_size = HEADER + ENTRY * count;
  std::vector<unsigned char> directory(directory_size, 0);
  put16(&directory[0], 0x17FE);
  put16(&directory[2], static_cast<unsigned>(count));
  if (lseek(fd, static_cast<off_t>(directory_size), SEEK_SET) < 0) fail(temp);
  int64_t written = static_cast<int64_t>(directory_size), behind = written;
  uint32_t offset = static_cast<uint32_t>(directory_size);
  uint32_t now = static_cast<uint32_t>(time(nullptr));
  for (size_t b = 0; b < in.batches.size(); ++b) {
    Batch& batch = in.batches[b];
    wait_ready(in, b);
    const unsigned char* data = batch.bytes;
    for (size_t k = 0; k < batch.count; ++k) {
      unsigned char* entry = &directory[HEADER + ENTRY * (batch.first + k)];
      std::string name = member_name(in.files[batch.first + k]);
      std::copy(name.begin(), name.end(), entry);  // the rest of the name field stays zero
      put16(entry + 14, batch.sizes[k] == 0 ? 0 : data[0]);
      put32(entry + 16, now);
      put32(entry + 20, offset);
      put32(entry + 24, batch.sizes[k]);
      offset += batch.sizes[k];
      data += batch.sizes[k];
    }
    size_t length = static_cast<size_t>(data - batch.bytes);
    write_all(fd, batch.bytes, length, temp);
    written += static_cast<int64_t>(length);
    if (written - behind >= WRITE_BEHIND_STEP) {
      sync_file_range(fd, behind, written - behind, SYNC_FILE_RANGE_WRITE);
      behind = written;
    }
    give_buffer(in.pool, batch.bytes, batch.capacity);
    in.written.fetch_add(1);
    if (in.workers_waiting.load() > 0) {
      std::lock_guard<std::mutex> hold(in.lock);
      in.window_moved.notify_all();
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (pwrite(fd, directory.data(), directory.size(), 0) != static_cast<ssize_t>(directory.size()))
    fail(temp);
  finish(fd, temp, out_path, true);
  return 0;
}

// ------------------------------------------------------------------------------------
// The library's directory, for t, r, d and x.

struct Library {
  std::string path;
  int fd = -1;
  unsigned count = 0;
  std::vector<unsigned char> directory;  // header and entries

  const unsigned char* entry(unsigned i) const { return &directory[HEADER + ENTRY * i]; }
  std::string name(unsigned i) const {
    const char* p = reinterpret_cast<const char*>(entry(i));
    return std::string(p, strnlen(p, 14));
  }
  uint32_t offset(unsigned i) const { return get32(entry(i) + 20); }
  uint32_t size(unsigned i) const { return get32(entry(i) + 24); }
  unsigned find(const std::string& wanted) const {
    for (unsigned i = 0; i < count; ++i)
      if (name(i) == wanted) return i;
    fprintf(stderr, "floor: no member %s\n", wanted.c_str());
    exit(1);
  }
};

Library open_library(const std::string& path) {
  Library lib;
  lib.path = path;
  lib.fd = open(path.c_str(), O_RDONLY);
  if (lib.fd < 0) fail(path);
  unsigned char header[HEADER];
  if (pread(lib.fd, header, HEADER, 0) != HEADER) fail(path);
  lib.count = header[2] | header[3] << 8;
  lib.directory.resize(HEADER + ENTRY * lib.count);
  ssize_t want = static_cast<ssize_t>(lib.directory.size());
  if (pread(lib.fd, lib.directory.data(), lib.directory.size(), 0) != want) fail(path);
  return lib;
}

// The size right-aligned in ten characters, as the listing has it; returns its length.
int put_size(int32_t size, char* out) {
  char digits[12];
  int count = 0;
  int64_t value = size < 0 ? -int64_t{size} : size;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (size < 0) digits[count++] = '-';
  int length = 0;
  for (int pad = count; pad < 10; ++pad) out[length++] = ' ';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

// t: one line a member, its size, time and name, as the listing has them.
int list(const std::string& path) {
  Library lib = open_library(path);
  std::vector<char> out(64 * 1024 + 80);
  size_t used = 0;
  uint32_t last_time = 0;
  char time_text[32] = "";
  size_t time_length = 0;
  for (unsigned i = 0; i < lib.count; ++i) {
    uint32_t stamp = get32(lib.entry(i) + 16);
    if (i == 0 || stamp != last_time) {
      time_t t = static_cast<int32_t>(stamp);
      struct tm broken;
      localtime_r(&t, &broken);
      time_length = strftime(time_text, sizeof time_text, "%a %b %d %H:%M:%S %Y", &broken);
      last_time = stamp;
    }
    char* line = &out[used];
    size_t n = static_cast<size_t>(put_size(static_cast<int32_t>(lib.size(i)), line));
    line[n++] = ' ';
    line[n++] = ' ';
    memcpy(line + n, time_text, time_length);
    n += time_length;
    line[n++] = ' ';
    line[n++] = ' ';
    const char* name = reinterpret_cast<const char*>(lib.entry(i));
    size_t name_length = strnlen(name, 14);
    memcpy(line + n, name, name_length);
    n += name_length;
    line[n++] = '\n';
    used += n;
    if (used >= 64 * 1024) {
      write_all(1, out.data(), used, "standard output");
      used = 0;
    }
  }
  write_all(1, out.data(), used, "standard output");
  return 0;
}

// r: the library with the member of the file's name replaced by the file's bytes.
int replace(const std::string& path, const std::string& file) {
  std::string member = read_whole(file);
  std::string old = read_whole(path);
  Library lib = open_library(path);
  unsigned index = lib.find(member_name(file));
  int64_t delta = static_cast<int64_t>(member.size()) - lib.size(index);
  std::vector<unsigned char> directory = lib.directory;
  put32(&directory[HEADER + ENTRY * index + 24], static_cast<uint32_t>(member.size()));
  for (unsigned i = 0; i < lib.count; ++i)
    if (lib.offset(i) > lib.offset(index))
      put32(&directory[HEADER + ENTRY * i + 20], static_cast<uint32_t>(lib.offset(i) + delta));
  size_t begin = lib.offset(index), end = begin + lib.size(index);
  size_t data_start = directory.size();
  struct iovec pieces[4] = {
      {directory.data(), directory.size()},
      {&old[data_start], begin - data_start},
      {&member[0], member.size()},
      {&old[end], old.size() - end},
  };
  std::string temp = path + ".floor";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(temp);
  ssize_t total = 0;
  for (const iovec& piece : pieces) total += static_cast<ssize_t>(piece.iov_len);
  if (writev(fd, pieces, 4) != total) fail(temp);
  close(lib.fd);
  finish(fd, temp, path, true);
  return 0;
}

// How d and x move their bytes: FLOOR_COPY=read (the default) reads and writes pieces
// of FLOOR_PIECE bytes (1 MiB unless set) through one buffer, as varc does;
// FLOOR_COPY=kernel copies in the kernel (copy_file_range); FLOOR_COPY=map writes from
// a mapping of the library. Which is fastest depends on the host, its file system and
// its moment: bench/compare runs the first two and takes the faster as the floor.
enum class CopyWay { READ, KERNEL, MAP };

CopyWay copy_way() {
  const char* way = getenv("FLOOR_COPY");
  if (way == nullptr || strcmp(way, "read") == 0) return CopyWay::READ;
  if (strcmp(way, "kernel") == 0) return CopyWay::KERNEL;
  if (strcmp(way, "map") == 0) return CopyWay::MAP;
  fprintf(stderr, "floor: FLOOR_COPY is read, kernel or map\n");
  exit(2);
}

size_t piece_size() {
  const char* text = getenv("FLOOR_PIECE");
  long value = text != nullptr ? atol(text) : 0;
  return value > 0 ? static_cast<size_t>(value) : 1024 * 1024;
}

// Copies `count` bytes of `from` at `offset` to the end of `to` (`written` bytes so
// far), the chosen way, starting the write-back of every WRITE_BEHIND_STEP bytes when
// `behind` (the new file is flushed at the end) and not otherwise.
struct Copier {
  CopyWay way = copy_way();
  std::vector<unsigned char> buffer;
  const unsigned char* map = nullptr;  // the whole library, for CopyWay::MAP
  int64_t behind_at = 0;

  void start_behind(int to, int64_t written, bool behind) {
    if (!behind || written - behind_at < WRITE_BEHIND_STEP) return;
    sync_file_range(to, behind_at, written - behind_at, SYNC_FILE_RANGE_WRITE);
    behind_at = written;
  }

  void copy(int from, int64_t offset, int to, int64_t& written, int64_t count, bool behind) {
    if (way == CopyWay::READ && buffer.empty()) buffer.resize(piece_size());
    if (way == CopyWay::MAP && map == nullptr) {
      struct stat status;
      if (fstat(from, &status) != 0) fail("fstat");
      void* mapped =
          mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_SHARED, from, 0);
      if (mapped == MAP_FAILED) fail("mmap");
      madvise(mapped, static_cast<size_t>(status.st_size), MADV_SEQUENTIAL);
      map = static_cast<const unsigned char*>(mapped);
    }
    while (count > 0) {
      size_t piece = static_cast<size_t>(std::min<int64_t>(count, WRITE_BEHIND_STEP));
      ssize_t n;
      if (way == CopyWay::KERNEL) {
        loff_t in = offset;
        n = copy_file_range(from, &in, to, nullptr, piece, 0);
        if (n <= 0) fail("copy_file_range");
      } else if (way == CopyWay::MAP) {
        write_all(to, map + offset, piece, "write");
        n = static_cast<ssize_t>(piece);
      } else {
        piece = std::min(piece, buffer.size());
        n = pread(from, buffer.data(), piece, offset);
        if (n <= 0) fail("pread");
        write_all(to, buffer.data(), static_cast<size_t>(n), "write");
      }
      offset += n;
      written += n;
      count -= n;
      start_behind(to, written, behind);
    }
  }
};

// d: the library without one member, its data copied in long pieces.
int delete_member(const std::string& path, const std::string& name) {
  Library lib = open_library(path);
  unsigned gone = lib.find(name);
  std::vector<unsigned char> directory(lib.directory.size() - ENTRY);
  memcpy(directory.data(), lib.directory.data(), HEADER);
  put16(&directory[2], lib.count - 1);
  uint32_t offset = static_cast<uint32_t>(directory.size());
  unsigned char* next = &directory[HEADER];
  for (unsigned i = 0; i < lib.count; ++i) {
    if (i == gone) continue;
    memcpy(next, lib.entry(i), ENTRY);
    put32(next + 20, offset);
    offset += lib.size(i);
    next += ENTRY;
  }
  std::string temp = path + ".floor";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(temp);
  write_all(fd, directory.data(), directory.size(), temp);
  int64_t written = static_cast<int64_t>(directory.size());
  // The data of the members before and after the deleted one, each a long range.
  Copier copier;
  copier.behind_at = written;
  int64_t start = static_cast<int64_t>(lib.directory.size());
  copier.copy(lib.fd, start, fd, written, lib.offset(gone) - start, true);
  int64_t after = lib.offset(gone) + lib.size(gone);
  struct stat status;
  if (fstat(lib.fd, &status) != 0) fail(path);
  copier.copy(lib.fd, after, fd, written, status.st_size - after, true);
  close(lib.fd);
  finish(fd, temp, path, false);
  return 0;
}

// x: the member's bytes into a file of its name, copied in long pieces.
int extract(const std::string& path, const std::string& name) {
  Library lib = open_library(path);
  unsigned index = lib.find(name);
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(name);
  int64_t written = 0;
  Copier copier;
  copier.copy(lib.fd, lib.offset(index), fd, written, lib.size(index), false);
  if (close(fd) != 0) fail(name);
  return 0;
}

int usage() {
  fputs("usage: floor u OUT FILE... | t LIB | r LIB FILE | d LIB NAME | x LIB NAME\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string mode = argv[1];
  if (mode == "u") return files_in(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  if (mode == "t" && argc == 3) return list(argv[2]);
  if (mode == "r" && argc == 4) return replace(argv[2], argv[3]);
  if (mode == "d" && argc == 4) return delete_member(argv[2], argv[3]);
  if (mode == "x" && argc == 4) return extract(argv[2], argv[3]);
  return usage();
}
