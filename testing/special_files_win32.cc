/*
 * Makes nothing and gives false, whatever the path.
 */
#include "testing/special_files.h"

bool make_fifo(const std::string&) {
  return false;
}
