// Carries the records of one base file into the archive: each translation
// becomes the contents of its slot in the part file that holds the entry.
#ifndef TEXTPATCH_STRING_PATCHER_H_
#define TEXTPATCH_STRING_PATCHER_H_

#include <array>
#include <string>

#include "game/archive_directory.h"
#include "game/base_file_walk.h"
#include "game/char_table.h"
#include "game/record_reader.h"
#include "game/slot.h"
#include "textpatch/journaled_writer.h"

// What the run's walk reads by and carries from one base file to the next.
struct RunWalk {
  RunWalk() { reader.char_table = &char_table; }
  RunWalk(const RunWalk&) = delete;
  RunWalk& operator=(const RunWalk&) = delete;

  ArchiveDirectory directory;
  CharTable char_table;
  RecordReader reader;
  // The base file being patched: its read buffer serves one base file after
  // another instead of being allocated for each.
  WalkedBaseFile file;
  std::array<unsigned char, SLOT_IMAGE_SIZE> slot_image = {};
};

// Patches the slots of the base file name, such as r\00000012.bse, reading it
// with the walk's reader and writing through the writer, which also carries
// its messages. Stops the writer when the part file can't be opened.
// Gives false when a slot was refused for its place; the writer knows whether
// its writes were made.
bool patch_base_file(RunWalk& walk, const std::string& name, JournaledWriter& writer);

#endif  // TEXTPATCH_STRING_PATCHER_H_
