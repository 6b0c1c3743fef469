// Library files for tests, put together byte by byte from a list of entries and data,
// independently of the tool's own encoder, so that damaged libraries can be written
// as easily as sound ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One directory entry as it is to stand in the file. `name` is cut or padded with
// NULs to its 14 bytes, so a name of 14 characters or more has no terminator.
struct EntryBytes {
  std::string name;
  uint16_t type;
  int32_t time;
  int32_t offset;
  int32_t size;
};

inline std::string le16(unsigned value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}

inline std::string le32(int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift & 0xFF);
  return bytes;
}

inline std::string entry_bytes(const EntryBytes& entry) {
  std::string name = entry.name.substr(0, 14);
  name.resize(14, '\0');
  return name + le16(entry.type) + le32(entry.time) + le32(entry.offset) + le32(entry.size);
}

// The header with `count` (whatever the entries that follow), the entries, then `data`.
inline std::string library_bytes(unsigned count, const std::vector<EntryBytes>& entries,
                                 const std::string& data = "") {
  std::string bytes = "\xFE\x17" + le16(count);
  for (const EntryBytes& entry : entries) bytes += entry_bytes(entry);
  return bytes + data;
}

// A member of a sound library.
struct StoredMember {
  std::string name;
  std::string data;
  int32_t time;
  uint16_t type;
};

// A sound library: the entries in the order given, the data back to back behind them.
inline std::string sound_library(const std::vector<StoredMember>& members) {
  std::vector<EntryBytes> entries;
  std::string data;
  int32_t offset = 4 + 28 * static_cast<int32_t>(members.size());
  for (const StoredMember& member : members) {
    int32_t size = static_cast<int32_t>(member.data.size());
    entries.push_back({member.name, member.type, member.time, offset, size});
    data += member.data;
    offset += size;
  }
  return library_bytes(static_cast<unsigned>(members.size()), entries, data);
}

inline uint32_t get16(const std::string& in, size_t at) {
  return static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8;
}

inline uint32_t get32(const std::string& in, size_t at) {
  return get16(in, at) | get16(in, at + 2) << 16;
}

// A library file taken apart: its entries and each entry's data. `ok` is false when
// the bytes are not a complete library (bad magic, short directory, data outside).
struct ParsedLibrary {
  bool ok = false;
  std::vector<EntryBytes> entries;
  std::vector<std::string> data;
};

inline ParsedLibrary parse_library(const std::string& bytes) {
  ParsedLibrary lib;
  if (bytes.size() < 4 || get16(bytes, 0) != 0x17FE) return lib;
  size_t count = get16(bytes, 2);
  if (bytes.size() < 4 + 28 * count) return lib;
  for (size_t i = 0; i < count; ++i) {
    size_t at = 4 + 28 * i;
    EntryBytes e;
    e.name = bytes.substr(at, 14);
    e.name.resize(e.name.find('\0') == std::string::npos ? 14 : e.name.find('\0'));
    e.type = static_cast<uint16_t>(get16(bytes, at + 14));
    e.time = static_cast<int32_t>(get32(bytes, at + 16));
    e.offset = static_cast<int32_t>(get32(bytes, at + 20));
    e.size = static_cast<int32_t>(get32(bytes, at + 24));
    if (e.offset < 0 || e.size < 0 || static_cast<size_t>(e.offset) + e.size > bytes.size())
      return lib;
    lib.entries.push_back(e);
    lib.data.push_back(bytes.substr(static_cast<size_t>(e.offset), static_cast<size_t>(e.size)));
  }
  lib.ok = true;
  return lib;
}

// True when a parsed library is in the form the writer always produces: entries in
// ascending byte order of their names, data back to back from right behind the
// directory, and nothing after the last member's data.
inline bool is_canonical(const ParsedLibrary& lib, size_t file_size) {
  if (!lib.ok) return false;
  size_t at = 4 + 28 * lib.entries.size();
  for (size_t i = 0; i < lib.entries.size(); ++i) {
    if (i > 0 && !(lib.entries[i - 1].name < lib.entries[i].name)) return false;
    if (static_cast<size_t>(lib.entries[i].offset) != at) return false;
    at += static_cast<size_t>(lib.entries[i].size);
  }
  return at == file_size;
}

// A compiled member of the plain token stream `plain` (end marker included) under the
// seed byte `key`, scrambled by the rule: complement, exclusive-or the key.
inline std::string compiled_member(const std::string& plain, unsigned char key = 0x41) {
  std::string member = {'\x7E', static_cast<char>(key)};
  for (char c : plain) member += static_cast<char>(~c ^ key);
  return member;
}

// The token stream of a compiled member, unscrambled under its own seed byte: equal
// for equal tokens, whatever path (and so seed) each was compiled from.
inline std::string plain_stream(const std::string& member) {
  std::string plain;
  for (size_t at = 2; at < member.size(); ++at) {
    plain += static_cast<char>(~static_cast<unsigned char>(member[at]) ^
                               static_cast<unsigned char>(member[1]));
  }
  return plain;
}
