// Where varcdump's operands (LIBRARY, DIR, NEW) lie on the host. They are host paths,
// read as the shell and every host tool read them whatever VARC_DRIVES says, so that
// the path git or a script hands over names the file it means; only an operand that
// begins with a drive letter ("D:\SRC\APP") is a DOS path, taken through the drive
// mapping as varc takes it. Member names are no paths and never come here.
#pragma once

#include <string>

#include "platform/dos/dos_paths.h"

// True when `operand` begins with a drive letter and a colon: a DOS path on a drive.
bool names_drive(const std::string& operand);

// Sets `host` to the host path of the file `operand` names, each component found as
// varc finds files (`lookup`). False when a DOS path names no host file (a drive
// that no mapping gives a directory); a host path always names one.
bool operand_host_path(const std::string& operand, Lookup lookup, std::string& host);
