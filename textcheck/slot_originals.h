// What a slot held before textpatch first wrote there: the journal
// textpatch.undo keeps those bytes where textpatch already wrote and the part
// file still holds what textpatch's to give back, as the run and the undo
// judge it; the part file holds them everywhere else, also where something
// else (a game update) wrote over textpatch's bytes. Read only; the journal is
// opened with no claim on it and the folder's lock is not taken.
#ifndef TEXTCHECK_SLOT_ORIGINALS_H_
#define TEXTCHECK_SLOT_ORIGINALS_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/part_window.h"
#include "journal/journal_reader.h"
#include "journal/window_reader.h"
#include "platform/file_io.h"
#include "platform/file_layer.h"
#include "textcheck/slot_holds.h"

enum class RegionOwner : unsigned char { Unknown, Textpatch, SomethingElse };

struct SlotOriginals {
  const FileLayer* files = nullptr;
  FileHandle journal = INVALID_FILE_HANDLE;
  JournalContents contents;
  // By region: whether its bytes now are textpatch's, once a read met it.
  std::vector<RegionOwner> owners;
  // Slots are read in the run's order: the part file's bytes come through a
  // window, as the run reads them, and the records of the regions met,
  // written in that order, through a window over the journal.
  PartWindow window;
  std::optional<WindowReader> journal_window;
  std::size_t region_hint = 0;
  JournalRecord record;
  std::vector<unsigned char> now;
};

enum class OriginalsJournal { None, Read, CantOpen, Damaged };

// Opens and reads the journal, when there is one, and settles a torn end as
// a run does. A journal that can't be opened or is damaged stops every run
// that changes a slot; nothing is read from it, and the originals are then
// those of the part files.
OriginalsJournal open_slot_originals(SlotOriginals& originals, const FileLayer& files,
                                     const std::string& journal_path = JOURNAL_FILE_NAME);
void close_slot_originals(SlotOriginals& originals);

// Reads the size bytes at position of the part into out, as they were before
// textpatch first wrote there; gives how many, fewer when the part file ends
// before.
std::size_t read_originals(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, char* out, std::size_t size);

// The same bytes as a string, for a read of a few bytes.
std::string slot_originals(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                           std::uint64_t position, std::uint32_t length);

// Whose text the slot of length bytes at position held, read in pieces of
// room bytes at buffer.
SlotFinding scan_slot_originals(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                                std::uint64_t position, std::uint32_t length,
                                const SlotTexts& texts, char* buffer, std::size_t room);

#endif  // TEXTCHECK_SLOT_ORIGINALS_H_
