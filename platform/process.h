// Starting other programs.
#ifndef PLATFORM_PROCESS_H_
#define PLATFORM_PROCESS_H_

#include <string>

// Starts program, found along the search path, with the argument list made of
// the program name and argument, never through a shell, and waits for it.
// Gives its exit code, or -1 when it can't be started or did not exit.
int spawn_and_wait(const std::string& program, const std::string& argument);

#endif  // PLATFORM_PROCESS_H_
