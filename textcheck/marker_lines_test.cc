/*
 * Feeds small base files line by line through marker_line_finding and compares the complete list
 * of warnings, line numbers and wording included. One MarkerLineScan is kept for a whole file, so
 * an expectation covers the line itself and also the section and record that the lines before it
 * led to. The tests go from look-alikes, through records lost because a line is missing or
 * misspelt, to lines that must stay silent. As texts are compared whole, a warning reworded in
 * marker_lines.cc must be reworded here as well.
 */
#include "textcheck/marker_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The findings for a base file's lines, each as "line: text".
std::vector<std::string> findings(const std::vector<std::string>& lines) {
  // Fresh for each call, so no section or record line passes from one case to the next.
  MarkerLineScan scan;
  std::vector<std::string> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Silent lines must go through as well: the call itself moves the section and the line count
    // on.
    const std::string finding = marker_line_finding(scan, lines[i]);
    if (!finding.empty()) {
      found.push_back(std::to_string(i + 1) + ": " + finding);
    }
  }
  return found;
}

TEST(MarkerLineFinding, ReadsWellFormedRecordsWithoutAFinding) {
  EXPECT_EQ(findings({"[EngText]Open [the] door", "[RusText]",
                      "[EngText] as text? no:", "[x] [String_Id] inside a line", "[String_ID]10 8",
                      "[>>>]", "[EngText]", "[RusText]b", "[String_ID]", "20 8", "[>>>]"}),
            std::vector<std::string>{
                "3: the translation holds a line that begins with [EngText]: textpatch writes it "
                "into the slot as text; is a [String_ID] line missing above it?"});
}

TEST(MarkerLineFinding, NamesTheMarkerMeantAndWhatTextpatchDoesInstead) {
  // Letter case and inner blanks disappear in folding, so [String_Id] and [EngText ] equal their
  // markers there and are reported because the word as written is not exact. [>>], [StringID] and
  // String_ID] each lack one character, which the one-edit comparison allows. In the last case
  // [EngText]y is silent, being English text either way, and [RusText]z then opens the translation
  // as usual.
  const struct {
    std::vector<std::string> lines;
    std::vector<std::string> findings;
  } cases[] = {
      {{"[EngText]Exit", "[RusText]Wyjdz", "[String_Id]00000030 00000018"},
       {"3: [String_Id] looks like [String_ID]: textpatch takes the line as part of the "
        "translation, which it writes into the slot"}},
      {{"[EngText]Exit", "[Rustext]Wyjdz"},
       {"2: [Rustext] looks like [RusText]: textpatch takes the line as English text, which it "
        "drops"}},
      {{"[EngText]", "[RusText]a", "[String_ID]10 8", "[>>]"},
       {"4: [>>] looks like [>>>]: textpatch takes the line as part of the string id line"}},
      {{"[EngText]", "[RusText]a", "[String_ID]10 8", "[>>>]", "[EngText ]x"},
       {"5: [EngText ] looks like [EngText]: textpatch takes the line as part of the record's end, "
        "which it drops up to the next [EngText] line"}},
      {{"[EngText]", "  [RusText]a"},
       {"2: [RusText] stands behind blanks, and a marker counts only at the very start of a line: "
        "textpatch takes the line as English text, which it drops"}},
      {{"[EngText]", "[RusText]a", "[>>>]"},
       {"3: the translation holds a line that begins with [>>>]: textpatch writes it into the slot "
        "as text; is a [String_ID] line missing above it?"}},
      {{"[EngText]", "[RusText]a", "String_ID]10 8"},
       {"3: String_ID] looks like [String_ID]: textpatch takes the line as part of the "
        "translation, which it writes into the slot"}},
      {{"[EngText]", "[RusText]a", "[StringID]10 8"},
       {"3: [StringID] looks like [String_ID]: textpatch takes the line as part of the "
        "translation, which it writes into the slot"}},
      {{"[EngText]x", "[String_ID]10 8", "[>>>]", "[EngText]y", "[RusText]z"},
       {"2: a [String_ID] line in an English text: the record's [RusText] line is missing or "
        "misspelt, so textpatch takes the whole record as English text and drops it",
        "3: [>>>] in the English text of the record of line 1: its [RusText] line is missing or "
        "misspelt, so textpatch takes the whole record as English text and never writes its "
        "translation"}},
  };
  for (const auto& c : cases) {
    // The last line is printed to tell the cases apart, so each case needs at least one line.
    EXPECT_EQ(findings(c.lines), c.findings) << c.lines[c.lines.size() - 1];
  }
}

// A record whose end or whose first line is missing or misspelt: the lines
// of the record after it stand where the reader takes them as text.
TEST(MarkerLineFinding, NamesTheRecordThatTextpatchNeverWrites) {
  const std::string first = "[EngText]a\n[RusText]b\n[String_ID]10 8\n";
  // Its [>>>] gives no finding in any case: it is either the marker the reader is waiting for or a
  // repeated end after a record's end.
  const std::string second = "[RusText]d\n[String_ID]20 8\n[>>>]";
  // The number is added by each case: 4 where [EngText]c follows at once, 5 where an empty or
  // misspelt line stands between.
  const std::string in_string_id =
      " in the string id line of the record above: its [>>>] line is missing or misspelt, so "
      "textpatch never writes the translation of the record of line ";
  const std::string after_end =
      " after the end of a record, where textpatch drops every line up to the next [EngText] "
      "line: the [EngText] line of the record of line 5 is missing or misspelt, so textpatch "
      "never writes its translation";
  const struct {
    std::string base_file;
    std::vector<std::string> findings;
  } cases[] = {
      {first + "[EngText]c\n" + second,
       {"4: [EngText]" + in_string_id + "4", "5: [RusText]" + in_string_id + "4",
        "6: [String_ID]" + in_string_id + "4"}},
      {first + "\n[EngText]c\n" + second,
       {"5: [EngText]" + in_string_id + "5", "6: [RusText]" + in_string_id + "5",
        "7: [String_ID]" + in_string_id + "5"}},
      {first + ">>>]\n[EngText]c\n" + second,
       {"4: >>>] looks like [>>>]: textpatch takes the line as part of the string id line",
        "5: [EngText]" + in_string_id + "5", "6: [RusText]" + in_string_id + "5",
        "7: [String_ID]" + in_string_id + "5"}},
      {first + "[>>>\n[EngText]c\n" + second,
       {"4: [>>> looks like [>>>]: textpatch takes the line as part of the string id line",
        "5: [EngText]" + in_string_id + "5", "6: [RusText]" + in_string_id + "5",
        "7: [String_ID]" + in_string_id + "5"}},
      {first + "[<<<]\n[EngText]c\n" + second,
       {"4: [<<<] looks like [>>>]: textpatch takes the line as part of the string id line",
        "5: [EngText]" + in_string_id + "5", "6: [RusText]" + in_string_id + "5",
        "7: [String_ID]" + in_string_id + "5"}},
      {first + "[>>>]\nEngText]c\n" + second,
       {"5: EngText] looks like [EngText]: textpatch takes the line as part of the record's end, "
        "which it drops up to the next [EngText] line",
        "6: [RusText]" + after_end, "7: [String_ID]" + after_end}},
      {first + "[>>>]\n[EngTextc\n" + second,
       {"5: [EngText looks like [EngText]: textpatch takes the line as part of the record's end, "
        "which it drops up to the next [EngText] line",
        "6: [RusText]" + after_end, "7: [String_ID]" + after_end}},
      {first + "[>>>]\n" + second, {"5: [RusText]" + after_end, "6: [String_ID]" + after_end}},
      {"[EngText]a\n[RusTxet]b\n[String_ID]10 8\n[>>>]\n[EngText]c\n" + second,
       {"2: [RusTxet] looks like [RusText]: textpatch takes the line as English text, which it "
        "drops",
        "3: a [String_ID] line in an English text: the record's [RusText] line is missing or "
        "misspelt, so textpatch takes the whole record as English text and drops it",
        "4: [>>>] in the English text of the record of line 1: its [RusText] line is missing or "
        "misspelt, so textpatch takes the whole record as English text and never writes its "
        "translation"}},
      {"[RusText]b\n[String_ID]10 8\n[>>>]\n[EngText]c\n" + second,
       {"1: [RusText] on the first line: textpatch takes a base file's first line as English text "
        "whatever it holds, so it never writes the translation of the record of line 1; is an "
        "[EngText] line missing above it?",
        "2: a [String_ID] line in an English text: the record's [RusText] line is missing or "
        "misspelt, so textpatch takes the whole record as English text and drops it",
        "3: [>>>] in the English text of the record of line 1: its [RusText] line is missing or "
        "misspelt, so textpatch takes the whole record as English text and never writes its "
        "translation"}},
      {"[EngText]a\n[RusText]b\n[RusText]c\n[String_ID]10 8\n[>>>]",
       {"3: the translation holds a line that begins with [RusText]: textpatch writes it into the "
        "slot as text; is a [String_ID] line missing above it?"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    // With <= a text ending in LF would give one more, empty line; the cases here end without one.
    for (std::size_t at = 0; at <= c.base_file.size();) {
      // find gives npos on the last line, and min turns that into the end of the text. For "a\nb"
      // the ends are 1 and 3, then at becomes 4 and the loop stops.
      const std::size_t end = std::min(c.base_file.find('\n', at), c.base_file.size());
      lines.push_back(c.base_file.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(findings(lines), c.findings) << c.base_file;
  }
}

// Lines that read as their writer meant: text that holds no marker at its
// start, the first line, and markers that the reader takes as text of their
// own section, where nothing is lost.
TEST(MarkerLineFinding, LeavesMarkersWhereNothingIsLostAlone) {
  // [EngTxet]c is silent although misspelt, since it stands in English text and would be dropped
  // there anyway. The second [>>>] only repeats the end. In "Open >>> [EngText]" the ] lies beyond
  // the 16 characters searched, and the line starts with neither a blank nor a [.
  EXPECT_EQ(findings({"[EngText]a", "[EngText]b", "[EngTxet]c", "[RusText]", "Open >>> [EngText]",
                      "[String_ID]", "10 8", "[>>>]", "[>>>]", "[EngText]", "[RusText]x",
                      "[String_ID]20 8", "[>>>]"}),
            std::vector<std::string>{});
}

TEST(MarkerLineFinding, LeavesBracketedWordsThatAreNoMarkerAlone) {
  // [>] lacks two characters of [>>>] and [Text] three of [EngText], more than the one edit
  // allowed, while [RusTexts] has just one too many and is reported. [Engtext] does stand for a
  // marker, but is silent inside English text.
  EXPECT_EQ(findings({"[EngText]", "[Engtext] in English is English", "[RusText]", "[Esc] to quit",
                      "[Text]", "[>]", "[RusTexts]x", "[String_ID]10 8", "[>>>]"}),
            std::vector<std::string>{"7: [RusTexts] looks like [RusText]: textpatch takes the line "
                                     "as part of the translation, which it writes into the slot"});
}

}  // namespace
