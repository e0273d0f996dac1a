/*
 * Judges whose text a slot's bytes hold without keeping those bytes. The candidate texts are first
 * decoded into a SlotTexts. The slot's bytes then pass in order, piece by piece, through a
 * SlotScan: its frame finds the text, and its flags turn false for good once that text departs
 * from a candidate. Finishing the scan weighs the flags together with the text's size, so the same
 * SlotTexts must serve a scan from first piece to finish. The last functions choose and print a
 * short window around a difference.
 */
#include "textcheck/slot_holds.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "game/char_table.h"
#include "game/slot.h"

namespace {

// Characters shown from the place of a difference on, an escape never cut.
constexpr std::size_t SHOWN_AFTER = 16;

constexpr char CLOSING = static_cast<char>(CARRIAGE_RETURN);

// Appends the byte as two upper-case hexadecimal digits, as "%02X" does.
void append_hex(std::string& out, char c) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  out += DIGITS[byte >> 4];
  out += DIGITS[byte & 0x0F];
}

bool shown_escaped(char c) {
  // The cast keeps bytes above 0x7F, negative where char is signed, from counting as below 0x20. A
  // bare { would read as the start of an escape.
  return static_cast<unsigned char>(c) < 0x20 || c == '{';
}

void append_shown(std::string& out, char c) {
  if (shown_escaped(c)) {
    out += '{';
    append_hex(out, c);
    out += '}';
  } else {
    out += c;
  }
}

// The first byte of run, which lies at byte at of the slot's text and its
// closing 0x0D, that differs from expected followed by that 0x0D; with
// converted, the English text as the table converts it, of the same size, a
// byte matches as holds_english_byte says. NO_TEXT_DIFFERENCE when none differs.
std::uint64_t first_mismatch(const std::string& expected, const std::string* converted,
                             std::uint64_t at, std::string_view run) {
  const std::uint64_t size = expected.size();
  std::size_t i = 0;
  // A stretch equal to expected matches with converted too, so it is passed over at once. On a
  // difference i stays 0 and the loop finds the place.
  if (at < size) {
    const auto same = static_cast<std::size_t>(std::min<std::uint64_t>(size - at, run.size()));
    if (std::memcmp(run.data(), expected.data() + at, same) == 0) {
      i = same;
    }
  }
  for (; i < run.size(); ++i) {
    const std::uint64_t k = at + i;
    // With "Hello" expected and "Hello\rX" held, the 0x0D at 5 passes as the closing one and the X
    // at 6 ends here.
    if (k > size) {
      return k;
    }
    if (k == size) {
      if (run[i] != CLOSING) {
        return k;
      }
      continue;
    }
    const auto want = static_cast<unsigned char>(expected[static_cast<std::size_t>(k)]);
    const auto held = static_cast<unsigned char>(run[i]);
    const bool matches =
        converted != nullptr
            ? holds_english_byte(
                  held, want, static_cast<unsigned char>((*converted)[static_cast<std::size_t>(k)]))
            : held == want;
    if (!matches) {
      return k;
    }
  }
  return NO_TEXT_DIFFERENCE;
}

// Compares bytes of the text, from byte at of it on, with each text still alike.
void compare_text_run(SlotScan& scan, const SlotTexts& texts, std::uint64_t at,
                      std::string_view run) {
  const bool converted_apart = !texts.converted_is_english;
  if (texts.with_english && scan.english_alike) {
    // first_mismatch pairs the two texts by position, so with unequal sizes converted would be
    // read out of step or past its end.
    const bool alike_sizes = texts.converted_english.size() == texts.english.size();
    scan.english_difference = first_mismatch(
        texts.english, converted_apart && alike_sizes ? &texts.converted_english : nullptr, at,
        run);
    scan.english_alike = scan.english_difference == NO_TEXT_DIFFERENCE;
  }
  // This tells more than the test above only where conversion changes the size. It must come
  // second, as it may take over the english_alike just set.
  if (texts.with_english && scan.converted_alike) {
    // A text the table leaves as it is matches as the English text does.
    scan.converted_alike = converted_apart ? first_mismatch(texts.converted_english, nullptr, at,
                                                            run) == NO_TEXT_DIFFERENCE
                                           : scan.english_alike;
  }
  if (scan.translation_alike) {
    scan.translation_alike =
        first_mismatch(texts.translation, nullptr, at, run) == NO_TEXT_DIFFERENCE;
  }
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

namespace {

// Decoding never makes a text longer: an escape of four bytes gives one.
void decode_into(std::string& bytes, std::string_view text) {
  // text must not view bytes, which is resized and overwritten while text is read. The second
  // resize cuts it to the decoded size.
  bytes.resize(text.size());
  bytes.resize(decode_text(text, reinterpret_cast<unsigned char*>(bytes.data()), text.size()));
}

}  // namespace

std::string decoded_text(std::string_view text) {
  std::string bytes;
  decode_into(bytes, text);
  return bytes;
}

void fill_slot_texts(SlotTexts& texts, const CharTable& table, std::string_view english_text,
                     bool without_english, std::string_view decoded_translation) {
  texts.with_english = !without_english;
  texts.translation.assign(decoded_translation);
  texts.english.clear();
  texts.converted_english.clear();
  texts.converted_is_english = true;
  if (without_english) {
    return;
  }
  decode_into(texts.english, english_text);
  // Unless the table changes ASCII bytes, an ASCII text stays as it is.
  if (!table.changes_ascii &&
      !has_upper_byte(english_text.data(), english_text.data() + english_text.size())) {
    return;
  }
  std::string& converted = texts.converted_english;
  converted.assign(english_text);
  remap_text(table, converted);
  if (std::string_view(converted) == english_text) {
    converted.clear();
  } else {
    texts.converted_is_english = false;
    // The copy gives decode_into a source apart from its target.
    const std::string remapped = converted;
    decode_into(converted, remapped);
  }
}

SlotTexts slot_texts(const CharTable& table, std::string_view english_text, bool without_english,
                     std::string_view translation) {
  SlotTexts texts;
  fill_slot_texts(texts, table, english_text, without_english, decoded_text(translation));
  return texts;
}

void scan_slot_bytes(SlotScan& scan, const SlotTexts& texts, std::string_view piece) {
  // The piece's place in the slot, read before read_slot_frame takes the piece. Text starts at the
  // slot's third byte, so a piece at slot byte 3 that opens with text is compared from text byte 3
  // + 0 - 2 = 1.
  const std::uint64_t piece_at = scan.frame.taken;
  const SlotTextRun run = read_slot_frame(scan.frame, piece);
  if (run.to > run.from) {
    compare_text_run(scan, texts, piece_at + run.from - SLOT_TEXT_AT,
                     piece.substr(run.from, run.to - run.from));
  }
}

SlotFinding finish_slot_scan(const SlotScan& scan, const SlotTexts& texts) {
  SlotFinding finding = {SlotHolds::NoText, 0, NO_TEXT_DIFFERENCE};
  if (!slot_frame_text(scan.frame, finding.text_size)) {
    return finding;
  }
  const std::uint64_t size = finding.text_size;
  // The flags speak only for bytes seen, so sizes must agree as well: "Hel" stays alike against
  // "Hel\rlo", its closing 0x0D matching the one inside that text. A translation equal to the
  // English text counts as English.
  if (texts.with_english && ((scan.english_alike && texts.english.size() == size) ||
                             (scan.converted_alike && converted_english(texts).size() == size))) {
    finding.holds = SlotHolds::English;
  } else if (scan.translation_alike && texts.translation.size() == size) {
    finding.holds = SlotHolds::Translation;
  } else {
    finding.holds = SlotHolds::Other;
    // Caps the place at the shorter text's end: "Hello\rX" against "Hello" mismatches at 6 but
    // gives 5. Without an English text the result is 0.
    const std::uint64_t shorter = std::min<std::uint64_t>(texts.english.size(), size);
    finding.difference = std::min(scan.english_difference, shorter);
  }
  return finding;
}

SlotHolds what_slot_holds(const CharTable& table, std::string_view slot_bytes,
                          std::string_view english_text, bool without_english,
                          std::string_view translation) {
  const SlotTexts texts = slot_texts(table, english_text, without_english, translation);
  SlotScan scan;
  scan_slot_bytes(scan, texts, slot_bytes);
  return finish_slot_scan(scan, texts).holds;
}

std::uint64_t shown_from(std::uint64_t difference) {
  return difference - std::min<std::uint64_t>(difference, SHOWN_BEFORE_DIFFERENCE);
}

std::size_t shown_window_size(std::uint64_t difference, std::uint64_t text_size) {
  const std::uint64_t end = std::min(text_size, difference + SHOWN_FROM_DIFFERENCE);
  const std::uint64_t from = shown_from(difference);
  // A difference at 16 in a text of 43 bytes gives end 33 and from 8, so 25 bytes. A text that
  // ends before from gives 0 instead of wrapping.
  return end > from ? static_cast<std::size_t>(end - from) : 0;
}

std::string shown_around(std::string_view window, std::uint64_t from, std::uint64_t difference,
                         std::uint64_t text_size) {
  std::string shown = from > 0 ? "..." : "";
  const auto before =
      static_cast<std::size_t>(std::min<std::uint64_t>(difference - from, window.size()));
  for (std::size_t i = 0; i < before; ++i) {
    append_shown(shown, window[i]);
  }
  std::size_t after = 0;
  for (std::size_t i = before; i < window.size(); ++i) {
    // Width counts printed characters: in a row of line feeds, four {0A} fill the 16 and the fifth
    // is left out.
    const std::size_t width = shown_escaped(window[i]) ? 4 : 1;
    if (after + width > SHOWN_AFTER) {
      return shown + "...";
    }
    append_shown(shown, window[i]);
    after += width;
  }
  // Seventeen bytes from the difference on would have returned inside the loop, so the window was
  // shorter and its end is checked against the text's.
  return from + window.size() < text_size ? shown + "..." : shown;
}
