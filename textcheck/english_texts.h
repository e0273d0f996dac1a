// Where one entry's data holds the English texts of records whose slots
// missed them, so that a text is found wherever the game moved it.
//
// The data is read as a row of held texts. A held text begins at 0x30 0x0D
// that lies in no held text before it; its bytes hold no zero byte; it ends
// at the first 0x0D after them that is followed by a zero byte, the data's
// end or 0x30 0x0D (the next text, behind a text that fills its slot), and
// else at the last 0x0D before the next zero byte. So a text that stands
// inside another text is no held text of its own. Each text is read as the
// frame of a slot (game/slot.h) whose end is not known: the slot is taken to
// end at the zero fill, the data's end or the next 0x30 0x0D, and a frame
// that breaks at a zero byte still gives the text up to its last 0x0D. Only
// the texts looked for are kept, so that memory follows the records and not
// the data.
#ifndef TEXTCHECK_ENGLISH_TEXTS_H_
#define TEXTCHECK_ENGLISH_TEXTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/char_table.h"
#include "game/slot.h"
#include "platform/file_io.h"
#include "textcheck/slot_originals.h"

// A held text: where its 0x30 lies, counted from the data's start, and its size.
struct HeldText {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t key;  // of its bytes, each as text_byte_class gives it, and its size
};

// How far the data has been read into held texts.
struct HeldTextScan {
  enum class Stage : unsigned char { Outside, InText, AfterClosing, AfterClosingMark };
  Stage stage = Stage::Outside;
  std::uint64_t scanned = 0;
  char last_byte = 0;
  // The text's frame, from its 0x30 on, and where that 0x30 lies.
  SlotFrame frame;
  std::uint64_t frame_at = 0;
  std::uint64_t hash = 0;             // of the text's bytes read so far
  std::uint64_t hash_at_closing = 0;  // before the 0x0D read last, that may close the text
  // An earlier 0x0D that closes the text when a zero byte comes first: the
  // text's size up to it and the hash there.
  bool has_last_closing = false;
  std::uint64_t last_closing_size = 0;
  std::uint64_t hash_at_last_closing = 0;
  // The held texts ended in the bytes given since the caller last cleared it.
  std::vector<HeldText> ended;
};

// Bytes that a text looked for may hold in other forms (those above 0x7F and
// those the character table converts or converts to) hash alike: a hash that
// matches is a hint only, checked byte by byte.
struct TextByteClasses {
  unsigned char of[256];
};
TextByteClasses text_byte_classes(const CharTable& table);

// Takes the data's next bytes; the texts they end go to scan.ended.
void scan_held_texts(HeldTextScan& scan, const TextByteClasses& classes, std::string_view piece);
// Ends the last text at the data's end.
void finish_held_texts(HeldTextScan& scan);

// The key of a text's bytes as a held text of those bytes gets.
std::uint64_t text_key(const TextByteClasses& classes, std::string_view text);

// A record's English text, decoded as the slot receives it: as written and as
// the character table converts it.
struct SoughtText {
  std::string english;
  std::string converted;
};

// Whether the held bytes are the English text, byte by byte as
// holds_english_byte says, or as the table converts it.
bool holds_sought_text(std::string_view held, const SoughtText& sought);

// Where the data holds a text looked for: how many held texts are that text,
// and the first of them (when there is one).
struct TextPlaces {
  std::uint64_t count = 0;
  std::uint64_t first = 0;  // offset of its 0x30
  std::uint64_t first_size = 0;
  // The zero bytes after the first one's closing 0x0D, when the scan could
  // count them all.
  bool first_zeros_counted = false;
  std::uint64_t first_zeros = 0;
};

// A place of a text, as a string id names a slot.
struct TextPlace {
  std::uint32_t offset;
  std::uint32_t length;
};

// Looks, with the classes of the character table in use, for each text of sought in the bytes from
// start up to end of the part, as they were before textpatch first wrote there, read in pieces;
// offsets count from start and a held text at an offset of taken (sorted) is
// passed over: another record's slot holds it.
std::vector<TextPlaces> find_english_texts(const TextByteClasses& classes, SlotOriginals& originals,
                                           FileHandle part_file, std::uint32_t part,
                                           std::uint64_t start, std::uint64_t end,
                                           const std::vector<const SoughtText*>& sought,
                                           const std::vector<std::uint64_t>& taken);

// How many zero bytes the data holds from offset on, up to limit of them.
std::uint64_t zeros_from(SlotOriginals& originals, FileHandle part_file, std::uint32_t part,
                         std::uint64_t start, std::uint64_t end, std::uint64_t offset,
                         std::uint64_t limit);

#endif  // TEXTCHECK_ENGLISH_TEXTS_H_
