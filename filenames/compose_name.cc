// File-name composition and its string routines.
#include "filenames/compose_name.h"

#include <cstring>

namespace {

constexpr int MAX_CHARS = NAME_BUFFER_SIZE - 1;
constexpr const char* SEPARATORS = "/\\:";

// One part of a path: where it starts, how long it is, and whether the path has it at
// all (an extension after a final '.' is present but empty).
struct PathPart {
  const char* text = "";
  int length = 0;
  bool present = false;
};

PathPart part_of(const char* text, int length) { return PathPart{text, length, true}; }

// The extra arguments in the order the fields consume them. A caller that passes
// too few gets empty texts rather than a read past its list.
struct ExtraCursor {
  const char* const* next;
  const char* const* end;
  const char* take() {
    const char* arg = next != end ? *next++ : nullptr;
    return arg != nullptr ? arg : "";
  }
};

// The part that a field's code yields.
PathPart choose_part(unsigned code, const PathPart& own, ExtraCursor& extra) {
  switch (code & 3) {
    case PART_KEEP:
      return own;
    case PART_DROP:
      return PathPart{};
    case PART_TAKE: {
      const char* arg = extra.take();
      return *arg != '\0' ? part_of(arg, static_cast<int>(strlen(arg))) : PathPart{};
    }
    default: {
      const char* arg = extra.take();  // consumed even when the path's own part is used
      if (own.present) return own;
      return *arg != '\0' ? part_of(arg, static_cast<int>(strlen(arg))) : PathPart{};
    }
  }
}

// Appends at most `n` characters of a part, never past the 79 characters of the
// result: this is where a long directory plus name and extension is cut.
void append_part(char* out, const PathPart& part, int n) {
  int used = static_cast<int>(strlen(out));
  int take = part.length < n ? part.length : n;
  if (take > MAX_CHARS - used) take = MAX_CHARS - used;
  memcpy(out + used, part.text, take);
  out[used + take] = '\0';
}

}  // namespace

char* compose_name_into(char* out, unsigned flags, const char* path,
                        std::initializer_list<const char*> extra) {
  char work[NAME_BUFFER_SIZE];
  copy_max(work, path, MAX_CHARS);
  out[0] = '\0';
  ExtraCursor next{extra.begin(), extra.end()};

  const char* separator = find_last_of(work, SEPARATORS);
  const char* rest = separator != nullptr ? separator + 1 : work;
  PathPart own_dir;
  if (separator != nullptr) own_dir = part_of(work, static_cast<int>(rest - work));

  PathPart dir = choose_part(flags >> 4, own_dir, next);
  if (dir.present) {
    append_part(out, dir, MAX_CHARS);
    if (out[0] != '\0' && strchr(SEPARATORS, *last_char(out)) == nullptr)
      append_within(out, "\\", MAX_CHARS);
  }

  PathPart own_name, own_ext;
  if (*rest != '\0') {
    const char* dot = strrchr(rest, '.');
    if (dot != nullptr) {
      own_name = part_of(rest, static_cast<int>(dot - rest));
      own_ext = part_of(dot + 1, static_cast<int>(strlen(dot + 1)));
    } else {
      own_name = part_of(rest, static_cast<int>(strlen(rest)));
    }
  }

  PathPart name = choose_part(flags >> 6, own_name, next);
  if (name.present) append_part(out, name, 8);

  PathPart ext = choose_part(flags >> 2, own_ext, next);
  if (ext.present) {
    // With both directory and name dropped the extension stands alone, without '.'.
    if (((flags >> 4) & 0xF) != 5) append_within(out, ".", MAX_CHARS);
    append_part(out, ext, 3);
  }
  return out;
}

const char* compose_name(unsigned flags, const char* path,
                         std::initializer_list<const char*> extra) {
  static char result[NAME_BUFFER_SIZE];
  return compose_name_into(result, flags, path, extra);
}

char* copy_max(char* dst, const char* src, int n) {
  int i = 0;
  for (; i < n && src[i] != '\0'; ++i) dst[i] = src[i];
  dst[i] = '\0';
  return dst;
}

char* append_max(char* dst, const char* src, int n) {
  copy_max(dst + strlen(dst), src, n);
  return dst;
}

char* append_within(char* dst, const char* src, int limit) {
  int used = static_cast<int>(strlen(dst));
  if (used < limit) copy_max(dst + used, src, limit - used);
  return dst;
}

const char* find_last_of(const char* s, const char* set) {
  // The set is a few characters: looked through in place, without a call per
  // character of s, as every member name and path goes through here.
  const char* found = nullptr;
  for (; *s != '\0'; ++s) {
    for (const char* c = set; *c != '\0'; ++c) {
      if (*c == *s) {
        found = s;
        break;
      }
    }
  }
  return found;
}

const char* last_char(const char* s) {
  size_t n = strlen(s);
  return n > 0 ? s + n - 1 : s;
}
