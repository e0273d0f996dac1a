// Lines of a base file that look like a marker but are none, and markers that
// stand in a section where the reader takes them as text: textpatch reads such
// a line otherwise than its writer probably meant, and often never writes the
// translation of the record that the line belongs to.
#ifndef TEXTCHECK_MARKER_LINES_H_
#define TEXTCHECK_MARKER_LINES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "game/record_reader.h"

// Which section the reader is in, and so which marker ends it; and which
// record the lines belong to as their writer laid them out, so that a finding
// can name the record that textpatch never writes.
struct MarkerLineScan {
  RecordSection section = ENGLISH_SECTION;
  bool first_line = true;
  std::int32_t line_number = 0;  // of the last line taken
  // Where the writer's record begins: at its [EngText] line, or at the first
  // other marker line after the record before it ended.
  std::int32_t record_line = 1;
  bool record_ended = false;
};

// Takes the next line of a base file, without its LF, and gives what
// textpatch makes of it when that is probably not what was meant, as a
// warning's text; empty for a line that reads as it looks. A marker's look-alike
// differs from it in one character changed, added, dropped or swapped with its
// neighbour, in letter case, in blanks, in [<<<] for [>>>], or in a ] left out
// before the line's text.
std::string marker_line_finding(MarkerLineScan& scan, std::string_view line);

#endif  // TEXTCHECK_MARKER_LINES_H_
