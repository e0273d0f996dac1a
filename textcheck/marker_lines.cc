#include "textcheck/marker_lines.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

// What the reader does with a line of each section that opens no new one.
const char* const SECTION_FATES[RECORD_MARKER_COUNT] = {
    "English text, which it drops",
    "part of the translation, which it writes into the slot",
    "part of the string id line",
    "part of the record's end, which it drops up to the next [EngText] line",
};

// The longest bracketed word taken as a possible marker.
constexpr std::size_t LONGEST_MARKER_LOOK_ALIKE = 16;

bool begins_with(std::string_view line, std::string_view marker) {
  return line.substr(0, marker.size()) == marker;
}

std::string folded(std::string_view word) {
  std::string folded_word;
  for (const char c : word) {
    if (c != ' ' && c != '\t') {
      folded_word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return folded_word;
}

// Whether a becomes b by changing, adding or dropping at most one character.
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
  const std::size_t skip = shorter.size() == longer.size() ? 1 : 0;
  return same_front == shorter.size() ||
         shorter.compare(same_front + skip, std::string::npos, longer, same_front + 1) == 0;
}

// The section whose marker a bracketed word probably means, or -1.
int marker_meant(std::string_view word) {
  const std::string word_folded = folded(word);
  for (int marker = 0; marker < RECORD_MARKER_COUNT; ++marker) {
    if (at_most_one_edit_apart(word_folded, folded(RECORD_MARKERS[marker]))) {
      return marker;
    }
  }
  return -1;
}

}  // namespace

std::string marker_line_finding(MarkerLineScan& scan, std::string_view line) {
  const RecordSection section = scan.section;
  const bool first_line = scan.first_line;
  scan.first_line = false;
  const RecordSection next = next_section(section);
  // The first line of a base file belongs to the English text whatever it holds.
  if (!first_line && begins_with(line, RECORD_MARKERS[next])) {
    scan.section = next;
    return "";
  }
  const char* const fate = SECTION_FATES[section];
  if (section == ENGLISH_SECTION && begins_with(line, RECORD_MARKERS[STRING_ID_SECTION])) {
    return "a [String_ID] line in an English text: the record's [RusText] line is missing or "
           "misspelt, so textpatch takes the whole record as English text and drops it";
  }
  if (section == TRANSLATION_SECTION) {
    for (const RecordSection marker : {ENGLISH_SECTION, RECORD_END_SECTION}) {
      if (begins_with(line, RECORD_MARKERS[marker])) {
        return "the translation holds a line that begins with " +
               std::string(RECORD_MARKERS[marker]) +
               ": textpatch writes it into the slot as text; is a [String_ID] line missing "
               "above it?";
      }
    }
  }
  const std::size_t word_start = std::min(line.find_first_not_of(" \t"), line.size());
  if (word_start == line.size() || line[word_start] != '[') {
    return "";
  }
  const std::size_t word_end = line.find(']', word_start);
  if (word_end == std::string_view::npos || word_end - word_start >= LONGEST_MARKER_LOOK_ALIKE) {
    return "";
  }
  const std::string_view word = line.substr(word_start, word_end + 1 - word_start);
  const int meant = marker_meant(word);
  if (meant < 0) {
    return "";
  }
  if (meant == ENGLISH_SECTION && section == ENGLISH_SECTION) {
    return "";  // English text either way
  }
  const bool exact = word == RECORD_MARKERS[meant];
  if (exact && word_start == 0) {
    return "";  // a marker that this section takes as text, as the format says
  }
  if (exact) {
    return std::string(RECORD_MARKERS[meant]) +
           " stands behind blanks, and a marker counts only at the very start of a line: "
           "textpatch takes the line as " +
           fate;
  }
  return std::string(word) + " looks like " + std::string(RECORD_MARKERS[meant]) +
         ": textpatch takes the line as " + fate;
}
