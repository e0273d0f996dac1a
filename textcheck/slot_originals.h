// What a slot held before textpatch first wrote there: the journal
// textpatch.undo keeps those bytes where textpatch already wrote, the part
// file holds them everywhere else. Read only; the journal is opened with no
// claim on it and the folder's lock is not taken.
#ifndef TEXTCHECK_SLOT_ORIGINALS_H_
#define TEXTCHECK_SLOT_ORIGINALS_H_

#include <cstdint>
#include <string>

#include "journal/journal_reader.h"
#include "platform/file_io.h"

struct SlotOriginals {
  FileHandle journal = INVALID_FILE_HANDLE;
  JournalContents contents;
};

// Opens and reads the journal, when there is one.
void open_slot_originals(SlotOriginals& originals,
                         const std::string& journal_path = JOURNAL_FILE_NAME);
void close_slot_originals(SlotOriginals& originals);

// The length bytes at position of the part, as they were before textpatch
// first wrote there; fewer when the part file ends before. Of a long slot only
// its first bytes are given, followed by what shows the same of its rest: a
// text of the game that goes on past them is given cut short, as another text.
std::string slot_originals(const SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, std::uint32_t length);

#endif  // TEXTCHECK_SLOT_ORIGINALS_H_
