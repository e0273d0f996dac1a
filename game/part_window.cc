/*
 * Refills the window by one read of its full size, whatever size is asked.
 */
#include "game/part_window.h"

bool fill_part_window(PartWindow& window, const FileLayer& files, std::uint32_t part,
                      FileHandle part_file, std::uint64_t position, std::size_t size) {
  window.bytes.resize(PART_WINDOW_BYTES);
  const std::int64_t got =
      files.read_at(part_file, position, window.bytes.data(), PART_WINDOW_BYTES);
  window.part = part;
  window.part_file = part_file;
  window.start = position;
  window.filled = got > 0 ? static_cast<std::size_t>(got) : 0;
  // A read cut short still serves when it covers size bytes.
  return window.filled >= size;
}
