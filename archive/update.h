// Member intake and the `u` command: each file argument is expanded into the files it
// matches, each file is classified by its first byte and measured, and the member it
// will become enters the member tree; then the rewrite cycle writes the new library.
#pragma once

#include "archive/run.h"

// The `u` command. `names` holds file names or DOS patterns (* and ?), with or
// without drive and directory, and ends with a null entry.
void update_command(Run& run, const char* library_path, char** names);

// Takes in every file that the arguments match, argument by argument, each in the
// directory's own order: as many files at once as VARC_JOBS says (a value that is not
// a number from 1 to 256 is reported), else as there are processors the process may
// run on, and the members entered in that order all the same.
void take_in_arguments(Run& run, char** names);

// Takes in every file that one argument matches, in the directory's own order.
void expand_argument(Run& run, const char* argument);

// Takes in one file, given by its absolute path: classifies it, measures the member it
// will become and enters it with add_member. `names_no_file` when the path had to be
// cut to fit (or is a host path that no drive holds): the file is not looked for and
// cannot be opened.
void take_in_file(Run& run, const char* path, bool names_no_file = false);
