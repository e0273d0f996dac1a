/*
 * Sorts and compares streams by the Win32 handle beneath them. A stream that yields no handle
 * gives Unknown as its kind and false in a comparison.
 */
#include "platform/stream_file.h"

#include <io.h>
#include <windows.h>

namespace {

HANDLE handle_of(std::FILE* stream) {
  const int fd = _fileno(stream);
  // A stream tied to no file has a negative descriptor, which must not be passed to
  // _get_osfhandle.
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool information_of(std::FILE* stream, BY_HANDLE_FILE_INFORMATION& information) {
  const HANDLE handle = handle_of(stream);
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information) != 0;
}

}  // namespace

// Opening a pipe by name does not wait for its server here.
std::FILE* open_stream_at_once(const char* path, const char* mode) {
  return std::fopen(path, mode);
}

StreamFileKind stream_file_kind(std::FILE* stream) {
  const HANDLE handle = handle_of(stream);
  if (handle == INVALID_HANDLE_VALUE) {
    return StreamFileKind::Unknown;
  }
  switch (GetFileType(handle)) {
    // The disk type covers folders as well as files, so the attributes decide between them.
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information;
      if (GetFileInformationByHandle(handle, &information) == 0) {
        return StreamFileKind::Unknown;
      }
      return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                 ? StreamFileKind::Other
                 : StreamFileKind::Regular;
    }
    // Windows reports sockets under this type too, so Socket is not told apart from Fifo here.
    case FILE_TYPE_PIPE:
      return StreamFileKind::Fifo;
    case FILE_TYPE_CHAR:
      return StreamFileKind::Other;
    // A failed GetFileType also gives the unknown type and ends here.
    default:
      return StreamFileKind::Unknown;
  }
}

bool streams_share_file(std::FILE* first, std::FILE* second) {
  BY_HANDLE_FILE_INFORMATION first_information;
  BY_HANDLE_FILE_INFORMATION second_information;
  // The file index is unique only within its volume, so the serial number and both 32-bit halves
  // of the index must match.
  return information_of(first, first_information) && information_of(second, second_information) &&
         first_information.dwVolumeSerialNumber == second_information.dwVolumeSerialNumber &&
         first_information.nFileIndexHigh == second_information.nFileIndexHigh &&
         first_information.nFileIndexLow == second_information.nFileIndexLow;
}
