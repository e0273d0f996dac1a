// Byte order and byte patterns.
#ifndef FILEHELPERS_BYTES_H_
#define FILEHELPERS_BYTES_H_

#include <cstdint>

std::uint32_t swap_bytes32(std::uint32_t value);
std::uint16_t swap_bytes16(std::uint16_t value);

// The offset of the first occurrence of pattern in buffer, or -1. An empty
// pattern is found at offset 0.
std::int32_t find_bytes(const unsigned char* buffer, std::uint32_t buffer_length,
                        const unsigned char* pattern, std::uint32_t pattern_length);

#endif  // FILEHELPERS_BYTES_H_
