// Lines of a base file that look like a marker but are none, and markers that
// stand in a section where the reader takes them as text: textpatch reads such
// a line otherwise than its writer probably meant.
#ifndef TEXTCHECK_MARKER_LINES_H_
#define TEXTCHECK_MARKER_LINES_H_

#include <string>
#include <string_view>

#include "game/record_reader.h"

// Which section the reader is in, and so which marker ends it.
struct MarkerLineScan {
  RecordSection section = ENGLISH_SECTION;
  bool first_line = true;
};

// Takes the next line of a base file, without its LF, and gives what
// textpatch makes of it when that is probably not what was meant, as a
// warning's text; empty for a line that reads as it looks.
std::string marker_line_finding(MarkerLineScan& scan, std::string_view line);

#endif  // TEXTCHECK_MARKER_LINES_H_
