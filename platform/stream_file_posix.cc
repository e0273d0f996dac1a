/*
 * Opens streams over descriptors, and sorts or compares streams by what fstat tells of the
 * descriptor beneath.
 */
#include "platform/stream_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/descriptor_posix.h"

namespace {

bool status_of(std::FILE* stream, struct stat& status) {
  const int fd = fileno(stream);
  return fd >= 0 && fstat(fd, &status) == 0;
}

}  // namespace

std::FILE* open_stream_at_once(const char* path, const char* mode) {
  // "r+b" gives O_RDWR and "rb" gives O_RDONLY, as the descriptor's access must agree with the
  // mode fdopen gets.
  const int access = std::strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
  const int fd = open_descriptor_at_once(path, access);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* stream = fdopen(fd, mode);
  if (stream == nullptr) {
    // fdopen takes over the descriptor only on success, so after a failure it must be closed here.
    close(fd);
  }
  return stream;
}

StreamFileKind stream_file_kind(std::FILE* stream) {
  struct stat status;
  if (!status_of(stream, status)) {
    return StreamFileKind::Unknown;
  }
  if (S_ISREG(status.st_mode)) {
    return StreamFileKind::Regular;
  }
  if (S_ISFIFO(status.st_mode)) {
    return StreamFileKind::Fifo;
  }
  if (S_ISSOCK(status.st_mode)) {
    return StreamFileKind::Socket;
  }
  return StreamFileKind::Other;
}

bool streams_share_file(std::FILE* first, std::FILE* second) {
  struct stat first_status;
  struct stat second_status;
  // An inode number is unique only within its device, so both must match.
  return status_of(first, first_status) && status_of(second, second_status) &&
         first_status.st_dev == second_status.st_dev && first_status.st_ino == second_status.st_ino;
}
