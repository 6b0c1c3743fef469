// The two readings of an operand: a host path, or a DOS path on a drive.
#include "dump/library/operand_path.h"

#include "common/chars.h"

bool names_drive(const std::string& operand) {
  return operand.size() >= 2 && char_is_letter(char_of(operand[0])) && operand[1] == ':';
}

bool operand_host_path(const std::string& operand, Lookup lookup, std::string& host) {
  if (names_drive(operand)) return resolve_dos_path(operand.c_str(), host, nullptr, lookup);
  resolve_shell_path(operand.c_str(), host, lookup);
  return true;
}
