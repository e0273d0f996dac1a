// The texts of the game that one entry's data holds, each where it stands, so
// that a record's English text is found wherever the game moved it. A text
// stands as the game holds its texts: 0x30 0x0D, bytes none of which is 0x00,
// 0x0D, then 0x00. Only a hash of each text is kept, so that the index takes
// memory by the number of texts, not by their bytes.
#ifndef TEXTCHECK_ENGLISH_TEXTS_H_
#define TEXTCHECK_ENGLISH_TEXTS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "textcheck/slot_originals.h"

// A text by a key made of its hash and its size, and its size.
struct TextKey {
  std::uint64_t key;
  std::uint64_t size;
};

TextKey text_key(std::string_view text);

struct HeldText {
  std::uint64_t key;     // of the text's hash and size
  std::uint32_t offset;  // of its 0x30, from the entry's start
  // The zero bytes after its closing 0x0D, up to the next other byte or the
  // end of the data.
  std::uint32_t zeros;
};

// Finds the texts in an entry's data, given in pieces of any size.
struct TextIndexScan {
  std::vector<HeldText> texts;
  // Where each text begun in the bytes since the last zero byte begins, and
  // the hash of those bytes up to it.
  struct Start {
    std::uint32_t offset;
    std::uint64_t hash_before;
  };
  std::vector<Start> starts;
  std::uint64_t scanned = 0;
  std::uint64_t hash = 0;              // of the bytes since the first start
  std::uint64_t hash_before_last = 0;  // of the same bytes but the last
  char last_byte = 0;
  std::uint64_t zeros_from = 0;       // where the zero bytes after the last texts begin
  std::size_t waiting_for_zeros = 0;  // the first text whose zeros are still being counted
  bool in_zeros = false;
};

void index_text_bytes(TextIndexScan& scan, std::string_view piece);

// The texts found, by key and then by offset.
std::vector<HeldText> finish_text_index(TextIndexScan& scan);

// The index of the bytes from start up to end of the part, as they were
// before textpatch first wrote there, read in pieces. Offsets count from start.
std::vector<HeldText> index_entry_texts(const SlotOriginals& originals, FileHandle part_file,
                                        std::uint32_t part, std::uint64_t start, std::uint64_t end);

// A place of a text, as a string id names a slot.
struct TextPlace {
  std::uint32_t offset;
  std::uint32_t length;
};

// Where the index holds a text of either key, by offset. The length covers
// the text and its zero bytes: slot_length when the text fits in it with
// only zero bytes after it, else up to the next byte that is not zero.
std::vector<TextPlace> find_text(const std::vector<HeldText>& index, const TextKey (&forms)[2],
                                 std::uint32_t slot_length);

#endif  // TEXTCHECK_ENGLISH_TEXTS_H_
