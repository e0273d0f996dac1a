// Files whose contents must survive a kill or a power loss in a known order:
// data flushed to the disk, a file replaced whole by renaming, and an
// advisory lock that the system drops when the process dies.
#ifndef PLATFORM_DURABLE_FILE_H_
#define PLATFORM_DURABLE_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"

// Opens the file for reading and writing, making it empty when it exists;
// others may read it meanwhile. Gives INVALID_FILE_HANDLE on failure.
FileHandle create_file(const std::string& path);

// Opens the file for reading and writing, creating it empty when it is not
// there. Gives INVALID_FILE_HANDLE on failure.
FileHandle open_or_create_file(const std::string& path);

// Opens the file, creating it empty when it is not there, for an advisory lock
// on it: every other opener may read, write and remove it meanwhile.
FileHandle open_lock_file(const std::string& path);

// Waits until the file's written bytes are on the disk; false when they may not be.
bool flush_file_data(FileHandle file);

// Takes the one exclusive lock of the open file without waiting: false when
// another process, or another open of it, holds it. The lock lasts until the
// file is closed or the process ends, however it ends.
bool lock_file_at_once(FileHandle file);

// Puts the file from in the place of the file to, in one step: at every moment
// the name to names the old file or the new one, also after a power loss.
bool replace_file(const std::string& from, const std::string& to);

// Gives the file from the name to, which must name nothing yet, making the
// rename last no more than the system does by itself.
bool rename_file(const std::string& from, const std::string& to);

// Makes the data written into the files named last through a power loss: on
// a system that can, with one flush of the file system that holds them all;
// else each in turn. False when they may not last.
bool flush_files_data(const std::vector<std::string>& paths);

// Removes the file, and makes its removal last; false when it is still there.
bool remove_file(const std::string& path);

// Makes the file size bytes long, cutting off or adding zero bytes at its end.
bool set_file_size(FileHandle file, std::uint64_t size);

// Makes the names made, replaced and removed in the folder that holds path
// last through a power loss; false when they may not.
bool flush_folder_of(const std::string& path);

// Whether anything, of whatever kind, has the name: a name that can't be
// looked at counts as there.
bool name_exists(const std::string& path);

#endif  // PLATFORM_DURABLE_FILE_H_
