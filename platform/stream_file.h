// What kind of file a buffered standard I/O stream is open on, and which file.
#ifndef PLATFORM_STREAM_FILE_H_
#define PLATFORM_STREAM_FILE_H_

#include <cstdio>

// Opens the file as std::fopen does with mode ("rb" or "r+b"; never creates
// it), without waiting for the other end when it is a FIFO. Null when it can't
// be opened.
std::FILE* open_stream_at_once(const char* path, const char* mode);

// Other: a folder or a device. Unknown: the system can't tell.
enum class StreamFileKind { Regular, Fifo, Socket, Other, Unknown };

StreamFileKind stream_file_kind(std::FILE* stream);

// Whether the two streams are open on one file, whatever names they were
// opened by. False when the system can't tell.
bool streams_share_file(std::FILE* first, std::FILE* second);

#endif  // PLATFORM_STREAM_FILE_H_
