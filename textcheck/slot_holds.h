// What a slot held before textpatch first wrote it: a text of the game or
// not, and if so whose. Every slot of the game holds its text the way
// textpatch writes one, so a slot whose numbers are wrong shows it here.
#ifndef TEXTCHECK_SLOT_HOLDS_H_
#define TEXTCHECK_SLOT_HOLDS_H_

#include <cstddef>
#include <string>
#include <string_view>

enum class SlotHolds { English, Translation, Other, NoText };

// The word of the --list column "holds".
const char* slot_holds_word(SlotHolds holds);

// Whose text the slot's original holds. The English text is compared as
// written and as the character table converts it, both decoded as a
// translation is; without_english leaves it out, for a record whose English
// section has no [EngText] marker. translation is the text as the run writes it.
SlotHolds what_slot_holds(std::string_view slot_bytes, std::string_view english_text,
                          bool without_english, std::string_view translation);

// Bytes as a base file writes them, {XX} for a byte below 0x20 and for a {,
// cut to 24 characters with "..." behind.
std::string shown_as_written(std::string_view bytes);

// The first four bytes in hexadecimal, separated by blanks.
std::string first_bytes_in_hex(std::string_view bytes);

// A translation or an English text decoded into the bytes that a slot receives.
std::string decoded_text(std::string_view text);

#endif  // TEXTCHECK_SLOT_HOLDS_H_
