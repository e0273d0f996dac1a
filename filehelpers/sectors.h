// Padding and rounding to whole sectors.
#ifndef FILEHELPERS_SECTORS_H_
#define FILEHELPERS_SECTORS_H_

#include <cstdint>
#include <cstdio>

#include "platform/file_io.h"

// The size rounded up to a multiple of SECTOR_SIZE, in 32 bits: a size above
// the last multiple below 2^32 wraps to 0.
std::uint32_t round_up_to_sector(std::uint32_t size);

// Writes zero bytes up to the next sector boundary after the stream's position
// and gives how many it asked to write (0 to 2047). Writes nothing and gives 0
// when the position can't be read.
std::uint32_t pad_stream_to_sector(std::FILE* stream);

// The same through a file handle; the number written is not examined.
void pad_handle_to_sector(FileHandle file);

#endif  // FILEHELPERS_SECTORS_H_
