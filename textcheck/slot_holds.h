// What a slot held before textpatch first wrote it: a text of the game or
// not, and if so whose. Every slot of the game holds its text the way
// textpatch writes one, so a slot whose numbers are wrong shows it here.
//
// A slot is read in pieces of any size and only what tells whose text it
// holds is kept, so that a slot of any length takes no memory of its own.
#ifndef TEXTCHECK_SLOT_HOLDS_H_
#define TEXTCHECK_SLOT_HOLDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/char_table.h"
#include "game/slot.h"

// Whether a byte the game holds stands for a byte of the English text: the
// byte as written; or, where the table converts it, the byte as converted or
// any byte above 0x7F, as the game may hold such a letter under another code
// than the table gives it now. A plain ASCII byte never stands for a letter
// the table converts.
inline bool holds_english_byte(unsigned char held, unsigned char written, unsigned char converted) {
  return held == written || (converted != written && (held == converted || held >= 0x80));
}

enum class SlotHolds { English, Translation, Other, NoText };

// The word of the --list column "holds".
const char* slot_holds_word(SlotHolds holds);

// A translation or an English text decoded into the bytes that a slot receives.
std::string decoded_text(std::string_view text);

// The texts a slot's original is compared with, decoded as a translation is.
struct SlotTexts {
  std::string english;            // as written
  std::string converted_english;  // as the character table converts it
  bool with_english = false;
  std::string translation;  // as the run writes it
  // The table converts none of the English text's bytes: converted_english
  // is left empty and english stands for it.
  bool converted_is_english = false;
};

// The English text as the character table converts it.
inline const std::string& converted_english(const SlotTexts& texts) {
  return texts.converted_is_english ? texts.english : texts.converted_english;
}

// without_english leaves the English text out, for a record whose English
// section has no [EngText] marker. translation is the text as the run writes it.
SlotTexts slot_texts(const CharTable& table, std::string_view english_text, bool without_english,
                     std::string_view translation);

// The same into texts, whose room serves record after record; the translation
// is given decoded, as the slot's image holds it.
void fill_slot_texts(SlotTexts& texts, const CharTable& table, std::string_view english_text,
                     bool without_english, std::string_view decoded_translation);

constexpr std::uint64_t NO_TEXT_DIFFERENCE = UINT64_MAX;

// How far the bytes of a slot, from its first on, are read.
struct SlotScan {
  SlotFrame frame;
  // The bytes from the third on are, so far, those of the text followed by
  // its closing 0x0D.
  bool english_alike = true;
  bool converted_alike = true;
  bool translation_alike = true;
  // The first byte of the text that differs from the English text as written.
  std::uint64_t english_difference = NO_TEXT_DIFFERENCE;
};

// Takes the slot's next bytes.
void scan_slot_bytes(SlotScan& scan, const SlotTexts& texts, std::string_view piece);

// Whether no further byte can make the slot hold a text of the game.
inline bool slot_scan_settled(const SlotScan& scan) {
  return scan.frame.stage == SlotFrame::Stage::Broken;
}

struct SlotFinding {
  SlotHolds holds;
  std::uint64_t text_size;  // of the text held, unless NoText
  // Of Other: the first byte at which the text held and the English text
  // as written differ, counted from 0.
  std::uint64_t difference;
};

// Whose text the bytes scanned hold: the English text where each byte of the
// slot holds its byte as holds_english_byte says, or as the table converts it.
SlotFinding finish_slot_scan(const SlotScan& scan, const SlotTexts& texts);

// The same for a slot whose bytes are all at hand.
SlotHolds what_slot_holds(const CharTable& table, std::string_view slot_bytes,
                          std::string_view english_text, bool without_english,
                          std::string_view translation);

// How many bytes of a text are shown before the place where two texts differ.
constexpr std::size_t SHOWN_BEFORE_DIFFERENCE = 8;
// How many bytes of a text from the place of a difference on a window must
// hold for shown_around to tell whether the text goes on.
constexpr std::size_t SHOWN_FROM_DIFFERENCE = 17;

// A text around the place where it differs, as a base file writes it ({XX}
// for a byte below 0x20 and for a {): window holds its bytes from byte from
// on, from is difference less SHOWN_BEFORE_DIFFERENCE or 0, and text_size is
// the whole text's size. "..." stands for what is left out before and after.
std::string shown_around(std::string_view window, std::uint64_t from, std::uint64_t difference,
                         std::uint64_t text_size);

// Where the window that shown_around shows begins, and its size in a text of
// text_size bytes.
std::uint64_t shown_from(std::uint64_t difference);
std::size_t shown_window_size(std::uint64_t difference, std::uint64_t text_size);

#endif  // TEXTCHECK_SLOT_HOLDS_H_
