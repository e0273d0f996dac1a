// Chunked copies between streams and between file handles.
#ifndef FILEHELPERS_COPYING_H_
#define FILEHELPERS_COPYING_H_

#include <cstdint>
#include <cstdio>

#include "platform/file_io.h"

constexpr std::int64_t HANDLE_COPY_CHUNK = 0x4000000;

// The transfer buffer of copy_handle_bytes, at least HANDLE_COPY_CHUNK bytes.
// A caller may set it; copy_handle_bytes takes one on first use when it is
// null and keeps it for the rest of the process.
extern unsigned char* copy_buffer;

// The length of the file behind the stream, bytes still in the stream's
// buffer not counted; -1 when it can't be had.
std::int32_t stream_length(std::FILE* stream);

// Copies count bytes between the streams' positions, 64 KiB at a time. Stops
// at a short read, after writing the bytes that were read.
void copy_stream_bytes(std::FILE* source, std::FILE* destination, std::uint32_t count);

// Copies count bytes between the handles' positions, HANDLE_COPY_CHUNK at a
// time. Gives 1 when all were copied; after a short read or write it prints
// the failure and gives 0, and the chunk that failed to read is not written.
std::int64_t copy_handle_bytes(FileHandle source, FileHandle destination, std::int64_t count);

#endif  // FILEHELPERS_COPYING_H_
