/*
 * Makes the FIFO with mkfifo; an existing path gives false.
 */
#include "testing/special_files.h"

#include <sys/stat.h>

bool make_fifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}
