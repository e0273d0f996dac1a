/*
 * Opens, reads and writes files through POSIX descriptors, a FileHandle being the descriptor
 * number itself. Both ways of opening go through open_descriptor_at_once, so that a FIFO can't
 * hold them up; open_existing_file then adds a flock in place of a Windows share mode. That lock
 * is advisory: other calls of open_existing_file meet it, while open_file_for_reading neither
 * takes nor asks for it. Reads and writes run through transfer_all, which joins partial system
 * calls into one count.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptor_posix.h"
#include "platform/native_path.h"

namespace {

int descriptor(FileHandle file) {
  return static_cast<int>(file);
}

// Keeps what a Windows share mode of "read only" keeps: readers together,
// a writer alone. The lock is taken without waiting, as an open that breaks a
// share mode fails at once there.
bool lock_like_share_read(int fd, FileAccess access) {
  // A flock belongs to one open of the file, not to the process, so two opens within the same
  // program also shut each other out.
  const int operation = access == FileAccess::ReadWrite ? LOCK_EX : LOCK_SH;
  while (flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Repeats a read or write until size bytes have moved, the file ends or the
// call fails; gives the bytes moved, or -1 when the first call fails.
template <typename TransferSome>
std::int64_t transfer_all(std::size_t size, TransferSome transfer_some) {
  std::size_t done = 0;
  // A size of 0 makes no system call and gives 0.
  while (done < size) {
    // done tells the call where to go on: when a read of 10 bytes gives 3, the next one asks for 7
    // bytes at offset 3 of the buffer.
    const ssize_t moved = transfer_some(done);
    if (moved < 0 && errno == EINTR) {
      continue;
    }
    if (moved < 0) {
      // An error after some progress shows only as a short count, so callers compare the result
      // with the size they asked for.
      return done == 0 ? -1 : static_cast<std::int64_t>(done);
    }
    if (moved == 0) {
      break;
    }
    done += static_cast<std::size_t>(moved);
  }
  return static_cast<std::int64_t>(done);
}

int open_without_waiting(const std::string& path, int access_flags) {
  return open_descriptor_at_once(native_path(path).c_str(), access_flags);
}

}  // namespace

int open_descriptor_at_once(const char* path, int access_flags) {
  // With O_NONBLOCK a read-only open of a FIFO without a writer succeeds at once, and a write-only
  // open of one without a reader fails at once.
  const int fd = open(path, access_flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  // The flag changes nothing for a regular file, and it stays: clearing it
  // takes two more calls for each file opened.
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    return fd;
  }
  // F_SETFL sets the status flags as a whole, so the present ones are fetched and written back
  // without O_NONBLOCK. If that fails the descriptor is closed, as its reads and writes would not
  // wait as promised.
  const int status_flags = fcntl(fd, F_GETFL);
  if (status_flags < 0 || fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

FileHandle open_file_for_reading(const std::string& path) {
  const int fd = open_without_waiting(path, O_RDONLY);
  return fd < 0 ? INVALID_FILE_HANDLE : fd;
}

WriteAccess write_access_of(const std::string& path) {
  const std::string native = native_path(path);
  struct stat status;
  // stat follows symbolic links as an open does: a link is judged by its target, and one whose
  // target is gone is Refused.
  if (stat(native.c_str(), &status) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? WriteAccess::Refused : WriteAccess::Unknown;
  }
  if (!S_ISREG(status.st_mode)) {
    return WriteAccess::Refused;
  }
  // The effective user decides, as it decides an open.
  if (faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS) == 0) {
    return WriteAccess::Granted;
  }
  return errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY
             ? WriteAccess::Refused
             : WriteAccess::Unknown;
}

bool is_regular_file(FileHandle file) {
  struct stat status;
  return fstat(descriptor(file), &status) == 0 && S_ISREG(status.st_mode);
}

FileHandle open_existing_file(const std::string& path, FileAccess access) {
  const int fd = open_without_waiting(path, access == FileAccess::ReadWrite ? O_RDWR : O_RDONLY);
  if (fd < 0) {
    return INVALID_FILE_HANDLE;
  }
  // The lock needs an open descriptor, so it comes after the open, and a refused lock has to close
  // the descriptor again.
  if (!lock_like_share_read(fd, access)) {
    close(fd);
    return INVALID_FILE_HANDLE;
  }
  return fd;
}

std::int64_t read_file(FileHandle file, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  return transfer_all(
      size, [&](std::size_t done) { return read(descriptor(file), bytes + done, size - done); });
}

std::int64_t write_file(FileHandle file, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  return transfer_all(
      size, [&](std::size_t done) { return write(descriptor(file), bytes + done, size - done); });
}

std::int64_t write_file_at(FileHandle file, std::uint64_t position, const void* buffer,
                           std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  return transfer_all(size, [&](std::size_t done) {
    // pwrite leaves the file position where it was, so the offset has to be moved on by done for
    // each further part.
    return pwrite(descriptor(file), bytes + done, size - done, static_cast<off_t>(position + done));
  });
}

std::int64_t read_file_at(FileHandle file, std::uint64_t position, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  return transfer_all(size, [&](std::size_t done) {
    return pread(descriptor(file), bytes + done, size - done, static_cast<off_t>(position + done));
  });
}

std::int64_t seek64(FileHandle file, std::int64_t distance, std::uint32_t method) {
  int whence = SEEK_SET;
  if (method == FILE_CURRENT) {
    whence = SEEK_CUR;
  } else if (method == FILE_END) {
    // The methods are translated one by one, and a number that is none of them is refused before
    // the position changes.
    whence = SEEK_END;
  } else if (method != FILE_BEGIN) {
    return -1;
  }
  const off_t position = lseek(descriptor(file), static_cast<off_t>(distance), whence);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

std::int64_t file_size64(FileHandle file) {
  struct stat status;
  if (fstat(descriptor(file), &status) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(status.st_size);
}

void close_file(FileHandle file) {
  // Closing also lets go of the flock that open_existing_file took.
  close(descriptor(file));
}
