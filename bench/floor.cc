// The floor of each workload of bench/compare: the least work that the hardware and
// the kernel allow for the same job, with none of the tool's rules, names, checks or
// formats beyond what the job's output needs. bench/compare runs it as one more
// contestant, so that varc's time can be read against what no program could beat by
// much.
//
//   floor u OUT FILE...    files in: threads that open, fstat, read and close each file,
//                          the main thread writing them in order behind a directory,
//                          with write-behind, then fsync, rename, directory fsync
//   floor t LIB            the listing: header and directory read, one line a member
//   floor r LIB FILE       one member replaced: the file and the library read, the new
//                          library written, fsync, rename, directory fsync
//   floor d LIB NAME       one member deleted: long in-kernel copies of the rest with
//                          write-behind, fsync, rename
//   floor x LIB NAME       one member extracted: the in-kernel copy of its bytes
//
// The threads of `u` are VARC_JOBS, or one for each processor online. Only host calls
// and the C++ library; nothing of the project is linked in.
#include <fcntl.h>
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

// Writes in long pieces, starting the write-back of every WRITE_BEHIND_STEP bytes.
struct Output {
  int fd;
  std::string path;
  std::vector<unsigned char> pending;
  int64_t written = 0;
  int64_t behind = 0;

  void put(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    pending.insert(pending.end(), p, p + count);
    if (pending.size() >= 1024 * 1024) flush();
  }
  void flush() {
    write_all(fd, pending.data(), pending.size(), path);
    written += static_cast<int64_t>(pending.size());
    pending.clear();
    if (written - behind >= WRITE_BEHIND_STEP) {
      sync_file_range(fd, behind, written - behind, SYNC_FILE_RANGE_WRITE);
      behind = written;
    }
  }
};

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
// u: the files read on threads, handed to the main thread in order.

struct Intake {
  std::vector<std::string> files;
  std::vector<std::string> data;
  std::vector<char> ready;  // written under `lock`
  std::atomic<size_t> next{0};
  size_t written = 0;  // the main thread's place, under `lock`
  std::mutex lock;
  std::condition_variable changed;
};

// A worker stays at most this many files ahead of the writer, as varc's intake does.
constexpr size_t WINDOW = 4096;

void read_files(Intake& in) {
  for (size_t i; (i = in.next++) < in.files.size();) {
    {
      std::unique_lock<std::mutex> hold(in.lock);
      in.changed.wait(hold, [&] { return i < in.written + WINDOW; });
    }
    std::string bytes = read_whole(in.files[i]);
    std::lock_guard<std::mutex> hold(in.lock);
    in.data[i] = std::move(bytes);
    in.ready[i] = 1;
    in.changed.notify_all();
  }
}

int jobs() {
  const char* text = getenv("VARC_JOBS");
  if (text != nullptr && atoi(text) > 0) return atoi(text);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

int files_in(const std::string& out_path, std::vector<std::string> files) {
  Intake in;
  in.files = std::move(files);
  size_t count = in.files.size();
  in.data.resize(count);
  in.ready.assign(count, 0);
  std::vector<std::thread> workers;
  int threads = std::min<int>(jobs(), static_cast<int>(std::max<size_t>(count, 1)));
  for (int t = 0; t < threads; ++t) workers.emplace_back(read_files, std::ref(in));

  std::string temp = out_path + ".floor";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(temp);
  size_t directory_size = HEADER + ENTRY * count;
  std::vector<unsigned char> directory(directory_size, 0);
  put16(&directory[0], 0x17FE);
  put16(&directory[2], static_cast<unsigned>(count));
  if (lseek(fd, static_cast<off_t>(directory_size), SEEK_SET) < 0) fail(temp);
  Output out{
      fd, temp, {}, static_cast<int64_t>(directory_size), static_cast<int64_t>(directory_size)};
  uint32_t offset = static_cast<uint32_t>(directory_size);
  uint32_t now = static_cast<uint32_t>(time(nullptr));
  for (size_t i = 0; i < count; ++i) {
    std::string bytes;
    {
      std::unique_lock<std::mutex> hold(in.lock);
      in.changed.wait(hold, [&] { return in.ready[i] != 0; });
      bytes = std::move(in.data[i]);
      in.written = i + 1;
      in.changed.notify_all();
    }
    unsigned char* entry = &directory[HEADER + ENTRY * i];
    std::string name = member_name(in.files[i]);
    std::copy(name.begin(), name.end(), entry);  // the rest of the name field stays zero
    put16(entry + 14, bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]));
    put32(entry + 16, now);
    put32(entry + 20, offset);
    put32(entry + 24, static_cast<uint32_t>(bytes.size()));
    offset += static_cast<uint32_t>(bytes.size());
    out.put(bytes.data(), bytes.size());
  }
  out.flush();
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

// Copies `count` bytes from `from` at `offset` to the end of `to`, in the kernel, in
// long pieces, starting the write-back of each.
void copy_range(int from, int64_t offset, int to, int64_t& written, int64_t count) {
  while (count > 0) {
    loff_t in = offset;
    size_t piece = static_cast<size_t>(std::min<int64_t>(count, WRITE_BEHIND_STEP));
    ssize_t n = copy_file_range(from, &in, to, nullptr, piece, 0);
    if (n <= 0) fail("copy_file_range");
    sync_file_range(to, written, n, SYNC_FILE_RANGE_WRITE);
    offset += n;
    written += n;
    count -= n;
  }
}

// d: the library without one member, its data copied in the kernel.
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
  int64_t start = static_cast<int64_t>(lib.directory.size());
  copy_range(lib.fd, start, fd, written, lib.offset(gone) - start);
  int64_t after = lib.offset(gone) + lib.size(gone);
  struct stat status;
  if (fstat(lib.fd, &status) != 0) fail(path);
  copy_range(lib.fd, after, fd, written, status.st_size - after);
  close(lib.fd);
  finish(fd, temp, path, false);
  return 0;
}

// x: the member's bytes into a file of its name, copied in the kernel.
int extract(const std::string& path, const std::string& name) {
  Library lib = open_library(path);
  unsigned index = lib.find(name);
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(name);
  loff_t in = lib.offset(index);
  for (int64_t left = lib.size(index); left > 0;) {
    ssize_t n = copy_file_range(lib.fd, &in, fd, nullptr, static_cast<size_t>(left), 0);
    if (n <= 0) fail("copy_file_range");
    left -= n;
  }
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
