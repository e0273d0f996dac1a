// textcheck --renumber: copies of base files in which the string ids of the
// records whose English text the game holds elsewhere name that place. A copy
// goes into the folder r of another folder and never over a file.
#ifndef TEXTCHECK_RENUMBER_H_
#define TEXTCHECK_RENUMBER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_layer.h"

struct NewNumbers {
  std::int32_t marker_line;  // of the record's [String_ID] marker, counted from 1
  std::uint32_t string_offset;
  std::uint32_t slot_length;
  std::uint32_t new_offset;
  std::uint32_t new_length;
};

// The base file's bytes with the numbers of the records given, in the order
// of their lines, written anew: each in place of the old number's digits, as
// many digits as those or as the number needs, in their letter case; every
// other byte, blanks and line ends too, stays. A record whose numbers its
// line does not hold as read is left as it is. Sets renumbered to how many
// records were renumbered.
std::string renumbered_base_file(std::string_view bytes, const std::vector<NewNumbers>& records,
                                 int& renumbered);

// Reads the whole base file as it lies on the disk, line ends and all.
bool read_base_file_bytes(const FileLayer& files, const std::string& name, std::string& bytes);

// The folder r of folder, and the path of a copy in it, in this system's form.
std::string copy_folder(const std::string& folder);
std::string copy_path(const std::string& folder, const std::string& file_name);

// Whether the folder is the game folder (the working folder), or the game
// folder's r, by whatever name or link.
bool is_game_folder(const std::string& folder);
bool is_game_base_folder(const std::string& folder);

// A copy written under a name of its own beside the name it is to take.
struct CopyAside {
  std::string temporary;
  std::string path;
};

// Makes the folder and its folder r where they are not there.
bool make_copy_folders(const std::string& folder);

// Writes the bytes into a new file of the folder r of folder, under a name of
// its own beside the copy's.
bool write_copy_aside(const std::string& folder, const std::string& file_name,
                      const std::string& bytes, CopyAside& copy);

// Makes the data of all the copies last at once, then gives each its name
// (unless a file took it meanwhile) and makes the names last: a copy that
// bears its name is whole, also after a power loss. Gives how many copies,
// from the first on, took their names; the others are removed.
std::size_t put_copies_in_place(const std::vector<CopyAside>& copies);

// Removes the copies, from the one at first on, that took no name.
void remove_copies_aside(const std::vector<CopyAside>& copies, std::size_t first);

#endif  // TEXTCHECK_RENUMBER_H_
