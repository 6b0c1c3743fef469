// The lock that keeps two runs that change the same library from losing each other's
// work: each takes it before it loads the library's directory and keeps it until the
// new library has taken the old one's place, so a second run waits and then works on
// the new library.
#pragma once

// An exclusive advisory lock on one library, released when the object goes (or the
// process ends, however it ends).
class LibraryLock {
 public:
  LibraryLock() = default;
  ~LibraryLock() { release(); }
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

  // Takes the lock for the library at `dos_path`, waiting while another run holds
  // it. A library that exists is locked itself, and the lock is taken again when a
  // replacement swapped the file meanwhile; one that does not exist yet is locked
  // through its directory, so that two runs creating it take turns. Returns false
  // when the host cannot lock (the run then goes on without the lock, and opening
  // the library reports whatever is wrong with it).
  bool acquire(const char* dos_path);

  // Gives the lock up.
  void release();

 private:
  int fd_ = -1;
};
