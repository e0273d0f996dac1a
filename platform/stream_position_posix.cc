/*
 * Gives stream positions through ftello and fseeko, and finds a length by seeking the descriptor.
 */
#include "platform/stream_position.h"

#include <sys/types.h>
#include <unistd.h>

std::int64_t stream_position64(std::FILE* stream) {
  const off_t position = ftello(stream);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

bool seek_stream64(std::FILE* stream, std::int64_t offset, int origin) {
  return fseeko(stream, static_cast<off_t>(offset), origin) == 0;
}

std::int64_t system_file_length(std::FILE* stream) {
  const int fd = fileno(stream);
  if (fd < 0) {
    return -1;
  }
  const off_t here = lseek(fd, 0, SEEK_CUR);
  if (here < 0) {
    return -1;
  }
  const off_t end = lseek(fd, 0, SEEK_END);
  // The old offset is put back even when the seek to the end failed, since the stream shares this
  // descriptor and relies on it.
  if (lseek(fd, here, SEEK_SET) < 0 || end < 0) {
    return -1;
  }
  return static_cast<std::int64_t>(end);
}
