#include "platform/stream_position.h"

#include <sys/types.h>

std::int64_t stream_position64(std::FILE* stream) {
  const off_t position = ftello(stream);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

bool seek_stream64(std::FILE* stream, std::int64_t offset, int origin) {
  return fseeko(stream, static_cast<off_t>(offset), origin) == 0;
}
