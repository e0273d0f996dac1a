/*
 * Formats text by measuring it first, so that no fixed buffer cuts it short.
 */
#include "textpatch/messages.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

std::string message_line(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const int size = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (size <= 0) {
    return std::string();
  }
  // One byte more for vsnprintf's closing null, which resize drops.
  std::string line(static_cast<std::size_t>(size) + 1, '\0');
  // The measuring pass used up the arguments.
  va_start(arguments, format);
  std::vsnprintf(&line[0], line.size(), format, arguments);
  va_end(arguments);
  line.resize(static_cast<std::size_t>(size));
  return line;
}
