// Operating-system file handles for the archive files.
//
// Include this header before <windows.h>: the move methods below share their
// names with the system's own macros, which then expand to the same values.
#ifndef PLATFORM_FILE_IO_H_
#define PLATFORM_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>

using FileHandle = std::intptr_t;
constexpr FileHandle INVALID_FILE_HANDLE = -1;

// Move methods of seek64.
constexpr std::uint32_t FILE_BEGIN = 0;
constexpr std::uint32_t FILE_CURRENT = 1;
constexpr std::uint32_t FILE_END = 2;

enum class FileAccess { Read, ReadWrite };

// Opens a file that must already exist; it is never created. Other openers may
// read the file meanwhile but not write it; an open that would break that
// rule, ours or another's, fails. Gives INVALID_FILE_HANDLE on failure. The
// open never waits, also when the name is a FIFO or a device.
FileHandle open_existing_file(const std::string& path, FileAccess access);

// Opens a file for reading only, with no claim on it: others may read and write
// it meanwhile. Never waits. Gives INVALID_FILE_HANDLE on failure.
FileHandle open_file_for_reading(const std::string& path);

// Whether an existing regular file may be opened for writing, as far as the
// system tells without opening it so: no open, no lock, nothing that a writer
// could meet. Refused for a missing name, a folder or another kind of file,
// and a file the user may not write; Unknown when the system can't tell. A
// program that holds the file open for itself is not seen.
enum class WriteAccess { Granted, Refused, Unknown };
WriteAccess write_access_of(const std::string& path);

// Whether the open file is a regular file: not a folder, FIFO, socket or device.
bool is_regular_file(FileHandle file);

// Both give the number of bytes moved, or -1 when nothing could be moved; a
// read is short at the end of the file or when the system fails part way, a
// write only when the device refuses.
std::int64_t read_file(FileHandle file, void* buffer, std::size_t size);
std::int64_t write_file(FileHandle file, const void* buffer, std::size_t size);

// Writes at position, counted from the start of the file, in one call where the
// system allows; gives the number of bytes written, or -1 when nothing was.
std::int64_t write_file_at(FileHandle file, std::uint64_t position, const void* buffer,
                           std::size_t size);

// Reads at position, counted from the start of the file; gives the number of
// bytes read, short at the end of the file, or -1 when nothing could be read.
std::int64_t read_file_at(FileHandle file, std::uint64_t position, void* buffer, std::size_t size);

// Moves the position by distance from the point the method names and gives the
// new position, or -1 when the move fails.
std::int64_t seek64(FileHandle file, std::int64_t distance, std::uint32_t method);

// The size of the open file, or -1 when it can't be had.
std::int64_t file_size64(FileHandle file);

void close_file(FileHandle file);

#endif  // PLATFORM_FILE_IO_H_
