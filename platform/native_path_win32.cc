/*
 * Hands names back unchanged, as Windows takes the backslash itself.
 */
#include "platform/native_path.h"

std::string native_path(const std::string& path) {
  return path;
}

bool file_names_ignore_case() {
  return true;
}
