/*
 * Reads, changes and makes folders through the POSIX calls.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

std::string current_folder() {
  std::vector<char> buffer(256);
  // getcwd fails with ERANGE while the buffer is too short, so it doubles from 256 to 512 and on.
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return "";
    }
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool change_folder(const std::string& path) {
  return chdir(path.c_str()) == 0;
}

MakeFolderResult make_folder(const std::string& name) {
  if (mkdir(name.c_str(), 0777) == 0) {
    return MakeFolderResult::Created;
  }
  struct stat status;
  // errno is looked at before stat can change it. A plain file of that name gives Failed.
  if (errno == EEXIST && stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return MakeFolderResult::Exists;
  }
  return MakeFolderResult::Failed;
}

bool root_folder_of_drive(const std::string& drive, std::string& root) {
  if (!drive.empty()) {
    return false;
  }
  root = "/";
  return true;
}
