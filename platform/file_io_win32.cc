/*
 * Opens, reads and writes files through Win32 calls, a FileHandle being the HANDLE kept as an
 * integer. The share mode given at the open is what keeps writers apart, so no separate lock is
 * taken. Reads and writes run through transfer_all, which cuts them into chunks that fit a DWORD
 * and adds up what was moved. Calls that carry a 64-bit position or size in two 32-bit halves are
 * split and joined here.
 */
#include "platform/file_io.h"

#include <windows.h>

#include <limits>

#include "platform/native_path.h"

namespace {

HANDLE system_handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

// ReadFile and WriteFile move at most a DWORD at a time.
constexpr std::size_t LARGEST_TRANSFER = 0x40000000;

// Repeats a read or write until size bytes have moved, the file ends or the
// call fails; gives the bytes moved, or -1 when the first call fails.
template <typename TransferSome>
std::int64_t transfer_all(std::size_t size, TransferSome transfer_some) {
  std::size_t done = 0;
  while (done < size) {
    // A transfer of 2.5 GiB takes at least three calls: two chunks of 1 GiB and one of 0.5 GiB.
    const std::size_t chunk = size - done < LARGEST_TRANSFER ? size - done : LARGEST_TRANSFER;
    DWORD moved = 0;
    if (!transfer_some(done, static_cast<DWORD>(chunk), &moved)) {
      return done == 0 ? -1 : static_cast<std::int64_t>(done);
    }
    // Success with nothing moved means the end of the file; read_file_at relies on this when it
    // turns ERROR_HANDLE_EOF into success.
    if (moved == 0) {
      break;
    }
    done += moved;
  }
  return static_cast<std::int64_t>(done);
}

}  // namespace

FileHandle open_existing_file(const std::string& path, FileAccess access) {
  const DWORD desired =
      access == FileAccess::ReadWrite ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ;
  // Sharing only reads works in both directions: this open fails while another handle can write
  // the file, and later opens for writing fail while this handle lives. A ReadWrite open is also
  // refused beside a reader opened here, since that reader shares no writing.
  const HANDLE handle =
      CreateFileA(path.c_str(), desired, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return INVALID_FILE_HANDLE;
  }
  return reinterpret_cast<FileHandle>(handle);
}

FileHandle open_file_for_reading(const std::string& path) {
  // FILE_SHARE_WRITE is what lets this open succeed beside a handle that is writing; without it
  // the system would refuse.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return INVALID_FILE_HANDLE;
  }
  return reinterpret_cast<FileHandle>(handle);
}

// A file held open by another program that shares no writing can't be seen
// without opening it so, which would break the share of a run starting then.
WriteAccess write_access_of(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(native_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WriteAccess::Refused
                                                                          : WriteAccess::Unknown;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_READONLY)) !=
      0) {
    return WriteAccess::Refused;
  }
  return WriteAccess::Granted;
}

bool is_regular_file(FileHandle file) {
  BY_HANDLE_FILE_INFORMATION information;
  // Pipes and consoles fail the type test. A folder can have the disk type as well, so its
  // attribute is asked for too.
  return GetFileType(system_handle(file)) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(system_handle(file), &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::int64_t read_file(FileHandle file, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  return transfer_all(size, [&](std::size_t done, DWORD chunk, DWORD* moved) {
    // With no OVERLAPPED the read starts at the handle's own position and moves it on, so each
    // chunk follows the last.
    return ReadFile(system_handle(file), bytes + done, chunk, moved, nullptr);
  });
}

std::int64_t write_file(FileHandle file, const void* buffer, std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  return transfer_all(size, [&](std::size_t done, DWORD chunk, DWORD* moved) {
    return WriteFile(system_handle(file), bytes + done, chunk, moved, nullptr);
  });
}

std::int64_t write_file_at(FileHandle file, std::uint64_t position, const void* buffer,
                           std::size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  return transfer_all(size, [&](std::size_t done, DWORD chunk, DWORD* moved) {
    const std::uint64_t at = position + done;
    // The offset goes in as two halves: 0x100000002 becomes Offset 2 and OffsetHigh 1. As the
    // handles are opened without FILE_FLAG_OVERLAPPED, the call moves the file position too,
    // unlike pwrite, so a later read_file or write_file needs a seek64 first.
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    return WriteFile(system_handle(file), bytes + done, chunk, moved, &where);
  });
}

std::int64_t read_file_at(FileHandle file, std::uint64_t position, void* buffer, std::size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  return transfer_all(size, [&](std::size_t done, DWORD chunk, DWORD* moved) {
    const std::uint64_t at = position + done;
    OVERLAPPED where = {};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFF);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    // Reading at the end of the file is no failure: it reads nothing.
    if (!ReadFile(system_handle(file), bytes + done, chunk, moved, &where)) {
      // The true result leaves moved at 0, so a read that starts at the end gives 0 and not -1.
      return GetLastError() == ERROR_HANDLE_EOF;
    }
    return true;
  });
}

std::int64_t seek64(FileHandle file, std::int64_t distance, std::uint32_t method) {
  // The distance is passed as two halves, the upper one signed: -3 gives high -1 and low
  // 0xFFFFFFFD. The call then puts the upper half of the new position into high.
  LONG high = static_cast<LONG>(distance >> 32);
  // A low half of 0xFFFFFFFF can be a real position or a failure, and only the last error tells
  // which. It is cleared first so that an older error isn't mistaken for one of this call.
  SetLastError(NO_ERROR);
  // method goes through unchanged, because the header's constants have the system's own values.
  const DWORD low =
      SetFilePointer(system_handle(file), static_cast<LONG>(distance & 0xFFFFFFFF), &high, method);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    return -1;
  }
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) |
                                   low);
}

std::int64_t file_size64(FileHandle file) {
  DWORD high = 0;
  // A size of 4 GiB less one byte has the same low half as INVALID_FILE_SIZE, so here too the last
  // error decides.
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(system_handle(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    return -1;
  }
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

void close_file(FileHandle file) {
  CloseHandle(system_handle(file));
}
