/*
 * Works out what one record puts into its slot and writes it. plan_slot ties the steps together:
 * it parses the string id line, decodes the text into head, and asks place_slot whether the slot
 * lies clear of the directory and inside its part file. write_slot then takes that head and adds
 * the zero fill. Parsing and decoding each have a quick path for well-made input and fall back on
 * scan_hex for the rest. The buffer that write_slot fills is shared by its calls, so two of them
 * must not run at once.
 */
#include "textpatch/slot.h"

#include <array>
#include <cstring>
#include <string_view>

#include "textpatch/archive_directory.h"
#include "textpatch/hex_scanner.h"

namespace {

constexpr unsigned char SLOT_MARK = 0x30;
constexpr unsigned char CARRIAGE_RETURN = 0x0D;

// Slots up to this size go out in one write; longer ones take their zero fill
// from it in pieces.
constexpr std::size_t SLOT_BUFFER_SIZE = 0x10000;
unsigned char slot_buffer[SLOT_BUFFER_SIZE];

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One bit above the largest digit value, 15. Values can be joined with | and tested once: 4 | 0x10
// has the bit set, while digits from 0 to 15 can't set it between them.
constexpr unsigned char NOT_HEX = 0x10;

constexpr std::array<unsigned char, 256> hex_digit_values() {
  std::array<unsigned char, 256> values{};
  for (int c = 0; c < 256; ++c) {
    values[static_cast<std::size_t>(c)] =
        c >= '0' && c <= '9'   ? static_cast<unsigned char>(c - '0')
        : c >= 'A' && c <= 'F' ? static_cast<unsigned char>(c - 'A' + 10)
        : c >= 'a' && c <= 'f' ? static_cast<unsigned char>(c - 'a' + 10)
                               : NOT_HEX;
  }
  return values;
}
constexpr std::array<unsigned char, 256> HEX_DIGIT_VALUE = hex_digit_values();

unsigned hex_digit_value(char c) {
  return HEX_DIGIT_VALUE[static_cast<unsigned char>(c)];
}

bool is_hex_digit(char c) {
  return hex_digit_value(c) != NOT_HEX;
}

// Eight hexadecimal digits, as well-made string id lines give both numbers.
bool read_eight_hex_digits(const char* digits, std::uint32_t& value) {
  std::uint32_t number = 0;
  unsigned seen = 0;
  for (int i = 0; i < 8; ++i) {
    const unsigned digit = hex_digit_value(digits[i]);
    seen |= digit;
    number = (number << 4) | (digit & 0xF);
  }
  value = number;
  return (seen & NOT_HEX) == 0;
}

}  // namespace

bool parse_string_id(std::string_view string_id_line, std::uint32_t& string_offset,
                     std::uint32_t& slot_length, bool* overlong) {
  // The usual form first, "XXXXXXXX XXXXXXXX" after blanks, which reads as
  // "%08X %08X" reads it; anything else goes through the scanner.
  std::size_t at = 0;
  while (at < string_id_line.size() && is_blank(string_id_line[at])) {
    ++at;
  }
  // Seventeen characters are eight digits, a space and eight digits, which puts the second number
  // at at + 9. Both go into locals first, so a failed try leaves the caller's numbers alone.
  if (string_id_line.size() - at >= 17 && string_id_line[at + 8] == ' ') {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (read_eight_hex_digits(string_id_line.data() + at, first) &&
        read_eight_hex_digits(string_id_line.data() + at + 9, second)) {
      string_offset = first;
      slot_length = second;
      // The first number was followed by a space, so only the second can be too long here.
      if (overlong != nullptr) {
        *overlong = string_id_line.size() - at > 17 && is_hex_digit(string_id_line[at + 17]);
      }
      return true;
    }
  }
  std::string_view rest = string_id_line;
  // A digit right after a number is one the scan did not take.
  const auto digit_left = [&rest] { return !rest.empty() && is_hex_digit(rest.front()); };
  bool offset_overlong = false;
  bool read = scan_hex(rest, 8, string_offset);
  if (read) {
    // Asked before the second scan, which moves rest on: in 1234567890 the first number takes
    // 12345678 and the 9 still stands at the front.
    offset_overlong = digit_left();
    read = scan_hex(rest, 8, slot_length);
  }
  if (overlong != nullptr) {
    *overlong = offset_overlong || (read && digit_left());
  }
  return read;
}

std::size_t decode_text(std::string_view translated_text, unsigned char* out, std::size_t limit,
                        TextNotes* notes) {
  const char* text = translated_text.data();
  // The text ends at its first zero byte, also where an escape steps over it.
  const void* zero = std::memchr(text, '\0', translated_text.size());
  const std::size_t text_size =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text)
                      : translated_text.size();
  if (notes != nullptr) {
    *notes = {};
    notes->zero_byte = text_size < translated_text.size();
  }
  std::size_t at = 0;
  std::size_t stored = 0;
  while (at < text_size && stored < limit) {
    if (text[at] != '{') {
      // The characters up to the next brace stand for themselves.
      const void* brace = std::memchr(text + at, '{', text_size - at);
      const std::size_t run_end =
          brace != nullptr ? static_cast<std::size_t>(static_cast<const char*>(brace) - text)
                           : text_size;
      const std::size_t run = run_end - at < limit - stored ? run_end - at : limit - stored;
      if (out != nullptr) {
        std::memcpy(out + stored, text + at, run);
      }
      stored += run;
      at += run;
      continue;
    }
    // An escape is four characters, {XX}; its closing character is not looked at.
    // Two digits read as "%02X" reads them; anything else goes through the scanner.
    std::uint32_t value = 0;
    const unsigned high = at + 2 < text_size ? hex_digit_value(text[at + 1]) : NOT_HEX;
    const unsigned low = at + 2 < text_size ? hex_digit_value(text[at + 2]) : NOT_HEX;
    if (((high | low) & NOT_HEX) == 0) {
      value = high << 4 | low;
    } else {
      std::string_view digits(text + at + 1, text_size - at - 1);
      scan_hex(digits, 2, value);
      if (notes != nullptr) {
        // The array keeps the first eight bytes; the count goes on past it.
        if (notes->odd_escapes < sizeof notes->odd_escape_bytes) {
          notes->odd_escape_bytes[notes->odd_escapes] = static_cast<unsigned char>(value & 0xFF);
        }
        ++notes->odd_escapes;
      }
    }
    if (out != nullptr) {
      out[stored] = static_cast<unsigned char>(value & 0xFF);
    }
    ++stored;
    // May step past the end for a cut escape, as from 1 to 5 in the three characters a{4, which
    // ends the loop.
    at += 4;
  }
  return stored;
}

std::uint64_t part_file_room(FileHandle part_file) {
  if (!is_regular_file(part_file)) {
    return 0;
  }
  const std::int64_t size = file_size64(part_file);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

SlotFate place_slot(const PartFileRoom& room, std::uint64_t position, std::uint32_t slot_length) {
  // Asked first, so a slot that starts in the directory and also runs past the file's end counts
  // as OverDirectory. Comparing the start is enough, since the slot only reaches forward from it.
  if (room.part == 0 && position < archive_directory.image_size) {
    return SlotFate::OverDirectory;
  }
  // The first comparison keeps the subtraction from wrapping. With size 16384 and position 16381
  // three bytes are left, so a slot of 4 is Outside.
  if (position > room.size || slot_length > room.size - position) {
    return SlotFate::Outside;
  }
  return SlotFate::Written;
}

SlotPlan plan_slot(std::string_view translated_text, std::string_view string_id_line,
                   const PartFileRoom& room, std::vector<unsigned char>& head) {
  SlotPlan plan = {SlotFate::BadStringId, 0, 0, 0, false};
  if (!parse_string_id(string_id_line, plan.string_offset, plan.slot_length,
                       &plan.overlong_number)) {
    return plan;
  }
  plan.position = room.entry_position + plan.string_offset;
  if (plan.slot_length < SMALLEST_SLOT) {
    plan.fate = SlotFate::Short;
    return plan;
  }
  // The text can't decode to more bytes than it has characters, so the head
  // never needs more than that, whatever the slot's length.
  const std::size_t text_room = plan.slot_length - 2;
  const std::size_t limit = translated_text.size() < text_room ? translated_text.size() : text_room;
  head.resize(limit + SLOT_FRAME_SIZE);
  const std::size_t text_size = decode_text(translated_text, head.data() + 2, limit);
  // text_room counts the closing 0x0D too. A slot of 6 has room for 4: abc decodes to 3 and fits,
  // abcd fills all 4 and leaves no place for the 0x0D.
  if (text_size == text_room) {
    plan.fate = SlotFate::Overdraft;
    return plan;
  }
  // The place is judged after the fit, so a text that is too long is an Overdraft even where the
  // slot would lie outside.
  plan.fate = place_slot(room, plan.position, plan.slot_length);
  head[0] = SLOT_MARK;
  head[1] = CARRIAGE_RETURN;
  head[2 + text_size] = CARRIAGE_RETURN;
  head.resize(text_size + SLOT_FRAME_SIZE);
  return plan;
}

bool write_slot(FileHandle part_file, std::uint64_t position,
                const std::vector<unsigned char>& head, std::uint32_t slot_length) {
  // head must not be longer than slot_length; plan_slot sees to that, as it turns down a text that
  // leaves no byte for the 0x0D.
  if (slot_length <= SLOT_BUFFER_SIZE) {
    std::memcpy(slot_buffer, head.data(), head.size());
    std::memset(slot_buffer + head.size(), 0, slot_length - head.size());
    return write_file_at(part_file, position, slot_buffer, slot_length) ==
           static_cast<std::int64_t>(slot_length);
  }
  if (write_file_at(part_file, position, head.data(), head.size()) !=
      static_cast<std::int64_t>(head.size())) {
    return false;
  }
  std::memset(slot_buffer, 0, SLOT_BUFFER_SIZE);
  std::uint64_t done = head.size();
  // For a head of 6 bytes and a slot of 0x18000 the fill goes out as 65536 and then 32762 bytes.
  while (done < slot_length) {
    const std::uint64_t left = slot_length - done;
    const std::size_t piece =
        left < SLOT_BUFFER_SIZE ? static_cast<std::size_t>(left) : SLOT_BUFFER_SIZE;
    if (write_file_at(part_file, position + done, slot_buffer, piece) !=
        static_cast<std::int64_t>(piece)) {
      return false;
    }
    done += piece;
  }
  return true;
}
