// Creation of the folders along a path. Folder names are separated by
// backslashes only, as in the archive's world.
#ifndef FILEHELPERS_FOLDERS_H_
#define FILEHELPERS_FOLDERS_H_

#include <string>

// Creates each folder of folder_path that ends with a backslash, such as
// \a\b\ (from the drive's root folder) or a\b\ (from the working folder);
// folders that exist already are passed. The drive is empty or one such as C:.
// The working folder is changed on the way and put back at the end. Gives 0,
// or -1 when the drive is not one of this system's, a folder can't be created
// or entered, or the working folder can't be put back.
int create_folder_path(const std::string& drive, const std::string& folder_path);

// Creates every folder of the file's path, not the file.
int create_folders_for_file(const std::string& path);

#endif  // FILEHELPERS_FOLDERS_H_
