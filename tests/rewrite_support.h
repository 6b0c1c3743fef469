// What the end-to-end tests of `d` and `u` check after every run: the files left in a
// directory, the DOS form of the working directory that diagnostics show, listing
// lines, and the plain bytes of a compiled member.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// For runs that must not have root's power to write and read anything: drops the
// child to the unprivileged user before the program starts, when the tests run as
// root. Directories the run needs must then be open to everyone.
inline void drop_to_nobody(pid_t) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(98);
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

// The token stream of a compiled member in plain bytes: every byte after the two
// header bytes is the complement of the stored byte combined with the seed byte.
inline std::string plain_tokens(const std::string& member) {
  std::string plain;
  if (member.size() < 2) return plain;
  unsigned char key = static_cast<unsigned char>(member[1]);
  for (size_t i = 2; i < member.size(); ++i)
    plain += static_cast<char>(~static_cast<unsigned char>(member[i]) ^ key);
  return plain;
}
