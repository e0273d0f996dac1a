// The file names of the archive's world use the backslash between folders.
#ifndef PLATFORM_NATIVE_PATH_H_
#define PLATFORM_NATIVE_PATH_H_

#include <string>

// The name as this system's file calls want it.
std::string native_path(const std::string& path);

// Whether this system's file names ignore letter case, so that r\0000001A.BSE
// opens the file r\0000001a.bse.
bool file_names_ignore_case();

#endif  // PLATFORM_NATIVE_PATH_H_
