// Carries the records of one base file into the archive: each translation
// becomes the contents of its slot in the part file that holds the entry.
#ifndef TEXTPATCH_STRING_PATCHER_H_
#define TEXTPATCH_STRING_PATCHER_H_

#include <string>

// Patches the slots of the base file name, such as r\00000012.bse. Ends the
// process with -1 when the part file can't be opened. Gives false when a slot
// could not be written or was refused for its place.
bool patch_base_file(const std::string& name);

#endif  // TEXTPATCH_STRING_PATCHER_H_
