// The file system in memory: a tree of nodes, a table of open descriptors, and the
// POSIX calls of the host table over them, each failing with the errno the host
// would give. One lock covers every call, as the intake's workers read files while
// the main thread looks up and opens others.
#include "tests/support/memory_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/host/host_calls.h"

namespace memory_fs {
namespace {

// Owned by its directory's entries, and also by open descriptors and the working directory. A file
// unlinked or replaced while open therefore keeps its bytes until the last descriptor on it
// closes, as on a POSIX host.
struct Node {
  bool directory = false;
  mode_t mode = 0644;
  ino_t inode = 0;
  std::string data;  // a file's bytes
  // A directory's entries in the order they were made, and its parent.
  std::vector<std::pair<std::string, std::shared_ptr<Node>>> entries;
  // Null for the root. It is a plain pointer because a shared one would form a cycle with
  // `entries`, and no node would ever be freed.
  Node* parent = nullptr;
};

// One per open call, not per descriptor: fs_dup lets two descriptors share it and so share the
// position, while two opens of one file each have their own.
struct OpenFile {
  std::shared_ptr<Node> node;
  off_t position = 0;
  bool readable = false;
  bool writable = false;
};

struct State {
  std::shared_ptr<Node> root;
  std::shared_ptr<Node> cwd;
  std::map<int, std::shared_ptr<OpenFile>> open_files;
  int next_fd = 1000;  // far from the descriptors of the real process
  ino_t next_inode = 1;
};

State state;

// Held by every call of the table; recursive, as some calls make others.
std::recursive_mutex state_lock;
using Hold = std::lock_guard<std::recursive_mutex>;

// Links the node upwards only; the caller must add it to the parent's entries, or no path finds
// it.
std::shared_ptr<Node> new_node(bool directory, Node* parent) {
  auto node = std::make_shared<Node>();
  node->directory = directory;
  node->mode = directory ? 0755 : 0644;
  node->inode = state.next_inode++;
  node->parent = parent;
  return node;
}

// Turns a parent pointer back into an owning one by searching the entries that hold the node. Null
// when the node is no longer among them, which find_place reports as ENOENT.
std::shared_ptr<Node> shared_of(Node* node) {
  if (node == nullptr || node == state.root.get()) return state.root;
  for (const auto& entry : node->parent->entries)
    if (entry.second.get() == node) return entry.second;
  return nullptr;
}

// Where a path leads: the directory it ends in, its last component (empty for "/",
// "." or ".."), and the node of that component when there is one. False, errno set,
// when a directory on the way is missing.
struct Place {
  std::shared_ptr<Node> dir;
  std::string name;
  std::shared_ptr<Node> node;
};

// `name` points into a longer path and has no end of its own, so the length is compared first: in
// "ab/c" the component "ab" matches an entry of size 2 but not "abc".
std::shared_ptr<Node> entry_of(const Node& dir, const char* name, size_t length) {
  for (const auto& entry : dir.entries)
    if (entry.first.size() == length && entry.first.compare(0, length, name, length) == 0)
      return entry.second;
  return nullptr;
}

bool is_step(const char* part, size_t length, const char* step) {
  return length == strlen(step) && strncmp(part, step, length) == 0;
}

// Walks the components in place, without copying them: this runs for every call.
bool find_place(const char* path, Place& place) {
  std::shared_ptr<Node> dir = path[0] == '/' ? state.root : state.cwd;
  place.name.clear();
  place.node = dir;
  const char* p = path;
  for (;;) {
    while (*p == '/') ++p;
    if (*p == '\0') break;
    const char* end = p;
    while (*end != '\0' && *end != '/') ++end;
    size_t length = static_cast<size_t>(end - p);
    const char* rest = end;
    while (*rest == '/') ++rest;
    // Slashes after the component are already skipped, so "a/b/" ends in `b` just as "a/b" does.
    bool last = *rest == '\0';
    bool dot = is_step(p, length, "."), dot_dot = is_step(p, length, "..");
    // ".." in the root stays in the root, which has no parent.
    std::shared_ptr<Node> next = dot       ? dir
                                 : dot_dot ? (dir->parent != nullptr ? shared_of(dir->parent) : dir)
                                           : entry_of(*dir, p, length);
    // A missing last component is no error here, since open and rename need the place for a new
    // name: for "/w/new.dat" the result is the directory `w`, the name "new.dat" and a null node.
    if (last && !dot && !dot_dot) {
      place.dir = dir;
      place.name.assign(p, length);
      place.node = next;
      return true;
    }
    // Only components with more path behind them, or "." and "..", come here, so each must be a
    // directory to go on from.
    if (next == nullptr || !next->directory) {
      errno = next == nullptr ? ENOENT : ENOTDIR;
      return false;
    }
    dir = next;
    place.node = dir;
    p = end;
  }
  // Reached when the path has no last name, as with "/" or "a/..". The name stays empty, by which
  // rename, unlink and make_directory know to refuse it.
  place.dir = dir;
  return true;
}

std::shared_ptr<Node> node_at(const char* path) {
  Place place;
  if (!find_place(path, place)) return nullptr;
  // find_place succeeds when just the last component is missing, so the errno for that case has to
  // be set here.
  if (place.node == nullptr) errno = ENOENT;
  return place.node;
}

// The pointer is good only while the caller holds the lock and the descriptor stays open, as
// fs_close may free the object.
OpenFile* open_file(int fd) {
  auto found = state.open_files.find(fd);
  if (found != state.open_files.end()) return found->second.get();
  errno = EBADF;
  return nullptr;
}

int add_descriptor(std::shared_ptr<OpenFile> file) {
  // Numbers are never used twice, not even after reset, so a descriptor kept from an earlier test
  // fails with EBADF instead of reaching another file.
  int fd = state.next_fd++;
  state.open_files.emplace(fd, std::move(file));
  return fd;
}

int fs_open(const char* path, int flags, unsigned mode) {
  Hold hold(state_lock);
  Place place;
  if (!find_place(path, place)) return -1;
  int access = flags & O_ACCMODE;
  std::shared_ptr<Node> node = place.node;
  // Must come before the creation below, after which a new file could not be told from one that
  // was there.
  if (node != nullptr && (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    errno = EEXIST;
    return -1;
  }
  if (node == nullptr) {
    if ((flags & O_CREAT) == 0 || place.name.empty()) {
      errno = ENOENT;
      return -1;
    }
    node = new_node(false, place.dir.get());
    // Acts as a fixed umask of 022: 0666 becomes 0644. The mode is kept for the status calls; no
    // call here refuses access because of it.
    node->mode = static_cast<mode_t>(mode & 0777 & ~0022);
    place.dir->entries.emplace_back(place.name, node);
  }
  if ((flags & O_DIRECTORY) != 0 && !node->directory) {
    errno = ENOTDIR;
    return -1;
  }
  if (node->directory && access != O_RDONLY) {
    errno = EISDIR;
    return -1;
  }
  // The bytes belong to the node, so other descriptors on the file see it emptied too, while their
  // positions stay where they were.
  if ((flags & O_TRUNC) != 0 && access != O_RDONLY) node->data.clear();
  auto file = std::make_shared<OpenFile>();
  file->node = node;
  file->readable = access != O_WRONLY;
  file->writable = access != O_RDONLY;
  return add_descriptor(file);
}

ssize_t fs_read(int fd, void* data, size_t count) {
  Hold hold(state_lock);
  OpenFile* file = open_file(fd);
  if (file == nullptr) return -1;
  if (!file->readable || file->node->directory) {
    errno = file->node->directory ? EISDIR : EBADF;
    return -1;
  }
  const std::string& bytes = file->node->data;
  // A seek may have gone past the end; returning here also keeps the subtraction below from
  // wrapping round. With 10 bytes, position 8 and count 4, the read gives 2.
  if (file->position >= static_cast<off_t>(bytes.size())) return 0;
  size_t n = std::min(count, bytes.size() - static_cast<size_t>(file->position));
  memcpy(data, bytes.data() + file->position, n);
  file->position += static_cast<off_t>(n);
  return static_cast<ssize_t>(n);
}

// Borrows the descriptor's position for one fs_read and puts it back, even after a failure. The
// lock is held throughout, so no other thread sees the moved position; fs_read takes it again,
// which is why it must be recursive.
ssize_t fs_pread(int fd, void* data, size_t count, off_t offset) {
  Hold hold(state_lock);
  OpenFile* file = open_file(fd);
  if (file == nullptr) return -1;
  off_t kept = file->position;
  file->position = offset;
  ssize_t n = fs_read(fd, data, count);
  file->position = kept;
  return n;
}

ssize_t fs_write(int fd, const void* data, size_t count) {
  Hold hold(state_lock);
  OpenFile* file = open_file(fd);
  if (file == nullptr) return -1;
  if (!file->writable) {
    errno = EBADF;
    return -1;
  }
  std::string& bytes = file->node->data;
  size_t at = static_cast<size_t>(file->position);
  // A write past the end fills the gap with zeros, as a hole reads on the host: 3 bytes, position
  // 5 and count 2 give 7 bytes, with numbers 3 and 4 zero.
  if (bytes.size() < at + count) bytes.resize(at + count, '\0');
  memcpy(&bytes[at], data, count);
  file->position += static_cast<off_t>(count);
  return static_cast<ssize_t>(count);
}

off_t fs_lseek(int fd, off_t offset, int whence) {
  Hold hold(state_lock);
  OpenFile* file = open_file(fd);
  if (file == nullptr) return -1;
  // The position may lie beyond the end; the file itself grows only when something is written
  // there.
  off_t base = whence == SEEK_SET   ? 0
               : whence == SEEK_CUR ? file->position
                                    : static_cast<off_t>(file->node->data.size());
  if (base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  file->position = base + offset;
  return file->position;
}

// Every node reports device 1, so the whole tree looks like one file system, and the inode alone
// tells files apart. It stays with the node through a rename. The times are all zero.
void fill_status(const Node& node, struct stat* status) {
  memset(status, 0, sizeof *status);
  status->st_dev = 1;
  status->st_ino = node.inode;
  status->st_mode = (node.directory ? S_IFDIR : S_IFREG) | node.mode;
  status->st_nlink = 1;
  status->st_size = node.directory ? 4096 : static_cast<off_t>(node.data.size());
}

int fs_fstat(int fd, struct stat* status) {
  Hold hold(state_lock);
  OpenFile* file = open_file(fd);
  if (file == nullptr) return -1;
  fill_status(*file->node, status);
  return 0;
}

int fs_stat(const char* path, struct stat* status) {
  Hold hold(state_lock);
  std::shared_ptr<Node> node = node_at(path);
  if (node == nullptr) return -1;
  fill_status(*node, status);
  return 0;
}

ssize_t fs_readlink(const char* path, char*, size_t) {
  Hold hold(state_lock);
  // EINVAL is the host's answer for a path that is not a link; for a missing path the errno of
  // node_at stands.
  if (node_at(path) != nullptr) errno = EINVAL;  // there are no links here
  return -1;
}

// The wanted rights are not looked at: whatever exists is accessible.
int fs_access(const char* path, int) {
  Hold hold(state_lock);
  return node_at(path) != nullptr ? 0 : -1;
}

int fs_fchmod(int fd, mode_t mode) {
  Hold hold(state_lock);
  OpenFile* file = open_file(fd);
  if (file == nullptr) return -1;
  // The type bits are left out, as fill_status derives them from `directory`.
  file->node->mode = mode & 07777;
  return 0;
}

int fs_fsync(int fd) {
  Hold hold(state_lock);
  return open_file(fd) != nullptr ? 0 : -1;
}

int fs_close(int fd) {
  Hold hold(state_lock);
  // Drops this descriptor only; a duplicate keeps the shared OpenFile alive.
  if (state.open_files.erase(fd) == 1) return 0;
  errno = EBADF;
  return -1;
}

void remove_entry(Node& dir, const std::string& name) {
  for (auto entry = dir.entries.begin(); entry != dir.entries.end(); ++entry) {
    if (entry->first == name) {
      // Erasing makes the iterator invalid, so the loop must end here; a name occurs once in a
      // directory.
      dir.entries.erase(entry);
      return;
    }
  }
}

// A rename, the lock held; with `replace` false an existing `to` is refused (EEXIST).
int rename_held(const char* from, const char* to, bool replace) {
  Place source, target;
  // Both paths are resolved before anything changes, so a failed rename leaves the tree as it was.
  if (!find_place(from, source) || !find_place(to, target)) return -1;
  if (source.node == nullptr || source.name.empty() || target.name.empty()) {
    errno = source.node == nullptr ? ENOENT : EBUSY;
    return -1;
  }
  // Tested before the same-node case, so renaming a file to its own name without replacing gives
  // EEXIST, not success.
  if (target.node != nullptr && !replace) {
    errno = EEXIST;
    return -1;
  }
  if (target.node == source.node) return 0;
  if (target.node != nullptr && target.node->directory != source.node->directory) {
    errno = target.node->directory ? EISDIR : ENOTDIR;
    return -1;
  }
  std::shared_ptr<Node> moved = source.node;
  remove_entry(*source.dir, source.name);
  // ".." and path_of climb by this pointer, so it must follow the move.
  moved->parent = target.dir.get();
  for (auto& entry : target.dir->entries) {
    if (entry.first == target.name) {
      // The new node takes over the target's slot, so the order of names does not change: renaming
      // the second of "app", "tmp" over the first leaves "app" alone in its old place. The
      // replaced node lives on only through its open descriptors.
      entry.second = moved;
      return 0;
    }
  }
  target.dir->entries.emplace_back(target.name, moved);
  return 0;
}

int fs_unlink(const char* path) {
  Hold hold(state_lock);
  Place place;
  if (!find_place(path, place)) return -1;
  if (place.node == nullptr || place.name.empty()) {
    errno = place.node == nullptr ? ENOENT : EISDIR;
    return -1;
  }
  if (place.node->directory) {
    errno = EISDIR;
    return -1;
  }
  remove_entry(*place.dir, place.name);
  return 0;
}

int fs_flock(int fd, int) {
  Hold hold(state_lock);
  // Locks are not modelled: any operation on an open descriptor succeeds at once, even if another
  // descriptor has asked for the same file.
  return open_file(fd) != nullptr ? 0 : -1;
}

int fs_dup(int fd) {
  Hold hold(state_lock);
  auto found = state.open_files.find(fd);
  if (found == state.open_files.end()) {
    errno = EBADF;
    return -1;
  }
  return add_descriptor(found->second);
}

int fs_list(const char* path, std::vector<std::string>& names) {
  Hold hold(state_lock);
  std::shared_ptr<Node> node = node_at(path);
  if (node == nullptr) return -1;
  if (!node->directory) {
    errno = ENOTDIR;
    return -1;
  }
  // Added by hand because `entries` does not hold them. Names are appended to what the caller's
  // vector already has.
  names.emplace_back(".");
  names.emplace_back("..");
  for (const auto& entry : node->entries) names.push_back(entry.first);
  return 0;
}

// The absolute path of the directory `dir`: the names of its entries in their
// parents, from the root down.
std::string path_of(const Node* dir) {
  std::string path;
  for (; dir != nullptr && dir->parent != nullptr; dir = dir->parent) {
    for (const auto& entry : dir->parent->entries) {
      if (entry.second.get() == dir) {
        // Climbing yields the last name first, so each goes in front: "/b", then "/a/b".
        path.insert(0, "/" + entry.first);
        break;
      }
    }
  }
  return path.empty() ? "/" : path;
}

char* fs_getcwd(char* buffer, size_t size) {
  Hold hold(state_lock);
  std::string path = path_of(state.cwd.get());
  // The terminating null needs room too: "/ab" fits a buffer of 4 but not of 3.
  if (size <= path.size()) {
    errno = ERANGE;
    return nullptr;
  }
  memcpy(buffer, path.c_str(), path.size() + 1);
  return buffer;
}

// Nothing to write out: the file system in memory is always stable.
int fs_start_writeback(int fd, off_t, off_t) {
  Hold hold(state_lock);
  return open_file(fd) != nullptr ? 0 : -1;
}

int fs_rename(const char* from, const char* to) {
  Hold hold(state_lock);
  return rename_held(from, to, true);
}

int fs_rename_no_replace(const char* from, const char* to) {
  Hold hold(state_lock);
  return rename_held(from, to, false);
}

// The pieces one after the other, as the host's writev: a short write ends it.
ssize_t fs_writev(int fd, const struct iovec* pieces, int count) {
  ssize_t total = 0;
  for (int i = 0; i < count; ++i) {
    ssize_t n = fs_write(fd, pieces[i].iov_base, pieces[i].iov_len);
    // Bytes already written count for more than the failure: the caller gets their number, and the
    // error only when nothing was written.
    if (n < 0) return total > 0 ? total : -1;
    total += n;
    if (static_cast<size_t>(n) < pieces[i].iov_len) break;
  }
  return total;
}

// In the order of FileSystem's fields.
constexpr FileSystem MEMORY = {
    fs_open,
    fs_read,
    fs_pread,
    fs_write,
    fs_lseek,
    fs_fstat,
    fs_stat,
    fs_stat,
    fs_readlink,
    fs_access,
    fs_fchmod,
    fs_fsync,
    fs_close,
    fs_rename,
    fs_unlink,
    fs_flock,
    fs_dup,
    fs_list,
    fs_getcwd,
    fs_start_writeback,
    fs_rename_no_replace,
    fs_writev,
};

}  // namespace

// Builds the tree that every other call relies on; before the first reset there is no root to walk
// from. Inode numbers start again, so the root is 1 and the two directories are 2 and 3 in each
// test.
void reset() {
  Hold hold(state_lock);
  state.open_files.clear();
  state.next_inode = 1;
  state.root = new_node(true, nullptr);
  for (const char* path : {WORKING_DIRECTORY, OTHER_DIRECTORY}) {
    // Skips the leading slash, as entries hold bare names; both constants must therefore name
    // directories directly under the root.
    state.root->entries.emplace_back(path + 1, new_node(true, state.root.get()));
  }
  // The first entry made above, WORKING_DIRECTORY.
  state.cwd = state.root->entries.front().second;
}

void install() {
  // The tree must exist before the table is put to use, since its calls do not check for a root.
  reset();
  use_file_system(&MEMORY);
}

void uninstall() {
  // The table is taken out of use before the tree is thrown away.
  use_file_system(nullptr);
  reset();
}

// Makes one level only: "/a/b" needs "/a" to exist. False as well when the name is already taken,
// by a file or a directory.
bool make_directory(const std::string& path) {
  Hold hold(state_lock);
  Place place;
  if (!find_place(path.c_str(), place) || place.node != nullptr || place.name.empty()) {
    return false;
  }
  place.dir->entries.emplace_back(place.name, new_node(true, place.dir.get()));
  return true;
}

bool change_directory(const std::string& path) {
  Hold hold(state_lock);
  std::shared_ptr<Node> node = node_at(path.c_str());
  if (node == nullptr || !node->directory) return false;
  state.cwd = node;
  return true;
}

// Replaces the bytes of an existing file but keeps its node, and so its inode and mode. The
// directory must exist. The write's result needs no check: the descriptor was just opened for
// writing.
bool write_file(const std::string& path, const void* bytes, size_t size) {
  int fd = fs_open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  fs_write(fd, bytes, size);
  fs_close(fd);
  return true;
}

// A path that is missing or names a directory is passed over silently.
void remove(const std::string& path) { fs_unlink(path.c_str()); }

std::string read_file(const std::string& path) {
  Hold hold(state_lock);
  std::shared_ptr<Node> node = node_at(path.c_str());
  // Directories give this text too, so a test can compare the result directly without a separate
  // check for existence.
  if (node == nullptr || node->directory) return "<missing>";
  return node->data;
}

// In the order the entries were made, without the "." and ".." that fs_list adds; empty for a
// missing path or a file.
std::vector<std::string> names_in(const std::string& path) {
  Hold hold(state_lock);
  std::vector<std::string> names;
  std::shared_ptr<Node> node = node_at(path.c_str());
  if (node != nullptr && node->directory)
    for (const auto& entry : node->entries) names.push_back(entry.first);
  return names;
}

}  // namespace memory_fs
