#include "platform/stream_position.h"

std::int64_t stream_position64(std::FILE* stream) {
  const __int64 position = _ftelli64(stream);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

bool seek_stream64(std::FILE* stream, std::int64_t offset, int origin) {
  return _fseeki64(stream, offset, origin) == 0;
}
