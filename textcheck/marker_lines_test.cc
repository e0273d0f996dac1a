#include "textcheck/marker_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The findings for a base file's lines, each as "line: text".
std::vector<std::string> findings(const std::vector<std::string>& lines) {
  MarkerLineScan scan;
  std::vector<std::string> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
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
  const struct {
    std::vector<std::string> lines;
    std::string finding;
  } cases[] = {
      {{"[EngText]Exit", "[RusText]Wyjdz", "[String_Id]00000030 00000018"},
       "3: [String_Id] looks like [String_ID]: textpatch takes the line as part of the "
       "translation, which it writes into the slot"},
      {{"[EngText]Exit", "[Rustext]Wyjdz"},
       "2: [Rustext] looks like [RusText]: textpatch takes the line as English text, which it "
       "drops"},
      {{"[EngText]", "[RusText]a", "[String_ID]10 8", "[>>]"},
       "4: [>>] looks like [>>>]: textpatch takes the line as part of the string id line"},
      {{"[EngText]", "[RusText]a", "[String_ID]10 8", "[>>>]", "[EngText ]x"},
       "5: [EngText ] looks like [EngText]: textpatch takes the line as part of the record's end, "
       "which it drops up to the next [EngText] line"},
      {{"[EngText]", "  [RusText]a"},
       "2: [RusText] stands behind blanks, and a marker counts only at the very start of a line: "
       "textpatch takes the line as English text, which it drops"},
      {{"[EngText]", "[RusText]a", "[>>>]"},
       "3: the translation holds a line that begins with [>>>]: textpatch writes it into the slot "
       "as text; is a [String_ID] line missing above it?"},
      {{"[EngText]", "[RusText]a", "[StringID]10 8"},
       "3: [StringID] looks like [String_ID]: textpatch takes the line as part of the translation, "
       "which it writes into the slot"},
      {{"[EngText]x", "[String_ID]10 8", "[>>>]", "[EngText]y", "[RusText]z"},
       "2: a [String_ID] line in an English text: the record's [RusText] line is missing or "
       "misspelt, so textpatch takes the whole record as English text and drops it"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findings(c.lines), std::vector<std::string>{c.finding}) << c.finding;
  }
}

TEST(MarkerLineFinding, LeavesBracketedWordsThatAreNoMarkerAlone) {
  EXPECT_EQ(findings({"[EngText]", "[Engtext] in English is English", "[RusText]", "[Esc] to quit",
                      "[Text]", "[>]", "[RusTexts]x", "[String_ID]10 8", "[>>>]"}),
            std::vector<std::string>{"7: [RusTexts] looks like [RusText]: textpatch takes the line "
                                     "as part of the translation, which it writes into the slot"});
}

}  // namespace
