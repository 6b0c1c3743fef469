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
