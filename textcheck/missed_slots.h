// The slots to write that miss their record's English text, and where the
// entry's data holds that text instead: the numbers textcheck offers for them.
#ifndef TEXTCHECK_MISSED_SLOTS_H_
#define TEXTCHECK_MISSED_SLOTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "textcheck/english_texts.h"
#include "textcheck/slot_originals.h"

// A slot to write whose original holds no text of the game, or another text
// than its record's English one. It is warned of once the whole base file is
// read, together with the place where the entry holds the English text.
struct MissedSlot {
  std::int32_t line = 0;         // of the string id numbers
  std::int32_t marker_line = 0;  // of the [String_ID] marker
  std::uint32_t string_offset = 0;
  std::uint32_t slot_length = 0;
  // Of a slot that holds another text: both texts where they differ.
  std::string other_text;
  bool repeated = false;  // an earlier record of the base file names the same slot
  bool with_english = false;
  SoughtText english;
};

// The data of one entry, as it was before textpatch first wrote there: bytes
// start up to end of the part file.
struct EntryData {
  const TextByteClasses& classes;  // of the character table read
  SlotOriginals& originals;
  FileHandle part_file;
  std::uint32_t part;
  std::uint64_t start;
  std::uint64_t end;
};

// Where the entry holds the English text of a missed slot, and the numbers
// offered for it.
struct EnglishFound {
  std::uint64_t places;
  TextPlace offered;  // of the first place
  // Zero bytes after the text where the length offered stops at the text.
  std::uint64_t zeros_behind;
  // Other slots of the base file whose texts are found at this one place only.
  std::size_t sharing;
};

// Looks for the English texts of the missed slots of one base file in its
// entry's data, each text once; taken holds the string offsets of the file's
// slots that hold their English text. A place that such a slot holds is no
// place for another slot; one place found for slots of different numbers is
// offered to none of them. A found text is offered with the record's own
// length where the data holds zero bytes from the text's end up to it, as the
// base file says and nothing there denies; else with only the text in its
// frame, which is certain, and zeros_behind tells how many zero bytes follow.
std::vector<EnglishFound> find_missed_english(EntryData& entry,
                                              const std::vector<MissedSlot>& missed,
                                              std::vector<std::uint64_t> taken);

// The words that name where the entry holds a missed slot's English text,
// empty when it holds it nowhere.
std::string found_words(const EnglishFound& found);

#endif  // TEXTCHECK_MISSED_SLOTS_H_
