/*
 * Passes the program and its argument straight to spawn_and_wait.
 */
#include "filehelpers/programs.h"

#include "platform/process.h"

int run_and_wait(const std::string& program, const std::string& argument) {
  return spawn_and_wait(program, argument);
}
