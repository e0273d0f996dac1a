// The working folder and the creation of folders.
#ifndef PLATFORM_FOLDERS_H_
#define PLATFORM_FOLDERS_H_

#include <string>

// The working folder, or an empty text when it can't be had.
std::string current_folder();
bool change_folder(const std::string& path);

enum class MakeFolderResult { Created, Exists, Failed };
MakeFolderResult make_folder(const std::string& name);

// The root folder of the drive ("C:" or empty), for the working folder to
// start from; false when this system has no such drive.
bool root_folder_of_drive(const std::string& drive, std::string& root);

#endif  // PLATFORM_FOLDERS_H_
