/*
 * Reverses the bytes of 16- and 32-bit values with shifts, and searches by trying the pattern at
 * each offset in turn.
 */
#include "filehelpers/bytes.h"

std::uint32_t swap_bytes32(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00) | ((value << 8) & 0x00FF0000) | (value << 24);
}

std::uint16_t swap_bytes16(std::uint16_t value) {
  return static_cast<std::uint16_t>((value >> 8) | (value << 8));
}

std::int32_t find_bytes(const unsigned char* buffer, std::uint32_t buffer_length,
                        const unsigned char* pattern, std::uint32_t pattern_length) {
  // Must come before the loop, whose bound is unsigned: lengths 2 and 3 would wrap it to
  // 0xFFFFFFFF and read past the buffer.
  if (pattern_length > buffer_length) {
    return -1;
  }
  for (std::uint32_t start = 0; start <= buffer_length - pattern_length; ++start) {
    std::uint32_t matched = 0;
    while (matched < pattern_length && buffer[start + matched] == pattern[matched]) {
      ++matched;
    }
    if (matched == pattern_length) {
      return static_cast<std::int32_t>(start);
    }
  }
  return -1;
}
