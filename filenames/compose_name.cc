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

// The composed name as it grows, with its length, so that no step has to measure it,
// and whether it had to be cut to fit its 79 characters.
struct Composed {
  char* text;
  int used = 0;
  bool cut = false;
};

// Appends at most `n` characters of a part, never past the 79 characters of the
// result: this is where a long directory plus name and extension is cut.
void append_part(Composed& out, const PathPart& part, int n) {
  int take = part.length < n ? part.length : n;
  if (take > MAX_CHARS - out.used) {
    take = MAX_CHARS - out.used;
    out.cut = true;
  }
  memcpy(out.text + out.used, part.text, static_cast<size_t>(take));
  out.used += take;
  out.text[out.used] = '\0';
}

// Appends one character while the result has room for it (append_within).
void append_char(Composed& out, char c) {
  if (out.used >= MAX_CHARS) {
    out.cut = true;
    return;
  }
  out.text[out.used++] = c;
  out.text[out.used] = '\0';
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

}  // namespace

char* compose_name_into(char* out, unsigned flags, const char* path,
                        std::initializer_list<const char*> extra, bool* cut) {
  char work[NAME_BUFFER_SIZE];
  size_t length = strnlen(path, MAX_CHARS);
  memcpy(work, path, length);
  work[length] = '\0';
  Composed result{out};
  result.cut = path[length] != '\0';
  out[0] = '\0';
  ExtraCursor next{extra.begin(), extra.end()};

  const char* separator = find_last_of(work, SEPARATORS);
  const char* rest = separator != nullptr ? separator + 1 : work;
  PathPart own_dir;
  if (separator != nullptr) own_dir = part_of(work, static_cast<int>(rest - work));

  PathPart dir = choose_part(flags >> 4, own_dir, next);
  if (dir.present) {
    append_part(result, dir, MAX_CHARS);
    if (result.used > 0 && !is_separator(out[result.used - 1])) append_char(result, '\\');
  }

  PathPart own_name, own_ext;
  if (*rest != '\0') {
    const char* end = work + length;
    const char* dot = strrchr(rest, '.');
    if (dot != nullptr) {
      own_name = part_of(rest, static_cast<int>(dot - rest));
      own_ext = part_of(dot + 1, static_cast<int>(end - dot - 1));
    } else {
      own_name = part_of(rest, static_cast<int>(end - rest));
    }
  }

  PathPart name = choose_part(flags >> 6, own_name, next);
  if (name.present) append_part(result, name, 8);

  PathPart ext = choose_part(flags >> 2, own_ext, next);
  if (ext.present) {
    // With both directory and name dropped the extension stands alone, without '.'.
    if (((flags >> 4) & 0xF) != 5) append_char(result, '.');
    append_part(result, ext, 3);
  }
  // A text cut to fit names no file, whatever it happens to spell now.
  if (cut != nullptr && result.cut) *cut = true;
  return out;
}

const char* compose_name(unsigned flags, const char* path, std::initializer_list<const char*> extra,
                         bool* cut) {
  static char result[NAME_BUFFER_SIZE];
  return compose_name_into(result, flags, path, extra, cut);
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
  // Looked for from the end, and the few characters of the set in place, as every
  // member name and path goes through here: in a path the last separator is near.
  for (const char* c = s + strlen(s); c > s;) {
    --c;
    for (const char* in = set; *in != '\0'; ++in)
      if (*in == *c) return c;
  }
  return nullptr;
}

const char* last_char(const char* s) {
  size_t n = strlen(s);
  return n > 0 ? s + n - 1 : s;
}
