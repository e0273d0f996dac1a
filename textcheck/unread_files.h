// The folder r as a run finds it, and the files in it that a run never reads.
#ifndef TEXTCHECK_UNREAD_FILES_H_
#define TEXTCHECK_UNREAD_FILES_H_

#include <cstdint>
#include <map>
#include <string>

// Reports a folder r that is missing where a folder R stands, on a system
// whose file names keep their letter case: the run then reads no base file.
void check_base_folder();

// Where file names ignore letter case: the listed base files that r spells
// otherwise than the list, by index, with the name r gives them.
std::map<std::uint32_t, std::string> base_file_spellings();

// Reports each regular file of the folder r that the run never reads: not a
// listed base file, or, where names keep their case, one only in another
// letter case. Warns of a folder r in which none of the listed base files
// stands (listed_files_found is how many the walk found, readable or not).
void check_unread_files(std::uint64_t listed_files_found);

#endif  // TEXTCHECK_UNREAD_FILES_H_
