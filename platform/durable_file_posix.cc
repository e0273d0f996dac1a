/*
 * Carries out lasting file changes with POSIX calls; a FileHandle is simply the descriptor number,
 * and names pass through native_path first. Changes of contents and changes of names are flushed
 * apart: the first through the file or its file system, the second through the folder. A caller
 * that replaces a file therefore flushes the new contents before it calls replace_file, which
 * flushes only the folder.
 */
#include "platform/durable_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_path.h"

namespace {

int descriptor(FileHandle file) {
  return static_cast<int>(file);
}

FileHandle open_with(const std::string& path, int flags) {
  const int fd = open(native_path(path).c_str(), flags | O_RDWR | O_CLOEXEC, 0666);
  return fd < 0 ? INVALID_FILE_HANDLE : fd;
}

}  // namespace

// A rename or removal lasts through a power loss only once the folder that
// holds the name is on the disk too.
bool flush_folder_of(const std::string& path) {
  const std::string native = native_path(path);
  const std::string::size_type slash = native.rfind('/');
  // The slash stays in the folder's name, so "/f" gives "/" and not an empty name; "a/b" gives
  // "a/" and a bare "f" gives ".".
  const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  const int fd = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // EINVAL says that this file system can't flush a folder at all, which counts as success.
  const bool flushed = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  return flushed;
}

FileHandle create_file(const std::string& path) {
  return open_with(path, O_CREAT | O_TRUNC);
}

FileHandle open_or_create_file(const std::string& path) {
  return open_with(path, O_CREAT);
}

FileHandle open_lock_file(const std::string& path) {
  return open_with(path, O_CREAT);
}

bool flush_file_data(FileHandle file) {
  while (fdatasync(descriptor(file)) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool lock_file_at_once(FileHandle file) {
  while (flock(descriptor(file), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool replace_file(const std::string& from, const std::string& to) {
  // When the rename works but the flush fails, the result is false although the name to already
  // names the new file.
  return rename(native_path(from).c_str(), native_path(to).c_str()) == 0 && flush_folder_of(to);
}

bool rename_file(const std::string& from, const std::string& to) {
  return rename(native_path(from).c_str(), native_path(to).c_str()) == 0;
}

bool flush_files_data(const std::vector<std::string>& paths) {
  if (paths.empty()) {
    return true;
  }
  // Only the first path is opened, since syncfs writes out the whole file system that holds it:
  // the other paths must lie on the same one, and nothing checks that they exist.
  const int fd = open(native_path(paths.front()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool flushed = syncfs(fd) == 0;
  close(fd);
  return flushed;
}

bool remove_file(const std::string& path) {
  return unlink(native_path(path).c_str()) == 0 && flush_folder_of(path);
}

bool set_file_size(FileHandle file, std::uint64_t size) {
  while (ftruncate(descriptor(file), static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

bool name_exists(const std::string& path) {
  struct stat status;
  // lstat looks at a symbolic link itself, so a link whose target is gone still counts as there.
  return lstat(native_path(path).c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}
