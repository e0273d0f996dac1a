/*
 * Counts flushes and slot writes separately and ends the process once the requested kind reaches
 * its limit.
 */
#include "journal/test_stop.h"

#include <cstdlib>
#include <cstring>

void count_for_test_stop(bool is_flush) {
  static const char* const request = std::getenv("TEXTPATCH_TEST_STOP_AFTER");
  static long flushes = 0;
  static long writes = 0;
  if (request == nullptr) {
    return;
  }
  const bool asks_flushes = std::strncmp(request, "flushes ", 8) == 0;
  const bool asks_writes = std::strncmp(request, "writes ", 7) == 0;
  const long limit = std::strtol(request + (asks_flushes ? 8 : 7), nullptr, 10);
  long& count = is_flush ? flushes : writes;
  ++count;
  if ((is_flush ? asks_flushes : asks_writes) && count >= limit) {
    // _Exit runs no destructors or atexit handlers, so nothing gets tidied up on the way out.
    std::_Exit(TEST_STOP_EXIT_CODE);
  }
}
