#include "textcheck/slot_holds.h"

#include <limits>

#include "game/char_table.h"
#include "game/slot.h"

namespace {

constexpr std::size_t SHOWN_CHARACTERS = 24;

// Appends the byte as two upper-case hexadecimal digits, as "%02X" does.
void append_hex(std::string& out, char c) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += DIGITS[byte >> 4];
  out += DIGITS[byte & 0x0F];
}

}  // namespace

const char* slot_holds_word(SlotHolds holds) {
  switch (holds) {
    case SlotHolds::English:
      return "english";
    case SlotHolds::Translation:
      return "translation";
    case SlotHolds::Other:
      return "other";
    case SlotHolds::NoText:
      break;
  }
  return "no-text";
}

std::string decoded_text(std::string_view text) {
  const std::size_t size = decode_text(text, nullptr, std::numeric_limits<std::size_t>::max());
  std::string bytes(size, '\0');
  decode_text(text, reinterpret_cast<unsigned char*>(bytes.data()), size);
  return bytes;
}

SlotHolds what_slot_holds(std::string_view slot_bytes, std::string_view english_text,
                          bool without_english, std::string_view translation) {
  std::string_view held;
  if (!game_text_of(slot_bytes, held)) {
    return SlotHolds::NoText;
  }
  if (!without_english) {
    std::string converted(english_text);
    remap_text(converted);
    if (held == decoded_text(english_text) || held == decoded_text(converted)) {
      return SlotHolds::English;
    }
  }
  return held == decoded_text(translation) ? SlotHolds::Translation : SlotHolds::Other;
}

std::string shown_as_written(std::string_view bytes) {
  std::string shown;
  for (const char c : bytes) {
    const bool escaped = static_cast<unsigned char>(c) < 0x20 || c == '{';
    if (shown.size() + (escaped ? 4 : 1) > SHOWN_CHARACTERS) {
      return shown + "...";
    }
    if (escaped) {
      shown += '{';
      append_hex(shown, c);
      shown += '}';
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string first_bytes_in_hex(std::string_view bytes) {
  std::string hex;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
    if (i != 0) {
      hex += ' ';
    }
    append_hex(hex, bytes[i]);
  }
  return hex;
}
