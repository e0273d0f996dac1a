// Starting another program.
#ifndef FILEHELPERS_PROGRAMS_H_
#define FILEHELPERS_PROGRAMS_H_

#include <string>

// Runs program, found along the search path, with one argument, passed as it
// is and never through a shell. Gives its exit code, or -1 when it can't be started.
int run_and_wait(const std::string& program, const std::string& argument);

#endif  // FILEHELPERS_PROGRAMS_H_
