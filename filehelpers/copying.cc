/*
 * Copies bytes in bounded chunks, through stdio streams or through platform file handles, and
 * measures a stream's file. The stream copy works in a buffer on its own stack. The handle copy
 * shares the global copy_buffer between calls, so two of them must not run at once.
 */
#include "filehelpers/copying.h"

#include <cstdlib>

#include "platform/stream_position.h"

unsigned char* copy_buffer = nullptr;

namespace {

constexpr std::uint32_t STREAM_COPY_CHUNK = 0x10000;

}  // namespace

std::int32_t stream_length(std::FILE* stream) {
  return static_cast<std::int32_t>(system_file_length(stream));
}

void copy_stream_bytes(std::FILE* source, std::FILE* destination, std::uint32_t count) {
  // The call's own buffer: copies on other threads must not write into it.
  char buffer[STREAM_COPY_CHUNK];
  while (count > 0) {
    const std::uint32_t chunk = count < STREAM_COPY_CHUNK ? count : STREAM_COPY_CHUNK;
    count -= chunk;
    const std::size_t got = std::fread(buffer, 1, chunk, source);
    std::fwrite(buffer, 1, got, destination);
    // A short read means the end of the source or an error; asking again would not fill the chunk.
    if (got != chunk) {
      return;
    }
  }
}

std::int64_t copy_handle_bytes(FileHandle source, FileHandle destination, std::int64_t count) {
  // A count of zero or less needs no buffer, so it succeeds without allocating.
  if (count > 0 && copy_buffer == nullptr) {
    copy_buffer = static_cast<unsigned char*>(std::malloc(HANDLE_COPY_CHUNK));
    if (copy_buffer == nullptr) {
      std::printf("Error reading from file in Copy...\n");
      return 0;
    }
  }
  while (count > 0) {
    const std::int64_t chunk = count < HANDLE_COPY_CHUNK ? count : HANDLE_COPY_CHUNK;
    const auto size = static_cast<std::size_t>(chunk);
    if (read_file(source, copy_buffer, size) != chunk) {
      std::printf("Error reading from file in Copy...\n");
      return 0;
    }
    if (write_file(destination, copy_buffer, size) != chunk) {
      std::printf("Error writing to file in Copy...\n");
      return 0;
    }
    count -= chunk;
  }
  return 1;
}
