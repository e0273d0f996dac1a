/*
 * Reads, changes and makes folders through the Win32 calls.
 */
#include "platform/folders.h"

#include <windows.h>

#include <vector>

std::string current_folder() {
  // With a size of 0 the call gives the length needed, the closing null included.
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) {
    return "";
  }
  std::vector<char> buffer(needed);
  if (GetCurrentDirectoryA(needed, buffer.data()) == 0) {
    return "";
  }
  return buffer.data();
}

bool change_folder(const std::string& path) {
  return SetCurrentDirectoryA(path.c_str()) != 0;
}

MakeFolderResult make_folder(const std::string& name) {
  if (CreateDirectoryA(name.c_str(), nullptr)) {
    return MakeFolderResult::Created;
  }
  // A folder already there gives Exists, a file of that name Failed.
  const DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return MakeFolderResult::Exists;
  }
  return MakeFolderResult::Failed;
}

bool root_folder_of_drive(const std::string& drive, std::string& root) {
  // "C:" gives "C:\", and an empty drive gives "\", the root of the current drive.
  root = drive + "\\";
  return true;
}
