/*
 * Uses the 64-bit calls of the Windows C library, where long has 32 bits.
 */
#include "platform/stream_position.h"

#include <io.h>

std::int64_t stream_position64(std::FILE* stream) {
  const __int64 position = _ftelli64(stream);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

bool seek_stream64(std::FILE* stream, std::int64_t offset, int origin) {
  return _fseeki64(stream, offset, origin) == 0;
}

std::int64_t system_file_length(std::FILE* stream) {
  const int fd = _fileno(stream);
  if (fd < 0) {
    return -1;
  }
  const __int64 here = _lseeki64(fd, 0, SEEK_CUR);
  if (here < 0) {
    return -1;
  }
  const __int64 end = _lseeki64(fd, 0, SEEK_END);
  // Restoring comes first in the test, so it happens even if the end wasn't found; the stream
  // reads and writes from this same offset.
  if (_lseeki64(fd, here, SEEK_SET) < 0 || end < 0) {
    return -1;
  }
  return static_cast<std::int64_t>(end);
}
