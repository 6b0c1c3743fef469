// Placeholder until the listing and extraction are built.
#include "archive/read_commands.h"

#include "driver/report.h"

void table_command(const char*, char**) { report("%s: the t command is not built yet\n", nullptr); }
void extract_command(const char*, char**) { report("%s: the x command is not built yet\n", nullptr); }
