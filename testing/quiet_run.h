// Runs of textpatch in the test's own process, for the tests that put the
// journal and the part files in memory: standard output goes to a file for
// the call, since a run prints a line for each of thousands of base file
// names, and what it printed is read back without those lines.
#ifndef TESTING_QUIET_RUN_H_
#define TESTING_QUIET_RUN_H_

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "testing/test_folder.h"

template <typename Call>
int quietly(const std::string& output, Call call) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, STDOUT_FILENO);
  close(file);
  const int exit_code = call();
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return exit_code;
}

// What a call printed, less the lines of base files that are not there or went well.
inline std::string printed(const std::string& output) {
  const std::string text = read_file_bytes(output);
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    if (line.find("Can't open base file") != 0 && line.find("\t Ok") == std::string::npos) {
      kept += line;
    }
    at = end;
  }
  return kept;
}

#endif  // TESTING_QUIET_RUN_H_
