// Files that are not regular files, for tests of what the programs refuse.
#ifndef TESTING_SPECIAL_FILES_H_
#define TESTING_SPECIAL_FILES_H_

#include <string>

// Makes a FIFO at path; false where the system has none.
bool make_fifo(const std::string& path);

#endif  // TESTING_SPECIAL_FILES_H_
