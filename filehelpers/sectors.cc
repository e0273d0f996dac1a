/*
 * Rounds sizes up to whole sectors and pads files with zeros to the next sector boundary, working
 * from the current position and not from the file's length.
 */
#include "filehelpers/sectors.h"

#include "game/archive_directory.h"
#include "platform/stream_position.h"

namespace {

// Zero bytes from the position to the next boundary, 0 when it lies on one.
std::uint32_t padding_after(std::int64_t position) {
  // The position must not be negative, or the remainder would be too; both callers return early in
  // that case.
  const auto remainder = static_cast<std::uint32_t>(position % SECTOR_SIZE);
  return remainder == 0 ? 0 : SECTOR_SIZE - remainder;
}

}  // namespace

std::uint32_t round_up_to_sector(std::uint32_t size) {
  const std::uint32_t remainder = size % SECTOR_SIZE;
  return remainder == 0 ? size : size + SECTOR_SIZE - remainder;
}

std::uint32_t pad_stream_to_sector(std::FILE* stream) {
  const std::int64_t position = stream_position64(stream);
  if (position < 0) {
    return 0;
  }
  const std::uint32_t padding = padding_after(position);
  if (padding != 0) {
    const char zeros[SECTOR_SIZE] = {};
    std::fwrite(zeros, 1, padding, stream);
  }
  return padding;
}

void pad_handle_to_sector(FileHandle file) {
  // Moving by 0 from the current place reports the position without changing it.
  const std::int64_t position = seek64(file, 0, FILE_CURRENT);
  if (position < 0) {
    return;
  }
  const std::uint32_t padding = padding_after(position);
  if (padding != 0) {
    const char zeros[SECTOR_SIZE] = {};
    write_file(file, zeros, padding);
  }
}
