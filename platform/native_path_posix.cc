/*
 * Turns each backslash into a slash, so r\0000001a.bse becomes r/0000001a.bse.
 */
#include "platform/native_path.h"

#include <algorithm>

std::string native_path(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

bool file_names_ignore_case() {
  return false;
}
