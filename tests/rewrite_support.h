// What the end-to-end tests of `d` and `u` check after every run: the files left in a
// directory, the DOS form of the working directory that diagnostics show, listing
// lines, and the plain bytes of a compiled member.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// For runs that must not have root's power to write and read anything: drops the
// child to the unprivileged user before the program starts, when the tests run as
// root. Directories the run needs must then be open to everyone.
inline void drop_to_nobody(pid_t) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
}

// True when a lock on the file `name` can be had right now, by a descriptor of its own.
inline bool lock_free(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY);
  bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) close(fd);
  return free;
}

// The work files and copy files in `directory` that a run must not leave behind.
inline std::vector<std::string> stray_files(const std::string& directory = ".") {
  std::vector<std::string> found;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return found;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    bool work = name.rfind("ltmp", 0) == 0 && name.size() > 4 &&
                name.compare(name.size() - 4, 4, ".$$$") == 0;
    if (work || name.rfind("fcpy", 0) == 0) found.push_back(name);
  }
  closedir(dir);
  return found;
}

// Writes a file whose first byte marks a stored binary form and whose rest is a hole,
// so that a large member costs no disk space to make. False when it cannot be made.
inline bool write_sparse(const char* name, off_t size) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool made = write(fd, "\x14", 1) == 1 && ftruncate(fd, size) == 0;
  return close(fd) == 0 && made;
}

// The size of a file, or -1 when there is none.
inline off_t size_of(const std::string& name) {
  struct stat status;
  return stat(name.c_str(), &status) == 0 ? status.st_size : -1;
}

inline bool same_file_system(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev;
}

// A scratch directory on the machine's memory file system, for libraries that lie on
// another file system than the working directory. `usable` is false when there is no
// such directory or it is on the working directory's file system.
class OtherFileSystemDirectory {
 public:
  OtherFileSystemDirectory() {
    char pattern[] = "/dev/shm/varc-lib-XXXXXX";
    if (mkdtemp(pattern) != nullptr) path_ = pattern;
    usable_ = !path_.empty() && !same_file_system(path_.c_str(), ".");
  }
  ~OtherFileSystemDirectory() {
    if (path_.empty()) return;
    std::string command = "rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) abort();
  }
  OtherFileSystemDirectory(const OtherFileSystemDirectory&) = delete;
  OtherFileSystemDirectory& operator=(const OtherFileSystemDirectory&) = delete;

  bool usable() const { return usable_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool usable_ = false;
};

// The working directory as the tool's absolute paths show it: drive C, backslashes,
// upper case.
inline std::string dos_cwd() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "?";
  std::string dos = "C:";
  for (const char* p = buffer; *p; ++p) {
    char c = *p == '/' ? '\\' : *p;
    dos += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return dos;
}

// One listing line: the size right-aligned in 10, two blanks, the time text, two
// blanks, the name.
inline std::string listing_line(long size, const std::string& time_text, const std::string& name) {
  char line[128];
  snprintf(line, sizeof line, "%10ld  %s  %s\n", size, time_text.c_str(), name.c_str());
  return line;
}
