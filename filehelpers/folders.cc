#include "filehelpers/folders.h"

#include "platform/folders.h"
#include "platform/native_path.h"

namespace {

// Enters each folder named before a backslash, creating it first when needed.
bool create_and_enter(const std::string& folder_path, std::size_t start) {
  for (std::size_t end = folder_path.find('\\', start); end != std::string::npos;
       start = end + 1, end = folder_path.find('\\', start)) {
    const std::string name = folder_path.substr(start, end - start);
    if (name.empty()) {
      continue;
    }
    if (make_folder(name) == MakeFolderResult::Failed || !change_folder(name)) {
      return false;
    }
  }
  return true;
}

}  // namespace

int create_folder_path(const std::string& drive, const std::string& folder_path) {
  // A drive this system does not have names no folder here, whether the path
  // starts at its root or not.
  std::string root;
  if (!root_folder_of_drive(drive, root)) {
    return -1;
  }
  const std::string remembered = current_folder();
  if (remembered.empty()) {
    return -1;
  }
  std::size_t start = 0;
  bool entered = true;
  if (!folder_path.empty() && folder_path[0] == '\\') {
    entered = change_folder(native_path(root));
    start = 1;
  }
  const bool created = entered && create_and_enter(folder_path, start);
  const bool restored = change_folder(remembered);
  return created && restored ? 0 : -1;
}

int create_folders_for_file(const std::string& path) {
  std::string drive;
  std::size_t rest = 0;
  if (path.size() >= 2 && path[1] == ':') {
    drive = path.substr(0, 2);
    rest = 2;
  }
  const std::size_t last_separator = path.find_last_of("\\/");
  std::string folder_part;
  if (last_separator != std::string::npos && last_separator >= rest) {
    folder_part = path.substr(rest, last_separator + 1 - rest);
  }
  return create_folder_path(drive, folder_part);
}
