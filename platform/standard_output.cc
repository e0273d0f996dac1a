/*
 * Flushes stdout and reads its error flag, so a write that failed earlier counts too.
 */
#include "platform/standard_output.h"

#include <cstdio>

bool standard_output_lost(const char* program_name) {
  static bool reported = false;
  const bool lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  if (lost && !reported) {
    reported = true;
    std::fprintf(stderr, "%s: can't write to standard output\n", program_name);
  }
  return lost;
}
