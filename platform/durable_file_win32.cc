/*
 * Carries out lasting file changes with Win32 calls; a FileHandle is the HANDLE kept as an
 * integer. Where the POSIX variant flushes a folder after a change of names, this one leans on the
 * write-through move and on the file system's log. How others may use an open file is settled by
 * the share mode given to open_with.
 */
#include "platform/durable_file.h"

#include <windows.h>

#include "platform/native_path.h"

namespace {

HANDLE system_handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

// With the default share others may read, rename and delete the file while it is open, but not
// write it; the lock file alone adds FILE_SHARE_WRITE.
FileHandle open_with(const std::string& path, DWORD disposition,
                     DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE) {
  const HANDLE handle = CreateFileA(native_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, share,
                                    nullptr, disposition, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return INVALID_FILE_HANDLE;
  }
  return reinterpret_cast<FileHandle>(handle);
}

}  // namespace

FileHandle create_file(const std::string& path) {
  return open_with(path, CREATE_ALWAYS);
}

FileHandle open_or_create_file(const std::string& path) {
  return open_with(path, OPEN_ALWAYS);
}

FileHandle open_lock_file(const std::string& path) {
  return open_with(path, OPEN_ALWAYS, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

bool flush_file_data(FileHandle file) {
  return FlushFileBuffers(system_handle(file)) != 0;
}

bool lock_file_at_once(FileHandle file) {
  // The zeroed OVERLAPPED starts the range at byte 0 and the two MAXDWORD halves make it 2^64 - 1
  // bytes long. A range may reach past the end, so an empty lock file can be locked too.
  OVERLAPPED whole_file = {};
  return LockFileEx(system_handle(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    MAXDWORD, MAXDWORD, &whole_file) != 0;
}

bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExA(native_path(from).c_str(), native_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool rename_file(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name to is already taken.
  return MoveFileExA(native_path(from).c_str(), native_path(to).c_str(), 0) != 0;
}

// Windows flushes file by file: a flush of the whole volume needs an
// administrator.
bool flush_files_data(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // FlushFileBuffers needs a handle with write access, which open_with asks for. As the default
    // share excludes writers, this open fails while any handle that can write the file is still
    // open, so callers close theirs first.
    const FileHandle file = open_with(path, OPEN_EXISTING);
    if (file == INVALID_FILE_HANDLE) {
      return false;
    }
    const bool flushed = FlushFileBuffers(system_handle(file)) != 0;
    CloseHandle(system_handle(file));
    if (!flushed) {
      return false;
    }
  }
  return true;
}

bool remove_file(const std::string& path) {
  return DeleteFileA(native_path(path).c_str()) != 0;
}

bool set_file_size(FileHandle file, std::uint64_t size) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(size);
  // SetEndOfFile cuts or extends the file at the current position, so the position has to move
  // first; it stays at size afterwards.
  return SetFilePointerEx(system_handle(file), distance, nullptr, FILE_BEGIN) != 0 &&
         SetEndOfFile(system_handle(file)) != 0;
}

// The file system's own log keeps the names made, replaced and removed:
// MoveFileEx writes through, and a folder can't be flushed as a file can.
bool flush_folder_of(const std::string&) {
  return true;
}

bool name_exists(const std::string& path) {
  if (GetFileAttributesA(native_path(path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    return true;
  }
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
