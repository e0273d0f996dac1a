// 64-bit positions of buffered standard I/O streams, where long may be 32 bits.
#ifndef PLATFORM_STREAM_POSITION_H_
#define PLATFORM_STREAM_POSITION_H_

#include <cstdint>
#include <cstdio>

// Gives the stream's position, or -1 when it can't be had.
std::int64_t stream_position64(std::FILE* stream);

// Moves the stream to offset from origin (SEEK_SET, SEEK_CUR or SEEK_END); false on failure.
bool seek_stream64(std::FILE* stream, std::int64_t offset, int origin);

// The length of the file behind the stream, as the system knows it: bytes still
// in the stream's own buffer are not counted. -1 when it can't be had.
std::int64_t system_file_length(std::FILE* stream);

#endif  // PLATFORM_STREAM_POSITION_H_
