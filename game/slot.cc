#include "game/slot.h"

#include <cassert>
#include <cstring>
#include <string_view>

#include "game/archive_directory.h"
#include "text/byte_scan.h"
#include "text/characters.h"
#include "text/hex_scanner.h"

namespace {

// Two hexadecimal digits as "%02X" reads them; false unless both are digits.
bool read_two_hex_digits(const char* digits, unsigned& value) {
  const unsigned high = hex_digit_value(digits[0]);
  const unsigned low = hex_digit_value(digits[1]);
  value = high << 4 | low;
  return ((high | low) & NOT_HEX_DIGIT) == 0;
}

// The escape rule, for any text and any form of escape: the text ends at its
// first zero byte; each character other than { gives itself; a { gives the
// number that "%02X" reads from the characters after it, and the walk moves on
// four characters from the brace, the fourth one unseen, or to the text's end.
// Decodes from decoded_to on, storing at most limit bytes at out, or only
// counting them when out is null; decoded_to moves on, to the text's size once
// it is all decoded. The fast paths hand every case but the usual ones here;
// kept out of line, so that they stay small.
[[gnu::noinline]] std::size_t decode_any_text(std::string_view translated_text,
                                              std::size_t& decoded_to, unsigned char* out,
                                              std::size_t limit, TextNotes* notes) {
  const char* text = translated_text.data();
  const std::size_t size = translated_text.size();
  std::size_t at = decoded_to;
  const void* zero = std::memchr(text + at, '\0', size - at);
  const std::size_t text_end =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : size;
  std::size_t stored = 0;
  while (at < text_end && stored < limit) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte != '{') {
      ++at;
    } else {
      std::string_view digits(text + at + 1, text_end - at - 1);
      std::uint32_t value = 0;
      const bool two_digits =
          digits.size() >= 2 && is_hex_digit(digits[0]) && is_hex_digit(digits[1]);
      scan_hex(digits, 2, value);
      byte = static_cast<unsigned char>(value & 0xFF);
      if (!two_digits && notes != nullptr) {
        if (notes->odd_escapes < sizeof notes->odd_escape_bytes) {
          notes->odd_escape_bytes[notes->odd_escapes] = byte;
        }
        ++notes->odd_escapes;
      }
      at += 4;
    }
    if (out != nullptr) {
      out[stored] = byte;
    }
    ++stored;
  }
  decoded_to = at >= text_end ? size : at;
  return stored;
}

// Whether decode_any_text makes the byte value of the escape at at and moves
// on past it.
[[maybe_unused]] bool decoded_alike(const char* text, std::size_t size, std::size_t at,
                                    unsigned value) {
  std::size_t decoded_to = at;
  unsigned char byte = 0;
  return decode_any_text({text, size}, decoded_to, &byte, 1, nullptr) == 1 && byte == value &&
         (decoded_to == at + 4 || decoded_to == size);
}

// The usual escape at the brace at at: two hexadecimal digits and a closing
// character inside the text that is no zero byte. The fast paths decode such
// an escape themselves, to the byte of its digits and four characters on, as
// decode_any_text does; any other they leave to it.
inline bool read_usual_escape(const char* text, std::size_t size, std::size_t at, unsigned& value) {
  const bool usual =
      at + 3 < size && text[at + 3] != '\0' && read_two_hex_digits(text + at + 1, value);
  assert(!usual || decoded_alike(text, size, at, value));
  return usual;
}

// Copies fewer bytes than a step, in a few moves that may overlap.
void copy_short(unsigned char* out, const char* in, std::size_t count) {
  if (count >= 8) {
    std::memcpy(out, in, 8);
    std::memcpy(out + count - 8, in + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(out, in, 4);
    std::memcpy(out + count - 4, in + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = static_cast<unsigned char>(in[i]);
    }
  }
}

// The braces and zero bytes of the text's last characters, from at on, fewer
// than a step; bit 0 stands for the one at at.
[[gnu::always_inline]] inline unsigned last_braces_or_zeros(const char* text, std::size_t size,
                                                            std::size_t at) {
  const std::size_t left = size - at;
  if (size >= BYTE_STEP) {
    // The step that ends with the text, and overlaps what is decoded already.
    return brace_or_zero_mask(text + size - BYTE_STEP) >> (BYTE_STEP - left);
  }
  const char* found = find_brace_or_zero(text + at, text + size);
  return found == text + size ? 0 : 1u << (found - (text + at));
}

// Decodes the escape at at when it is a usual one: stores its byte at out,
// when STORES is set, and moves at and stored on past it.
template <bool STORES>
[[gnu::always_inline]] inline bool take_usual_escape(const char* text, std::size_t size,
                                                     std::size_t& at, unsigned char* out,
                                                     std::size_t& stored) {
  unsigned value = 0;
  if (text[at] != '{' || !read_usual_escape(text, size, at, value)) {
    return false;
  }
  if (STORES) {
    out[stored] = static_cast<unsigned char>(value);
  }
  ++stored;
  at += 4;
  return true;
}

// Decodes a text from at on, as decode_any_text does, storing at most limit
// bytes at out when STORES is set, else only counting them: plain characters
// a step at a time and usual escapes here, the rest of the text from the first
// other brace or zero byte by decode_any_text. Inlined where it is called, so
// that its state stays in registers.
template <bool STORES>
[[gnu::always_inline]] inline std::size_t decode_from(std::string_view translated_text,
                                                      std::size_t& decoded_to, unsigned char* out,
                                                      std::size_t limit, TextNotes* notes) {
  const char* text = translated_text.data();
  const std::size_t size = translated_text.size();
  std::size_t at = decoded_to;
  std::size_t stored = 0;
  while (at < size && stored < limit) {
    // The characters up to the next brace stand for themselves. Whole steps
    // are stored at once; what follows a brace in one is stored again over it.
    bool at_brace = false;
    // Where in the text the characters or the room run out, whichever first:
    // a plain step takes as many of either.
    std::size_t steps_end = at + (size - at < limit - stored ? size - at : limit - stored);
    while (steps_end - at >= BYTE_STEP) {
      // Each character up to steps_end takes at most one byte of room, so a
      // whole step stored here stays inside the limit.
      assert(steps_end <= size && steps_end - at <= limit - stored);
      if (STORES) {
        std::memcpy(out + stored, text + at, BYTE_STEP);
      }
      const unsigned braces = brace_or_zero_mask(text + at);
      if (braces != 0) {
        const auto run = static_cast<std::size_t>(__builtin_ctz(braces));
        stored += run;
        at += run;
        if (take_usual_escape<STORES>(text, size, at, out, stored)) {
          // Four characters gave one byte: the room reaches three characters
          // further, which keeps the assertion above.
          steps_end = steps_end + 3 < size ? steps_end + 3 : size;
          continue;
        }
        at_brace = true;
        break;
      }
      stored += BYTE_STEP;
      at += BYTE_STEP;
    }
    if (!at_brace) {
      if (at == size || stored == limit) {
        break;
      }
      // Fewer characters or less room left than a step.
      const unsigned braces = size - at >= BYTE_STEP ? brace_or_zero_mask(text + at)
                                                     : last_braces_or_zeros(text, size, at);
      std::size_t run = braces == 0 ? size - at : static_cast<std::size_t>(__builtin_ctz(braces));
      if (run > limit - stored) {
        run = limit - stored;
      }
      if (STORES) {
        copy_short(out + stored, text + at, run);
      }
      stored += run;
      at += run;
      if (at == size || stored == limit) {
        break;
      }
    }
    if (take_usual_escape<STORES>(text, size, at, out, stored)) {
      continue;
    }
    stored += decode_any_text(translated_text, at, STORES ? out + stored : nullptr, limit - stored,
                              notes);
    break;
  }
  decoded_to = at;
  return stored;
}

// Texts up to this many characters are decoded by decode_short_text.
constexpr std::size_t SHORT_TEXT = 64;

// Copies fewer than SHORT_TEXT + 1 characters into a buffer of
// SHORT_TEXT + BYTE_STEP bytes and zeroes the step behind them, so that whole
// steps may be read up to a step past the text. Gives the marks of the text's
// braces and zero bytes, bit i for character i, found in the same pass.
std::uint64_t copy_padded(char* padded, const char* text, std::size_t size) {
  static constexpr char ZEROS[BYTE_STEP] = {};
  std::memcpy(padded + size, ZEROS, BYTE_STEP);
  if (size < BYTE_STEP) {
    copy_short(reinterpret_cast<unsigned char*>(padded), text, size);
    // The zero bytes behind the text are no part of it.
    return brace_or_zero_mask(padded) & ((1u << size) - 1);
  }
  // Steps written out, since a loop here becomes a string move. The last
  // step ends with the text and may overlap the one before it.
  static_assert(SHORT_TEXT == 4 * BYTE_STEP, "three steps and the last");
  const auto copy_step = [padded, text](std::size_t at) {
    return std::uint64_t{copy_step_marking_braces_or_zeros(padded + at, text + at)} << at;
  };
  std::uint64_t marks = 0;
  if (size > BYTE_STEP) {
    marks |= copy_step(0);
    if (size > 2 * BYTE_STEP) {
      marks |= copy_step(BYTE_STEP);
      if (size > 3 * BYTE_STEP) {
        marks |= copy_step(2 * BYTE_STEP);
      }
    }
  }
  const std::size_t last = size - BYTE_STEP;
  return marks | std::uint64_t{copy_step_marking_braces_or_zeros(padded + last, text + last)}
                     << last;
}

// Moves count characters in whole steps: up to a step more is read and stored.
void copy_in_steps(unsigned char* out, const char* in, std::size_t count) {
  std::size_t at = 0;
  do {
    std::memcpy(out + at, in + at, BYTE_STEP);
    at += BYTE_STEP;
  } while (at < count);
}

// Decodes a text of at most SHORT_TEXT characters whole, as decode_text does
// without a limit, and gives the number of bytes it decodes to; out takes
// them and needs room for a step more. Gives false for a text with a zero byte
// or with an escape other than the usual: decode_text takes those.
// The braces and zero bytes of the whole text are found at once, and the
// characters between them are moved a step at a time.
bool decode_short_text(std::string_view text, unsigned char* out, std::size_t& decoded) {
  const std::size_t size = text.size();
  // The zeroed step behind the text in padded lets every move below read a
  // whole step, up to a step past the text.
  assert(size <= SHORT_TEXT);
  char padded[SHORT_TEXT + BYTE_STEP];
  std::uint64_t marks = copy_padded(padded, text.data(), size);
  std::size_t at = 0;
  std::size_t stored = 0;
  while (marks != 0) {
    const auto mark = static_cast<unsigned>(__builtin_ctzll(marks));
    copy_in_steps(out + stored, padded + at, mark - at);
    stored += mark - at;
    unsigned value = 0;
    if (padded[mark] != '{' || !read_usual_escape(padded, size, mark, value)) {
      return false;
    }
    out[stored++] = static_cast<unsigned char>(value);
    at = mark + 4;
    marks &= ~((std::uint64_t{2} << (at - 1)) - 1);
  }
  copy_in_steps(out + stored, padded + at, size - at);
  decoded = stored + size - at;
  return true;
}

// Fills count bytes with zeros: short fills in a few stores that may overlap.
void fill_zeros(unsigned char* out, std::size_t count) {
  static constexpr unsigned char ZEROS[BYTE_STEP] = {};
  if (count > 4 * BYTE_STEP) {
    std::memset(out, 0, count);
  } else if (count >= BYTE_STEP) {
    for (std::size_t at = 0; at + BYTE_STEP < count; at += BYTE_STEP) {
      std::memcpy(out + at, ZEROS, BYTE_STEP);
    }
    std::memcpy(out + count - BYTE_STEP, ZEROS, BYTE_STEP);
  } else {
    copy_short(out, reinterpret_cast<const char*>(ZEROS), count);
  }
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
  if (string_id_line.size() - at >= 17 && string_id_line[at + 8] == ' ') {
    // Both numbers are read at once: a byte at a time costs more than the
    // rest of the line.
    std::uint32_t numbers[2] = {};
    if (read_two_hex_numbers(string_id_line.data() + at, string_id_line.data() + at + 9, numbers)) {
      string_offset = numbers[0];
      slot_length = numbers[1];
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
  if (notes != nullptr) {
    *notes = {};
    notes->zero_byte = std::memchr(translated_text.data(), '\0', translated_text.size()) != nullptr;
  }
  std::size_t at = 0;
  return out != nullptr ? decode_from<true>(translated_text, at, out, limit, notes)
                        : decode_from<false>(translated_text, at, out, limit, notes);
}

std::uint64_t part_file_room(const FileLayer& files, FileHandle part_file) {
  if (!files.is_regular(part_file)) {
    return 0;
  }
  const std::int64_t size = files.size(part_file);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

SlotTextRun read_slot_frame(SlotFrame& frame, std::string_view piece) {
  using Stage = SlotFrame::Stage;
  const char* bytes = piece.data();
  const std::size_t size = piece.size();
  SlotTextRun run = {0, 0};
  std::size_t i = 0;
  while (i < size) {
    switch (frame.stage) {
      case Stage::Mark: {
        const char wanted = static_cast<char>(frame.taken == 0 ? SLOT_MARK : CARRIAGE_RETURN);
        if (bytes[i] != wanted) {
          frame.stage = Stage::Broken;
          frame.broken_at = frame.taken;
        } else if (frame.taken + 1 == SLOT_TEXT_AT) {
          frame.stage = Stage::Text;
        }
        frame.last_byte = bytes[i];
        ++frame.taken;
        ++i;
        break;
      }
      case Stage::Text: {
        const void* zero = std::memchr(bytes + i, '\0', size - i);
        const std::size_t end =
            zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes)
                            : size;
        run = {i, end};
        take_slot_text(frame, bytes + i, end - i);
        i = end;
        if (zero != nullptr) {
          take_slot_zero(frame);
          ++i;
        }
        break;
      }
      case Stage::Fill: {
        const std::size_t zeros = zero_fill_size(bytes + i, size - i);
        frame.taken += zeros;
        i += zeros;
        if (i < size) {
          frame.stage = Stage::Broken;
          frame.broken_at = frame.taken;
        }
        break;
      }
      case Stage::Broken:
        frame.taken += size - i;
        return run;
    }
  }
  return run;
}

std::size_t zero_fill_size(const char* bytes, std::size_t size) {
  // Zero fill runs long behind the last text of an entry: whole blocks are
  // compared with zero bytes at the speed of memcmp.
  static const char ZERO_BLOCK[4096] = {};
  std::size_t at = 0;
  while (size - at >= sizeof ZERO_BLOCK &&
         std::memcmp(bytes + at, ZERO_BLOCK, sizeof ZERO_BLOCK) == 0) {
    at += sizeof ZERO_BLOCK;
  }
  for (; at + sizeof(std::uint64_t) <= size; at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + at, sizeof word);
    if (word != 0) {
      break;
    }
  }
  while (at < size && bytes[at] == '\0') {
    ++at;
  }
  return at;
}

bool game_text_of(std::string_view slot_bytes, std::string_view& text) {
  SlotFrame frame;
  read_slot_frame(frame, slot_bytes);
  std::uint64_t size = 0;
  if (!slot_frame_text(frame, size)) {
    return false;
  }
  text = slot_bytes.substr(SLOT_TEXT_AT, static_cast<std::size_t>(size));
  return true;
}

PartFileRoom entry_room(const ArchiveDirectory& directory, std::uint32_t first_sector,
                        std::uint64_t part_file_size) {
  const std::uint32_t part = part_of_sector(first_sector);
  return {part, part_file_size, sector_byte_offset(first_sector),
          part == 0 ? directory.image.size() : 0};
}

SlotFate place_slot(const PartFileRoom& room, std::uint64_t position, std::uint32_t slot_length) {
  if (position < room.directory_end) {
    return SlotFate::OverDirectory;
  }
  if (position > room.size || slot_length > room.size - position) {
    return SlotFate::Outside;
  }
  return SlotFate::ToWrite;
}

SlotPlan plan_slot(std::string_view translated_text, std::string_view string_id_line,
                   const PartFileRoom& room, const SlotImage& image) {
  SlotPlan plan = {SlotFate::BadStringId, 0, 0, 0, false, false};
  if (!parse_string_id(string_id_line, plan.string_offset, plan.slot_length,
                       &plan.overlong_number)) {
    return plan;
  }
  plan.position = room.entry_position + plan.string_offset;
  if (plan.slot_length < SMALLEST_SLOT) {
    plan.fate = SlotFate::Short;
    return plan;
  }
  // The text can't decode to more bytes than it has characters: one shorter
  // than the room for it always fits.
  const std::size_t text_room = plan.slot_length - 2;
  const std::size_t limit = translated_text.size() < text_room ? translated_text.size() : text_room;
  if (plan.slot_length <= image.size) {
    std::size_t text_size = 0;
    // decode_short_text stores up to a step past the text: the image has room for it.
    if (translated_text.size() <= SHORT_TEXT && image.size >= 2 + SHORT_TEXT + BYTE_STEP &&
        decode_short_text(translated_text, image.bytes + 2, text_size)) {
      text_size = text_size < limit ? text_size : limit;
    } else {
      text_size = decode_text(translated_text, image.bytes + 2, limit);
    }
    if (text_size == text_room) {
      plan.fate = SlotFate::Overdraft;
      return plan;
    }
    image.bytes[0] = SLOT_MARK;
    image.bytes[1] = CARRIAGE_RETURN;
    image.bytes[2 + text_size] = CARRIAGE_RETURN;
    fill_zeros(image.bytes + text_size + SLOT_FRAME_SIZE,
               plan.slot_length - text_size - SLOT_FRAME_SIZE);
    plan.made_in_image = true;
  } else if (limit == text_room && decode_text(translated_text, nullptr, limit) == text_room) {
    plan.fate = SlotFate::Overdraft;
    return plan;
  }
  plan.fate = place_slot(room, plan.position, plan.slot_length);
  return plan;
}

std::size_t make_slot_bytes(SlotBytes& slot, unsigned char* out, std::size_t room) {
  const std::uint64_t left = slot.slot_length - slot.made;
  const std::size_t count = left < room ? static_cast<std::size_t>(left) : room;
  std::size_t made = 0;
  for (; made < count && slot.made + made < 2; ++made) {
    out[made] = slot.made + made == 0 ? SLOT_MARK : CARRIAGE_RETURN;
  }
  if (!slot.text_closed) {
    made +=
        decode_from<true>(slot.translated_text, slot.text_at, out + made, count - made, nullptr);
    if (slot.text_at >= slot.translated_text.size() && made < count) {
      out[made++] = CARRIAGE_RETURN;
      slot.text_closed = true;
    }
  }
  if (slot.text_closed) {
    std::memset(out + made, 0, count - made);
    made = count;
  }
  slot.made += made;
  return made;
}

std::size_t next_slot_piece(const SlotPlan& plan, SlotBytes& slot, const SlotImage& image) {
  if (plan.made_in_image) {
    const std::size_t piece = slot.made == 0 ? plan.slot_length : 0;
    slot.made += piece;
    return piece;
  }
  return make_slot_bytes(slot, image.bytes, image.size);
}
