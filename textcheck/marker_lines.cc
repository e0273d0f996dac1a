#include "textcheck/marker_lines.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

// What the reader does with a line of each section that opens no new one.
const char* const SECTION_FATES[RECORD_MARKER_COUNT] = {
    "English text, which it drops",
    "part of the translation, which it writes into the slot",
    "part of the string id line",
    "part of the record's end, which it drops up to the next [EngText] line",
};

// The longest word taken as a possible marker, its brackets counted.
constexpr std::size_t LONGEST_MARKER_LOOK_ALIKE = 16;

bool begins_with(std::string_view line, std::string_view marker) {
  return line.substr(0, marker.size()) == marker;
}

// A word as it is compared with the markers: without blanks, in small
// letters, and with < for >, so that [<<<] stands for [>>>].
std::string folded(std::string_view word) {
  std::string folded_word;
  for (const char c : word) {
    if (c == '<') {
      folded_word += '>';
    } else if (c != ' ' && c != '\t') {
      folded_word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return folded_word;
}

// Whether a becomes b by changing, adding or dropping at most one character,
// or by swapping two neighbouring ones.
bool at_most_one_edit_apart(const std::string& a, const std::string& b) {
  const std::string& shorter = a.size() <= b.size() ? a : b;
  const std::string& longer = a.size() <= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) {
    return false;
  }
  std::size_t same_front = 0;
  while (same_front < shorter.size() && shorter[same_front] == longer[same_front]) {
    ++same_front;
  }
  if (same_front == shorter.size()) {
    return true;
  }
  if (shorter.size() == longer.size() && same_front + 1 < shorter.size() &&
      shorter[same_front] == longer[same_front + 1] &&
      shorter[same_front + 1] == longer[same_front] &&
      shorter.compare(same_front + 2, std::string::npos, longer, same_front + 2) == 0) {
    return true;
  }
  const std::size_t skip = shorter.size() == longer.size() ? 1 : 0;
  return shorter.compare(same_front + skip, std::string::npos, longer, same_front + 1) == 0;
}

// The section whose marker a word probably means, or -1.
int marker_meant(std::string_view word) {
  const std::string word_folded = folded(word);
  for (int marker = 0; marker < RECORD_MARKER_COUNT; ++marker) {
    if (at_most_one_edit_apart(word_folded, folded(RECORD_MARKERS[marker]))) {
      return marker;
    }
  }
  return -1;
}

// The word at the start of a line, after blanks, that stands for a marker.
struct MarkerWord {
  int meant = -1;         // the section whose marker it stands for, or -1
  std::string_view text;  // as written
  bool exact = false;     // the marker itself
  bool at_start = false;  // with no blanks in front
};

// Takes as a marker's word the line's first word up to its first ], with or
// without a [ in front, or, when a [ opens the word, a marker's text without
// its ] (the line then goes on with other text).
MarkerWord marker_word(std::string_view line) {
  MarkerWord word;
  const std::size_t word_start = line.find_first_not_of(" \t");
  if (word_start == std::string_view::npos) {
    return word;
  }
  const std::string_view rest = line.substr(word_start);
  word.at_start = word_start == 0;
  // Only the line's start is looked at: a long line costs no more than a short one.
  const std::size_t word_end = rest.substr(0, LONGEST_MARKER_LOOK_ALIKE).find(']');
  if (word_end != std::string_view::npos) {
    word.text = rest.substr(0, word_end + 1);
    word.meant = marker_meant(word.text);
    if (word.meant >= 0) {
      word.exact = word.text == RECORD_MARKERS[word.meant];
      return word;
    }
  }
  if (rest[0] != '[') {
    return word;
  }
  for (int marker = 0; marker < RECORD_MARKER_COUNT; ++marker) {
    const std::string_view unclosed =
        RECORD_MARKERS[marker].substr(0, RECORD_MARKERS[marker].size() - 1);
    if (rest.size() >= unclosed.size() &&
        folded(rest.substr(0, unclosed.size())) == folded(unclosed)) {
      word.text = rest.substr(0, unclosed.size());
      word.meant = marker;
      return word;
    }
  }
  return word;
}

// Follows the records as their writer laid them out: a record begins at its
// [EngText] line, or at the first other marker line after the record before
// it ended.
void note_marker(MarkerLineScan& scan, int marker) {
  if (marker == ENGLISH_SECTION) {
    scan.record_line = scan.line_number;
    scan.record_ended = false;
  } else if (marker == RECORD_END_SECTION) {
    scan.record_ended = true;
  } else if (scan.record_ended) {
    scan.record_line = scan.line_number;
    scan.record_ended = false;
  }
}

// A marker at the start of a line that the reader takes as text of its
// section, and so the record that textpatch never writes.
std::string lost_record_finding(const MarkerLineScan& scan, RecordSection section, bool first_line,
                                int marker) {
  const std::string written(RECORD_MARKERS[marker]);
  const std::string record = "the record of line " + std::to_string(scan.record_line);
  if (first_line && marker == TRANSLATION_SECTION) {
    return written +
           " on the first line: textpatch takes a base file's first line as English text "
           "whatever it holds, so it never writes the translation of " +
           record + "; is an [EngText] line missing above it?";
  }
  switch (section) {
    case ENGLISH_SECTION:
      if (marker != RECORD_END_SECTION) {
        return {};  // English text either way
      }
      return written + " in the English text of " + record +
             ": its [RusText] line is missing or misspelt, so textpatch takes the whole record "
             "as English text and never writes its translation";
    case STRING_ID_SECTION:
      return written +
             " in the string id line of the record above: its [>>>] line is missing or "
             "misspelt, so textpatch never writes the translation of " +
             record;
    case RECORD_END_SECTION:
      if (marker == RECORD_END_SECTION) {
        return {};  // the end of the record once more
      }
      return written +
             " after the end of a record, where textpatch drops every line up to the next "
             "[EngText] line: the [EngText] line of " +
             record + " is missing or misspelt, so textpatch never writes its translation";
    case TRANSLATION_SECTION:
      break;  // the translation's own findings come before
  }
  return {};
}

// Most lines are text: one that begins with neither a blank nor a [ and
// holds no ] where marker_word looks for one opens no section and stands for
// no marker, whatever section it is in.
bool names_no_marker(std::string_view line) {
  if (line.empty()) {
    return true;
  }
  const char first = line[0];
  return first != '[' && first != ' ' && first != '\t' &&
         std::memchr(line.data(), ']', std::min(line.size(), LONGEST_MARKER_LOOK_ALIKE)) == nullptr;
}

}  // namespace

std::string marker_line_finding(MarkerLineScan& scan, std::string_view line) {
  const RecordSection section = scan.section;
  const bool first_line = scan.first_line;
  scan.first_line = false;
  ++scan.line_number;
  if (names_no_marker(line)) {
    return {};
  }
  const RecordSection next = next_section(section);
  // The first line of a base file belongs to the English text whatever it holds.
  if (!first_line && begins_with(line, RECORD_MARKERS[next])) {
    scan.section = next;
    note_marker(scan, next);
    return {};
  }
  const MarkerWord word = marker_word(line);
  if (word.meant < 0) {
    return {};
  }
  note_marker(scan, word.meant);
  const char* const fate = SECTION_FATES[section];
  if (section == ENGLISH_SECTION && begins_with(line, RECORD_MARKERS[STRING_ID_SECTION])) {
    return "a [String_ID] line in an English text: the record's [RusText] line is missing or "
           "misspelt, so textpatch takes the whole record as English text and drops it";
  }
  if (section == TRANSLATION_SECTION) {
    for (const RecordSection marker : {ENGLISH_SECTION, TRANSLATION_SECTION, RECORD_END_SECTION}) {
      if (begins_with(line, RECORD_MARKERS[marker])) {
        return "the translation holds a line that begins with " +
               std::string(RECORD_MARKERS[marker]) +
               ": textpatch writes it into the slot as text; is a [String_ID] line missing "
               "above it?";
      }
    }
  }
  if (word.meant == ENGLISH_SECTION && section == ENGLISH_SECTION) {
    return {};  // English text either way
  }
  if (!word.exact) {
    return std::string(word.text) + " looks like " + std::string(RECORD_MARKERS[word.meant]) +
           ": textpatch takes the line as " + fate;
  }
  if (!word.at_start) {
    return std::string(RECORD_MARKERS[word.meant]) +
           " stands behind blanks, and a marker counts only at the very start of a line: "
           "textpatch takes the line as " +
           fate;
  }
  return lost_record_finding(scan, section, first_line, word.meant);
}
