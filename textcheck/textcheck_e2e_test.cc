// Runs the built textcheck on small archives in temporary folders and checks its
// whole output and exit code, that it changes nothing, and that it agrees with
// what textpatch then does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "game/base_file_list.h"
#include "platform/file_io.h"
#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/special_files.h"
#include "testing/test_folder.h"

namespace {

// The build passes in the paths of the two programs under test. Both run as processes of their own
// in an archive's folder, so the tests see what a user sees: the output, the error output, the
// exit code and the files left behind.
const std::string TEXTCHECK = TEXTCHECK_PROGRAM;
const std::string TEXTPATCH = TEXTPATCH_PROGRAM;

// Names are written with a backslash, as in the list of base files. With the default first sectors
// the data of entry 0 begins at byte 2048 of bigfile.000, that of entry 1 at byte 4096 of the same
// file, and that of entry 2 at byte 2048 of bigfile.001. A slot's place in its part file is that
// start plus the offset in its string id: offset 10 of entry 0 is byte 2064.
const char BASE_0[] = "r\\00000000.bse";
const char BASE_1[] = "r\\00000001.bse";
const char BASE_2[] = "r\\00000002.bse";

// A base file's path as textcheck prints it: in the system's own form.
std::string shown(const std::string& name) {
  std::string path = name;
  // A system whose own separator is the backslash keeps the name as it stands.
  if (std::filesystem::path::preferred_separator == '/') {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  return path;
}

// One archive and what textcheck must say of it. The fields stand in the order in which the brace
// lists fill them, so the last two can be left out: the table then maps a, b and c to themselves
// and the directory is the default one. A case that needs sectors of its own has to spell out the
// table before them.
struct CheckCase {
  const char* what;
  std::map<std::string, std::string> base_files;
  std::string output;  // with R0, R1, ... standing for the paths of r\00000000.bse, ...
  int exit_code;
  std::string char_table = "abc\nabc\n";
  std::map<std::uint32_t, std::uint32_t> first_sectors = default_first_sectors();
};

std::string with_paths(std::string text) {
  // The keys take in the colon that follows a path in a message. A case can therefore also build a
  // line from "R0" and a text that begins with a colon, since the two are joined before this
  // function sees them.
  const std::map<std::string, std::string> paths = {{"R0:", shown(BASE_0) + ":"},
                                                    {"R1:", shown(BASE_1) + ":"},
                                                    {"R2:", shown(BASE_2) + ":"},
                                                    {"R10:", shown("r\\00000010.bse") + ":"},
                                                    {"R20:", shown("r\\00000020.bse") + ":"},
                                                    {"RE:", shown("r\\0000000E.bse") + ":"}};
  for (const auto& path : paths) {
    // The search goes on behind the path just put in, so an inserted path is not searched again.
    for (std::size_t at = text.find(path.first); at != std::string::npos;
         at = text.find(path.first, at + path.second.size())) {
      // A placeholder counts at the start of the text, after a line feed or after a space, as in
      // "slot 00000800 00000008 of R0:3". The same letters at the end of a longer word stay as
      // they are. Position 0 is tested first, because text[at - 1] has no byte to look at there.
      if (at == 0 || text[at - 1] == '\n' || text[at - 1] == ' ') {
        text.replace(at, path.first.size(), path.second);
      }
    }
  }
  return text;
}

// Every file of the folder with its bytes and modification time.
std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> snapshot(
    const std::string& folder) {
  std::map<std::string, std::pair<std::string, std::filesystem::file_time_type>> files;
  // Comparing two snapshots shows a file added, removed or changed, and through the modification
  // time also one that was rewritten with the same bytes. Folders themselves are not entered in
  // the map.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path().string()] = {read_file_bytes(entry.path().string()),
                                      entry.last_write_time()};
    }
  }
  return files;
}

// Puts the game's own texts into the slots that the base files' one-line
// string ids name: empty ones, as the English texts of record() are. Files go
// in the order of their names, records in file order, so that where slots
// overlap, the later one's text stands over the earlier one's.
void put_game_texts(Archive& archive, const std::map<std::string, std::string>& base_files,
                    const std::map<std::uint32_t, std::uint32_t>& first_sectors) {
  for (const auto& base_file : base_files) {
    // Drops the two characters in front, the folder and the backslash, so that the number can be
    // read: r\00000010.bse gives 10 hexadecimal, entry 16. In notes.txt the reading stops at the n
    // and not at a point, and a number without a sector has no data to write to; both kinds are
    // passed over.
    const std::string name = base_file.first.substr(2);
    char* end = nullptr;
    const auto index = static_cast<std::uint32_t>(std::strtoul(name.c_str(), &end, 16));
    const auto sector = first_sectors.find(index);
    if (*end != '.' || sector == first_sectors.end()) {
      continue;
    }
    // A part file takes 76800 sectors of 2048 bytes. Sector 76801 therefore lies in bigfile.001,
    // one sector in, at byte 2048.
    const std::string part = sector->second < 76800 ? "bigfile.000" : "bigfile.001";
    const std::uint64_t data = std::uint64_t{sector->second % 76800} * 2048;
    // The line feed in front limits the search to markers at the very start of a line, where a
    // marker counts. A string id line has other lines of its record above it, so the line feed is
    // there to be found.
    const std::string marker = "\n[String_ID]";
    for (std::size_t at = base_file.second.find(marker); at != std::string::npos;
         at = base_file.second.find(marker, at + 1)) {
      unsigned offset = 0;
      unsigned length = 0;
      // The width of 8 reads overlong numbers as textpatch does: of "0000000010 00000008" the
      // first field takes eight zeros and the second the 10 left over, which gives offset 0 and
      // length 16. An id that does not yield two numbers gets no text.
      if (std::sscanf(base_file.second.c_str() + at + marker.size(), "%8x %8x", &offset, &length) ==
              2 &&
          length >= 3 && data + offset >= 2048 && data + offset + length <= PART_SIZE) {
        // Three bytes are the least that an empty text needs: 30 0D in front and 0D behind. The
        // first 2048 bytes, where bigfile.000 has the archive directory, are left alone, and so is
        // everything past the part file's end. Cases with misplaced slots therefore still start
        // from an archive that can be read.
        archive.put_original(part, data + offset, slot("", length));
      }
    }
  }
}

// Adds base files to an archive whose slots hold the game's own texts.
void add_with_game_texts(
    Archive& archive, const std::map<std::string, std::string>& base_files,
    const std::map<std::uint32_t, std::uint32_t>& first_sectors = default_first_sectors()) {
  archive.add_base_files(base_files);
  // Takes the first sectors that the archive was made with. With others the texts would land
  // outside the data of the entries that textcheck looks in.
  put_game_texts(archive, base_files, first_sectors);
}

// Where slots overlap, the game texts do too. Slots 800, 804 and 802 of one case get 30 0D 0D and
// zeros in that order. Slot 800 then begins 30 0D 30 0D 0D, which reads as the text "0{0D}"; slot
// 804 begins inside the last text and holds none; slot 802 is whole. In all cases an exit code of
// 1 goes with at least one error, and warnings alone leave it at 0.
std::vector<CheckCase> check_cases() {
  return {
      {"a clean translation",
       {{BASE_0, record("abc", "10 8") + record("\nab{41}", "20 8")}},
       "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 0 warnings; English "
       "text in 2 slots, translation in 0, another text in 0\n",
       0},
      {"overdraft, in bytes",
       {{BASE_0, "[EngText]x\n[RusText]\nabc{0A}de\n[String_ID]10 8\n[>>>]\n"}},
       "R0:2: error: overdraft by 2: the text needs 10 bytes, slot 00000010 holds 8\n"
       "Checked 1 base file: 1 complete record, 0 slots to write; 1 error, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1},
      {"bad string id, the records textpatch never reaches, the held line carried on",
       {{BASE_0, "[EngText]\n[RusText]a\n[String_ID]\n\nzz\n[>>>]\n" + record("b", "10 8") +
                     record("c", "20 8")},
        {BASE_1, "[RusText]d\n[String_ID]30 8\n[>>>]\n"}},
       "R0:5: error: the string id line does not hold two hexadecimal numbers: textpatch skips "
       "the rest of this base file (2 more records)\n"
       "Checked 2 base files: 2 complete records, 1 slot to write; 1 error, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1},
      {"slots over the directory and outside the part file",
       {{"r\\00000010.bse", record("a", "283 4") + record("b", "284 4")},
        {BASE_1, record("c", "2FFC 4") + record("d", "\n2FFD 4")}},
       "R1:8: error: slot 00002FFD 00000004 lies outside file bigfile.000\n"
       "R10:3: error: slot 00000283 00000004 would overwrite the archive directory\n"
       "R10:7: warning: slot 00000284 00000004 does not hold a text of the game: are its numbers "
       "right?\n"
       "Checked 2 base files: 4 complete records, 2 slots to write; 2 errors, 1 warning; English "
       "text in 1 slot, translation in 0, another text in 0\n",
       1},
      {"no directory entry, and a missing part file that stops textpatch",
       {{"r\\00000020.bse", record("a", "0 4")}, {"r\\0000000E.bse", record("b", "0 4")}},
       "RE: error: part file bigfile.002 can't be opened: textpatch stops the whole run here\n"
       "R20: error: the archive directory has no entry for this base file: textpatch skips it\n"
       "Checked 2 base files: 0 complete records, 0 slots to write; 2 errors, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1,
       "abc\nabc\n",
       {{0x0E, 2 * 76800}}},
      {"a replacement row longer than 256 bytes",
       {},
       "pltab.txt:1: error: the replacement row is longer than 256 bytes: textpatch keeps its "
       "first 256 and reads no lookup row, so it converts nothing\n"
       "Checked 0 base files: 0 complete records, 0 slots to write; 1 error, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1,
       std::string(257, 'a') + "\nb\n"},
      {"a lookup row longer than 256 bytes, and than the replacement row",
       {},
       "pltab.txt:2: error: the lookup row is longer than 256 bytes: textpatch ignores the bytes "
       "after the first 256\n"
       "pltab.txt:2: error: the lookup row has 256 bytes, the replacement row only 3: textpatch "
       "turns the bytes from position 4 on into zero bytes, which cut the text short\n"
       "Checked 0 base files: 0 complete records, 0 slots to write; 2 errors, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1,
       "abc\r\n" + std::string(300, 'x') + "\n"},
      {"no lookup row",
       {},
       "pltab.txt: error: the lookup row (the second line) is missing or empty: textpatch "
       "converts nothing\n"
       "Checked 0 base files: 0 complete records, 0 slots to write; 1 error, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1,
       "abc\n"},
      {"records cut off, and a last marker line without a line feed",
       {{BASE_0, record("a", "10 8") + "[EngText]\n[RusText]b\n[String_ID]20 8\n"},
        {BASE_1, "[EngText]\n[RusText]c\n"},
        {BASE_2, record("d", "10 8") + "[EngText]x\n[RusText]e\n[String_ID]20 8\n[>>>]"}},
       "R0:6: warning: the record is cut off by the end of the file (no [>>>] line): textpatch "
       "drops it\n"
       "R1:2: warning: the record is cut off by the end of the file (no [String_ID] line): "
       "textpatch drops it\n"
       "R2:7: warning: slot 00000020 00000008 holds \"\", not its English text \"x\" (they differ "
       "at character 1)\n"
       "R2:8: warning: the last line is a marker without a line feed: it joins the first record "
       "of the next base file\n"
       "Checked 3 base files: 3 complete records, 3 slots to write; 0 errors, 4 warnings; English "
       "text in 2 slots, translation in 0, another text in 1\n",
       0},
      {"short slots, overlong numbers",
       {{BASE_0, record("a", "10 3") + record("b", "0000000010 00000008")}},
       "R0:3: warning: slot 00000010 00000003 is shorter than 4 bytes: textpatch never writes it\n"
       "R0:7: warning: a number of more than eight digits: textpatch reads only the first eight, "
       "and the rest shifts into the slot length\n"
       "Checked 1 base file: 2 complete records, 1 slot to write; 0 errors, 2 warnings; English "
       "text in 1 slot, translation in 0, another text in 0\n",
       0},
      {"odd escapes, a zero byte, bytes the table does not convert",
       {{BASE_0, record("{zz}a{4}}", "10 10") + record(std::string("x\0y", 3), "20 8") +
                     record("\xE9\xB9\xE9\xFF", "30 10")}},
       "R0:2: warning: a { not followed by two hexadecimal digits: textpatch writes the byte 0x00 "
       "for it\n"
       "R0:2: warning: a { not followed by two hexadecimal digits: textpatch writes the byte 0x04 "
       "for it\n"
       "R0:6: warning: a zero byte in the translation: textpatch drops the text after it\n"
       "R0:10: warning: the character table does not convert the bytes 0xE9 0xFF: textpatch "
       "writes them as it stands\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 4 warnings; English "
       "text in 3 slots, translation in 0, another text in 0\n",
       0,
       "abc\xB9\nabc\xB9\n"},
      {"a zero byte that a replacement row longer than the lookup row converts, as the run does",
       {{BASE_0, record(std::string("x\0y", 3), "20 8")}},
       "pltab.txt:1: warning: the replacement row has 4 bytes, the lookup row only 3: the rows "
       "should be equally long, each byte above the one it replaces\n"
       "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 1 warning; English "
       "text in 1 slot, translation in 0, another text in 0\n",
       0,
       "abcQ\nabc\n"},
      {"overlapping slots across base files",
       {{BASE_0, record("a", "800 8") + record("b", "900 10")}, {BASE_1, record("c", "4 4")}},
       "R0:3: warning: slot 00000800 00000008 does not hold a text of the game: are its numbers "
       "right?\n"
       "R1:3: warning: slot 00000004 00000004 overlaps slot 00000800 00000008 of R0:3 in "
       "bigfile.000; this one is written later and wins\n"
       "Checked 2 base files: 3 complete records, 3 slots to write; 0 errors, 2 warnings; English "
       "text in 2 slots, translation in 0, another text in 0\n",
       0},
      {"one warning for each slot that overlaps earlier ones, however many",
       {{BASE_0, record("a", "800 8") + record("b", "804 8") + record("c", "802 10") +
                     record("d", "900 4")}},
       "R0:3: warning: slot 00000800 00000008 holds \"0{0D}\", not its English text \"\" (they "
       "differ at character 1)\n"
       "R0:7: warning: slot 00000804 00000008 does not hold a text of the game: are its numbers "
       "right?\n"
       "R0:7: warning: slot 00000804 00000008 overlaps slot 00000800 00000008 of R0:3 in "
       "bigfile.000; this one is written later and wins\n"
       "R0:11: warning: slot 00000802 00000010 overlaps slot 00000800 00000008 of R0:3 and 1 more "
       "earlier slot in bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 4 complete records, 4 slots to write; 0 errors, 4 warnings; English "
       "text in 2 slots, translation in 0, another text in 1\n",
       0},
      {"look-alike markers, and markers where the reader takes them as text",
       {{BASE_0, "[EngText]a\n[Rustext]b\n[String_ID]10 8\n[>>>]\n"},
        {BASE_1,
         "[EngText]a\n[RusText]b\n[String_ID]10 8\n[>>]\n  [EngText]c\n[RusText]d\n"
         "[StringID]20 8\n[>>>]\n"},
        {BASE_2,
         "[EngText]a\n[RusText]b\n[EngText]c\n[String_ID]10 20\n[>>>]\n[EngText ]d\n"
         "[RusText]e\n[String_ID]20 8\n[>>>]\n"}},
       "R0:2: warning: [Rustext] looks like [RusText]: textpatch takes the line as English text, "
       "which it drops\n"
       "R0:3: warning: a [String_ID] line in an English text: the record's [RusText] line is "
       "missing or misspelt, so textpatch takes the whole record as English text and drops it\n"
       "R0:4: warning: [>>>] in the English text of the record of line 1: its [RusText] line is "
       "missing or misspelt, so textpatch takes the whole record as English text and never writes "
       "its translation\n"
       "R1:4: warning: [>>] looks like [>>>]: textpatch takes the line as part of the string id "
       "line\n"
       "R1:5: warning: [EngText] stands behind blanks, and a marker counts only at the very start "
       "of a line: textpatch takes the line as part of the string id line\n"
       "R1:6: warning: [RusText] in the string id line of the record above: its [>>>] line is "
       "missing or misspelt, so textpatch never writes the translation of the record of line 5\n"
       "R1:7: warning: [StringID] looks like [String_ID]: textpatch takes the line as part of the "
       "string id line\n"
       "R1:3: warning: slot 00000010 00000008 holds \"\", not its English text \"a\" (they differ "
       "at character 1)\n"
       "R2:3: warning: the translation holds a line that begins with [EngText]: textpatch writes "
       "it into the slot as text; is a [String_ID] line missing above it?\n"
       "R2:6: warning: [EngText ] looks like [EngText]: textpatch takes the line as part of the "
       "record's end, which it drops up to the next [EngText] line\n"
       "R2:7: warning: [RusText] after the end of a record, where textpatch drops every line up "
       "to the next [EngText] line: the [EngText] line of the record of line 6 is missing or "
       "misspelt, so textpatch never writes its translation\n"
       "R2:8: warning: [String_ID] after the end of a record, where textpatch drops every line up "
       "to the next [EngText] line: the [EngText] line of the record of line 6 is missing or "
       "misspelt, so textpatch never writes its translation\n"
       "R2:4: warning: slot 00000010 00000020 does not hold a text of the game: are its numbers "
       "right?\n"
       "Checked 3 base files: 2 complete records, 2 slots to write; 0 errors, 13 warnings; English "
       "text in 0 slots, translation in 0, another text in 1\n",
       0},
      {"a character table saved with a UTF-8 byte order mark",
       {},
       "pltab.txt:1: error: the replacement row begins with a UTF-8 byte order mark: the rows then "
       "pair the wrong bytes, three places apart; save the file without it\n"
       "Checked 0 base files: 0 complete records, 0 slots to write; 1 error, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       1,
       "\xEF\xBB\xBF\xF3\n\xA2\n"},
      {"a replacement row longer than the lookup row",
       {},
       "pltab.txt:1: warning: the replacement row has 4 bytes, the lookup row only 3: the rows "
       "should be equally long, each byte above the one it replaces\n"
       "Checked 0 base files: 0 complete records, 0 slots to write; 0 errors, 1 warning; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       0,
       "abcd\nabc\n"},
  };
}

// The slots that the cases name get an empty game text where one can be put. A warning about what
// a slot holds therefore comes from an overlap, from an English text that is not empty, or from a
// place that put_game_texts leaves alone, as slot 284 of entry 10 in the directory's sector.
TEST(TextcheckRun, ReportsEachProblemWithFileAndLine) {
  for (const CheckCase& c : check_cases()) {
    // A new archive for each case, made with the case's own directory, so that no bytes pass from
    // one case to the next.
    Archive archive(c.first_sectors);
    archive.write_char_table(c.char_table);
    add_with_game_texts(archive, c.base_files, c.first_sectors);
    const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
    // The whole output is compared, so an added, missing or reordered line fails the case as much
    // as a wrong word does.
    EXPECT_EQ(result.output, console_text(with_paths(c.output))) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    // The empty list stands for no writes: the part files must still hold just the bytes that were
    // put into them.
    archive.expect_parts_hold({}, c.what);
  }
}

// The text in UTF-16, each byte a letter: the zero byte second (little-endian)
// or first (big-endian).
std::string utf16(const std::string& text, bool zero_second) {
  std::string bytes;
  for (const char c : text) {
    // The zero is added as a char, which appends a real zero byte; as a string literal it would
    // add nothing. The letter A gives 41 00 or 00 41, and a byte such as F3 becomes the character
    // of the same number.
    bytes += zero_second ? std::string(1, c) + '\0' : '\0' + std::string(1, c);
  }
  return bytes;
}

// Base files in which textpatch never writes some translation and says Ok:
// a record's end or first line missing or misspelt, so that the reader takes
// the next record as text of another section; a file saved in another encoding;
// a character table whose rows are swapped.
std::vector<CheckCase> lost_record_cases() {
  const std::string first = "[EngText]\n[RusText]a\n[String_ID]10 8\n";
  const std::string second = "[RusText]b\n[String_ID]20 8\n[>>>]\n";
  // line is where the marker stands, record_line the first line of the record that is swallowed.
  // That record's [EngText], [RusText] and [String_ID] lines each get such a warning, so one
  // missing end gives three.
  const auto in_string_id = [](const char* marker, int line, int record_line) {
    return "R0:" + std::to_string(line) + ": warning: " + marker +
           " in the string id line of the record above: its [>>>] line is missing or misspelt, so "
           "textpatch never writes the translation of the record of line " +
           std::to_string(record_line) + "\n";
  };
  // The record's line is fixed at 5: three lines of the first half and its [>>>] put the misspelt
  // [EngText] there in both cases that use this.
  const auto after_end = [](const char* marker, int line) {
    return "R0:" + std::to_string(line) + ": warning: " + marker +
           " after the end of a record, where textpatch drops every line up to the next "
           "[EngText] line: the [EngText] line of the record of line 5 is missing or misspelt, "
           "so textpatch never writes its translation\n";
  };
  // The last line for one base file whose slots hold the English texts of their records.
  const auto checked = [](int records, int warnings) {
    // Stands in the line twice, as the number of slots to write and as the number that hold their
    // English text. A case whose slots hold anything else can't use this helper.
    const std::string count = std::to_string(records);
    const std::string slots = records == 1 ? " slot" : " slots";
    return "Checked 1 base file: " + count +
           (records == 1 ? " complete record, " : " complete records, ") + count + slots +
           " to write; 0 errors, " + std::to_string(warnings) +
           (warnings == 1 ? " warning" : " warnings") + "; English text in " + count + slots +
           ", translation in 0, another text in 0\n";
  };
  const std::string misspelt_end_swallows = in_string_id("[EngText]", 5, 5) +
                                            in_string_id("[RusText]", 6, 5) +
                                            in_string_id("[String_ID]", 7, 5) + checked(1, 4);
  // This text and the next begin with the colon, so that "R0" in front of them makes the
  // placeholder that with_paths looks for.
  const std::string utf16_error =
      ": error: the file is saved as UTF-16 (Unicode): textpatch finds none of its records and "
      "writes none of its translations; save it as plain text in the code page of pltab.txt\n";
  const std::string utf8_warning =
      ": warning: the file is saved as UTF-8, in which the letters of your language are two or "
      "more bytes each: the character table does not convert them, and textpatch writes them as "
      "they stand; save it as plain text in the code page of pltab.txt\n";
  // In the last two cases the rows of the table hold the same bytes, the other way round. Swapped,
  // the letters F3 and EA stand in the replacement row and not in the lookup row, which gives one
  // warning for the table. The right way round, B9 and EA are converted and 84 alone is not, so
  // the warning names that byte. In the Windows-1250 text D3 A3 could pass for a UTF-8 pair, but
  // the AF before it can't begin a character.
  return {
      {"the [>>>] line left out",
       {{BASE_0, first + "[EngText]\n" + second}},
       in_string_id("[EngText]", 4, 4) + in_string_id("[RusText]", 5, 4) +
           in_string_id("[String_ID]", 6, 4) + checked(1, 3),
       0},
      {"a blank line for the [>>>] line",
       {{BASE_0, first + "\n[EngText]\n" + second}},
       in_string_id("[EngText]", 5, 5) + in_string_id("[RusText]", 6, 5) +
           in_string_id("[String_ID]", 7, 5) + checked(1, 3),
       0},
      {">>>] for [>>>]",
       {{BASE_0, first + ">>>]\n[EngText]\n" + second}},
       "R0:4: warning: >>>] looks like [>>>]: textpatch takes the line as part of the string id "
       "line\n" +
           misspelt_end_swallows,
       0},
      {"[>>> for [>>>]",
       {{BASE_0, first + "[>>>\n[EngText]\n" + second}},
       "R0:4: warning: [>>> looks like [>>>]: textpatch takes the line as part of the string id "
       "line\n" +
           misspelt_end_swallows,
       0},
      {"[<<<] for [>>>]",
       {{BASE_0, first + "[<<<]\n[EngText]\n" + second}},
       "R0:4: warning: [<<<] looks like [>>>]: textpatch takes the line as part of the string id "
       "line\n" +
           misspelt_end_swallows,
       0},
      {"EngText] for the next record's [EngText]",
       {{BASE_0, first + "[>>>]\nEngText]\n" + second}},
       "R0:5: warning: EngText] looks like [EngText]: textpatch takes the line as part of the "
       "record's end, which it drops up to the next [EngText] line\n" +
           after_end("[RusText]", 6) + after_end("[String_ID]", 7) + checked(1, 3),
       0},
      {"[EngText for the next record's [EngText]",
       {{BASE_0, first + "[>>>]\n[EngText\n" + second}},
       "R0:5: warning: [EngText looks like [EngText]: textpatch takes the line as part of the "
       "record's end, which it drops up to the next [EngText] line\n" +
           after_end("[RusText]", 6) + after_end("[String_ID]", 7) + checked(1, 3),
       0},
      {"[RusTxet] for [RusText], warned at its own line",
       {{BASE_0, "[EngText]\n[RusTxet]a\n[String_ID]10 8\n[>>>]\n"}},
       "R0:2: warning: [RusTxet] looks like [RusText]: textpatch takes the line as English text, "
       "which it drops\n"
       "R0:3: warning: a [String_ID] line in an English text: the record's [RusText] line is "
       "missing or misspelt, so textpatch takes the whole record as English text and drops it\n"
       "R0:4: warning: [>>>] in the English text of the record of line 1: its [RusText] line is "
       "missing or misspelt, so textpatch takes the whole record as English text and never writes "
       "its translation\n" +
           checked(0, 3),
       0},
      {"a base file that begins with its [RusText] line",
       {{BASE_0, second}},
       "R0:1: warning: [RusText] on the first line: textpatch takes a base file's first line as "
       "English text whatever it holds, so it never writes the translation of the record of line "
       "1; is an [EngText] line missing above it?\n"
       "R0:2: warning: a [String_ID] line in an English text: the record's [RusText] line is "
       "missing or misspelt, so textpatch takes the whole record as English text and drops it\n"
       "R0:3: warning: [>>>] in the English text of the record of line 1: its [RusText] line is "
       "missing or misspelt, so textpatch takes the whole record as English text and never writes "
       "its translation\n" +
           checked(0, 3),
       0},
      {"UTF-16: with its byte order mark, without it, big-endian",
       {{BASE_0, "\xFF\xFE" + utf16(record("Otw\xF3rz", "10 10"), true)},
        {BASE_1, utf16("[EngText]\r\n[RusText]a\r\n[String_ID]10 8\r\n[>>>]\r\n", true)},
        {BASE_2, utf16(record("a", "10 8"), false)}},
       "R0" + utf16_error + "R1" + utf16_error + "R2" + utf16_error +
           "Checked 3 base files: 0 complete records, 0 slots to write; 3 errors, 0 warnings; "
           "English text in 0 slots, translation in 0, another text in 0\n",
       1},
      {"UTF-8 with and without its byte order mark; Windows-1250 with a pair that reads as UTF-8",
       {{BASE_0, "\xEF\xBB\xBF" + record("Otw\xC3\xB3rz drzwi", "10 20") +
                     record("Zapisz gr\xC4\x99", "30 20")},
        {BASE_1, record("\xE2\x80\x9EZ\xC5\x82y\xE2\x80\x9D \xC3\xB3", "10 20")},
        {BASE_2, record("\xAF\xD3\xA3W \xBF\xF3\xB3w", "10 20")}},
       "R0" + utf8_warning + "R1" + utf8_warning +
           "R2:2: warning: the character table does not convert the bytes 0xAF 0xD3 0xA3 0xBF "
           "0xF3 0xB3: textpatch writes them as it stands\n"
           "Checked 3 base files: 4 complete records, 4 slots to write; 0 errors, 3 warnings; "
           "English text in 4 slots, translation in 0, another text in 0\n",
       0},
      {"the rows of the character table swapped",
       {{BASE_0, record("Otw\xF3rz", "10 10") + record("Zapisz gr\xEA", "20 10")},
        {BASE_1, record("\xB9\xFF", "10 10")}},
       "pltab.txt: warning: the rows look swapped: the letters of the translations in " +
           shown(BASE_0) +
           " stand in the replacement row (the first line), not in the lookup row (the second), "
           "so textpatch writes them as they stand; swap the two lines\n"
           "R1:2: warning: the character table does not convert the byte 0xFF: textpatch writes "
           "it as it stands\n"
           "Checked 2 base files: 3 complete records, 3 slots to write; 0 errors, 2 warnings; "
           "English text in 3 slots, translation in 0, another text in 0\n",
       0,
       "\xB9\xEA\xB3\xF3\x9C\n\x80\x81\x82\x83\x84\n"},
      {"the rows the right way round, and a letter missing that the replacement row holds",
       {{BASE_0, record("\xB9\x84\xEA", "10 10")}},
       "R0:2: warning: the character table does not convert the byte 0x84: textpatch writes it "
       "as it stands\n" +
           checked(1, 1),
       0,
       "\x80\x81\x82\x83\x84\n\xB9\xEA\xB3\xF3\x9C\n"},
  };
}

TEST(TextcheckRun, ReportsRecordsThatTextpatchNeverWrites) {
  for (const CheckCase& c : lost_record_cases()) {
    Archive archive(c.first_sectors);
    archive.write_char_table(c.char_table);
    add_with_game_texts(archive, c.base_files, c.first_sectors);
    const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
    EXPECT_EQ(result.output, console_text(with_paths(c.output))) << c.what;
    // Records that are lost are warnings and leave the exit code at 0. Of these cases the UTF-16
    // one alone gives 1, since textpatch finds no record at all in such a file.
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
  }
}

// Entry 0's data as the game holds it: three texts, then data that is none.
void put_texts_of_the_game(Archive& archive) {
  const std::uint64_t data = 2048;
  archive.put_original("bigfile.000", data + 0x10, slot("Hello", 0x10));
  archive.put_original("bigfile.000", data + 0x20, slot("Bye", 0x10));
  archive.put_original("bigfile.000", data + 0x30, slot("Line one\nLine two", 0x18));
}

std::string english_record(const std::string& english, const std::string& translation,
                           const std::string& string_id) {
  return "[EngText]" + english + "\n[RusText]" + translation + "\n[String_ID]" + string_id +
         "\n[>>>]\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match and leaves any other, so the caller has to choose a text that occurs
  // first where it means it. A text that is not there fails the test instead of giving back an
  // expectation that was never changed.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The five slots that miss their text each do so in their own way. Slot 11 begins at the 0D of
// "Hello"; slot E begins with two bytes that belong to no text; slot 10 with length 18 runs on
// into "Bye", so that its fill is not all zeros; with length 5 it ends after "Hel", before the
// closing 0D; slot 60 lies on zeros. None holds a text, so all three counts are 0.
std::vector<CheckCase> slot_cases() {
  const std::string none_held = "; English text in 0 slots, translation in 0, another text in 0\n";
  return {
      {"well placed: the English text on the marker line, on the following lines, with {0A}",
       {{BASE_0, english_record("Hello", "Hallo", "10 10") +
                     english_record("Line one\nLine two", "Zeile", "30 18") +
                     english_record("Line one{0A}Line two", "Zeile", "30 18")}},
       "R0:12: warning: slot 00000030 00000018 overlaps slot 00000030 00000018 of R0:8 in "
       "bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 1 warning; English "
       "text in 3 slots, translation in 0, another text in 0\n",
       0},
      {"well placed, the English text as the character table converts it",
       {{BASE_0, english_record("hello", "Hallo", "10 10")}},
       "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 0 warnings; English "
       "text in 1 slot, translation in 0, another text in 0\n",
       0,
       "H\nh\n"},
      {"one byte late, two bytes early, into the next slot, cutting the text short, over no text",
       {{BASE_0, english_record("Hello", "a", "11 10") + english_record("Hello", "b", "E 10") +
                     english_record("Hello", "c", "10 18") + english_record("Hello", "d", "10 5") +
                     english_record("Bye", "e", "60 8")}},
       "R0: warning: none of the 5 slots holds its English text: is this base file for another "
       "version of the game?; textcheck --renumber finds the numbers of 1 of its 5 records\n"
       "R0:7: warning: slot 0000000E 00000010 overlaps slot 00000011 00000010 of R0:3 in "
       "bigfile.000; this one is written later and wins\n"
       "R0:11: warning: slot 00000010 00000018 overlaps slot 00000011 00000010 of R0:3 and 1 more "
       "earlier slot in bigfile.000; this one is written later and wins\n"
       "R0:15: warning: slot 00000010 00000005 overlaps slot 00000011 00000010 of R0:3 and 2 more "
       "earlier slots in bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 5 complete records, 5 slots to write; 0 errors, 4 warnings" +
           none_held,
       0},
      {"a slot that holds another record's text, and one that holds its translation",
       {{BASE_0, english_record("Hello", "Hallo", "20 10") +
                     english_record("Hullo", "Hello", "10 10") +
                     english_record("Line one{0A}Line two", "Zeile", "30 18")}},
       "R0:3: warning: slot 00000020 00000010 holds \"Bye\", not its English text \"Hello\" (they "
       "differ at character 1): its English text is at 00000010 00000010\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 1 warning; English "
       "text in 1 slot, translation in 1, another text in 1\n",
       0},
      {"texts shown as written from their first difference on, cut",
       {{BASE_0, english_record("The {7B}quick brown fox jumps", "x", "30 18")}},
       "R0:3: warning: slot 00000030 00000018 holds \"Line one{0A}Line...\", not its English "
       "text \"The {7B}quick br...\" (they differ at character 1)\n"
       "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 1 warning; English "
       "text in 0 slots, translation in 0, another text in 1\n",
       0},
      {"a base file for another version; a slot that holds its translation tells nothing of it",
       {{BASE_0, english_record("Hello", "a", "20 10") + english_record("Bye", "b", "10 10") +
                     english_record("Hullo", "Hello", "10 10")}},
       "R0: warning: none of the 2 slots holds its English text: is this base file for another "
       "version of the game?; textcheck --renumber finds the numbers of 2 of its 3 records\n"
       "R0:11: warning: slot 00000010 00000010 overlaps slot 00000010 00000010 of R0:7 in "
       "bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 2 warnings; English "
       "text in 0 slots, translation in 1, another text in 2\n",
       0},
      {"no English comparison without an [EngText] line: junk before the first record",
       {{BASE_0, "notes\n[RusText]a\n[String_ID]20 10\n[>>>]\n"}},
       "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 0\n",
       0},
  };
}

TEST(TextcheckRun, ReportsSlotsWhoseNumbersMissTheirText) {
  for (const CheckCase& c : slot_cases()) {
    Archive archive(c.first_sectors);
    archive.write_char_table(c.char_table);
    // The game's texts are fixed here and not made from the records, as add_with_game_texts would
    // do. That is what lets a record's numbers point beside its text.
    put_texts_of_the_game(archive);
    archive.add_base_files(c.base_files);
    const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
    EXPECT_EQ(result.output, console_text(with_paths(c.output))) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    archive.expect_parts_hold({}, c.what);
  }
}

TEST(TextcheckRun, TakesWhatSlotsHeldBeforeTextpatchFromItsJournal) {
  Archive archive;
  put_texts_of_the_game(archive);
  archive.add_base_files({{BASE_0, english_record("Hello", "Hallo", "10 10") +
                                       english_record("Bye", "Tschuess", "20 10")}});
  // This run puts "Hallo" and "Tschuess" into the slots and the English texts into its journal.
  // The part file alone can no longer show what the game held.
  ASSERT_EQ(run_program(TEXTPATCH, {}, archive.folder().path()).exit_code, 0);
  // New translations, so that the slots hold neither the English text nor the translation of the
  // records now checked. The two English texts that the output counts can come from the journal
  // alone.
  archive.add_base_files({{BASE_0, english_record("Hello", "Servus", "10 10") +
                                       english_record("Bye", "Ciao", "20 10")}});
  // Taken after the run and the new base file, so that it covers the check alone, with the journal
  // in the folder.
  const auto before = snapshot(archive.folder().path());
  const ProgramResult check = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(check.output,
            console_text("Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 0 "
                         "warnings; English text in 2 slots, translation in 0, another text in "
                         "0\n"));
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_TRUE(snapshot(archive.folder().path()) == before) << "nothing written, no lock file";
}

TEST(TextcheckRun, ReadsTheOriginalsOfAGameUpdatedOverAJournalAsTheRunDoes) {
  Archive archive;
  put_texts_of_the_game(archive);
  // Kept in a variable because the copy written at the end is compared with it, the two offsets
  // aside.
  const std::string base_file =
      english_record("Hello", "Hallo", "10 10") + english_record("Bye", "Tschuess", "20 10");
  archive.add_base_files({{BASE_0, base_file}});
  const std::string folder = archive.folder().path();
  ASSERT_EQ(run_program(TEXTPATCH, {}, folder).exit_code, 0);
  // The update puts a new text in front; the others move on, over the
  // regions that the journal keeps.
  archive.put_original("bigfile.000", 2048 + 0x10,
                       slot("New text!", 0x10) + slot("Hello", 0x10) + slot("Bye", 0x10));
  // After the update slot 10 holds "New text!" and slot 20 holds "Hello", while the journal still
  // has "Hello" for the first and "Bye" for the second. The old records would make both slots look
  // right. Since the bytes there are no longer textpatch's, the part file is what counts, and both
  // slots hold another text.
  const std::string moved =
      "R0: warning: none of the 2 slots holds its English text: is this base file for another "
      "version of the game?; textcheck --renumber finds the numbers of 2 of its 2 records\n";
  const std::string summary =
      "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 1 warning; English "
      "text in 0 slots, translation in 0, another text in 2\n";
  // The first check runs without options, so the second shows that --renumber adds its own line
  // before the summary and changes nothing else in the output.
  EXPECT_EQ(run_program(TEXTCHECK, {}, folder).output, console_text(with_paths(moved + summary)));
  TestFolder copies;
  EXPECT_EQ(
      run_program(TEXTCHECK, {"--renumber", copies.path()}, folder).output,
      console_text(with_paths(
          moved + "R0: 2 records renumbered, 0 not found, 0 found in several places\n" + summary)));
  // The order of the two replacements matters. "20 10" becomes "30 10" first, and then "10 10"
  // becomes "20 10". The other way round the first record would also read "20 10", and the second
  // replacement, which takes the first match, would change that one.
  EXPECT_EQ(read_file_bytes(copies.file("r/00000000.bse")),
            replaced(replaced(base_file, "20 10", "30 10"), "10 10", "20 10"));
}

TEST(TextcheckRun, AJournalThatStopsTheRunIsAnErrorAndNothingIsReadFromIt) {
  // Both cases begin with a good run, which leaves translations in the slots and a journal beside
  // them, and then make the journal useless in one of two ways.
  const struct {
    const char* what;
    bool folder;  // a folder where the journal should be, else a flipped byte
    std::string error;
  } cases[] = {
      {"a byte flipped", false,
       "textpatch.undo: error: damaged at byte 48 (1 slots have no originals there): textpatch "
       "writes nothing, textpatch --undo --salvage gives back what it can; textcheck compares no "
       "slot with the game's texts\n"},
      {"a folder of the journal's name", true,
       "textpatch.undo: error: can't be opened: textpatch writes nothing while it is so; "
       "textcheck compares no slot with the game's texts\n"},
  };
  for (const auto& c : cases) {
    Archive archive;
    put_texts_of_the_game(archive);
    archive.add_base_files({{BASE_0, english_record("Hello", "Hallo", "10 10") +
                                         english_record("Bye", "Tschuess", "20 10")}});
    const std::string folder = archive.folder().path();
    ASSERT_EQ(run_program(TEXTPATCH, {}, folder).exit_code, 0);
    const std::string journal = archive.folder().file("textpatch.undo");
    if (c.folder) {
      // The journal has to go first, since a folder can't be made where a file of that name
      // stands.
      std::filesystem::remove(journal);
      std::filesystem::create_directory(journal);
    } else {
      std::string bytes = read_file_bytes(journal);
      // Flips the lowest bit of one byte; the message must name the same byte, 48, as the place
      // where the damage begins.
      bytes[48] = static_cast<char>(bytes[48] ^ 0x01);
      write_file_bytes(journal, bytes);
    }
    archive.add_base_files({{BASE_0, english_record("Hello", "Servus", "10 10") +
                                         english_record("Bye", "Ciao", "20 10")}});
    const ProgramResult check = run_program(TEXTCHECK, {}, folder);
    // The slots still count as slots to write, but the counts of what they held stay at 0. Without
    // the journal the part file would show the first run's translations, which say nothing of the
    // game's own texts, so no slot is compared and no warning is given for one.
    EXPECT_EQ(check.output,
              console_text(c.error +
                           "Checked 1 base file: 2 complete records, 2 slots to write; 1 error, 0 "
                           "warnings; English text in 0 slots, translation in 0, another text in "
                           "0\n"))
        << c.what;
    EXPECT_EQ(check.exit_code, 1) << c.what;
    // The message promises that textpatch writes nothing in this state; the run itself has to bear
    // that out.
    EXPECT_NE(run_program(TEXTPATCH, {}, folder).exit_code, 0) << c.what << ": the run stops";
  }
}

// A slot's numbers in a string id line, as the base files write them.
std::string string_id(std::uint32_t offset, std::uint32_t length) {
  // Two numbers of eight digits, a blank and the closing zero take 18 bytes, so 20 are enough for
  // any pair.
  char numbers[20];
  std::snprintf(numbers, sizeof numbers, "%08X %08X", offset, length);
  return numbers;
}

// A text of the game in its slot, by its place in the entry.
struct GameText {
  // Counted from the start of the entry's data, like the offset in a string id, and not from the
  // start of the part file.
  std::uint32_t offset;
  std::string text;
  std::uint32_t length;
};

void put_entry_texts(Archive& archive, const std::string& part, std::uint64_t entry,
                     const std::vector<GameText>& texts) {
  // entry is the byte at which the entry's data begins in the part file, such as 2048 for entry 0.
  // Later texts in the list are written over earlier ones where they meet.
  for (const GameText& text : texts) {
    archive.put_original(part, entry + text.offset, slot(text.text, text.length));
  }
}

// No exit code is kept, because the cases give warnings alone and the test expects 0 for all of
// them.
struct PlaceCase {
  const char* what;
  std::vector<GameText> game_texts;  // of entry 0, beside put_texts_of_the_game's
  std::string base_file;             // r\00000000.bse
  std::string output;
  std::string char_table = "abc\nabc\n";
  std::map<std::uint32_t, std::uint32_t> first_sectors = default_first_sectors();
};

TEST(TextcheckRun, NamesWhereTheEntryHoldsTheEnglishTextOfEachSlotWarnedOf) {
  // Each case begins with this record, whose slot is right. If no slot of a base file with several
  // slots held its English text, textcheck would give one warning for the whole file, and the
  // places named for single slots would not be shown.
  const std::string hello = english_record("Hello", "Hallo", "10 10");
  // The length offered depends on what follows the text. "Bye" at 20 has zeros up to 2F, so the
  // length 8 of one record fits and is kept. The length 18 of another would run to 37, into the
  // text at 30, so the text's own 6 bytes are offered: 30 0D, three letters and 0D. The two lines
  // need 14 hexadecimal, more than the 10 of the slot that cuts them short.
  const PlaceCase cases[] = {
      {"a slot beside its text, one that holds another text, one far from any",
       {},
       hello + english_record("Bye", "a", "22 8") + english_record("Bye", "b", "30 18") +
           english_record("Nowhere", "c", "60 8"),
       "R0:7: warning: slot 00000022 00000008 does not hold a text of the game: its English text "
       "is at 00000020 00000008, the only place found for 1 more slot of this file\n"
       "R0:11: warning: slot 00000030 00000018 holds \"Line one{0A}Line...\", not its English "
       "text \"Bye\" (they differ at character 1): its English text is at 00000020 00000006 "
       "(zero bytes follow up to length 00000010), the only place found for 1 more slot of this "
       "file\n"
       "R0:15: warning: slot 00000060 00000008 does not hold a text of the game: are its numbers "
       "right?\n"
       "Checked 1 base file: 4 complete records, 4 slots to write; 0 errors, 3 warnings; English "
       "text in 1 slot, translation in 0, another text in 1\n"},
      {"a text that stands twice, once in a slot that holds it; a slot that cuts its text short",
       {{0x100, "Hello", 0x10}},
       hello + english_record("Hello", "a", "50 10") +
           english_record("Line one{0A}Line two", "b", "30 10"),
       "R0:7: warning: slot 00000050 00000010 does not hold a text of the game: its English text "
       "is at 00000100 00000010\n"
       "R0:11: warning: slot 00000030 00000010 does not hold a text of the game: its English text "
       "is at 00000030 00000014 (zero bytes follow up to length 00000018)\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 2 warnings; English "
       "text in 1 slot, translation in 0, another text in 0\n"},
      {"a text in the data of the next entry by position is not the entry's",
       {{0x900, "Far", 8}},
       hello + english_record("Far", "a", "40 8"),
       "R0:7: warning: slot 00000040 00000008 does not hold a text of the game: are its numbers "
       "right?\n"
       "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 1 warning; English "
       "text in 1 slot, translation in 0, another text in 0\n"},
      {"with no entry after it in its part file, the data runs to the part file's end",
       {{0x900, "Far", 8}},
       hello + english_record("Far", "a", "40 8"),
       "R0:7: warning: slot 00000040 00000008 does not hold a text of the game: its English text "
       "is at 00000900 00000008\n"
       "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 1 warning; English "
       "text in 1 slot, translation in 0, another text in 0\n",
       "abc\nabc\n",
       {{0x00, 1}, {0x02, 76801}}},
      {"many records on one slot: one warning for the slot, one overlap line for each record",
       {},
       hello + english_record("Bye", "a", "22 8") + english_record("Bye", "b", "22 8") +
           english_record("Bye", "c", "22 8"),
       "R0:7: warning: slot 00000022 00000008 does not hold a text of the game: its English text "
       "is at 00000020 00000008\n"
       "R0:11: warning: slot 00000022 00000008 overlaps slot 00000022 00000008 of R0:7 in "
       "bigfile.000; this one is written later and wins\n"
       "R0:15: warning: slot 00000022 00000008 overlaps slot 00000022 00000008 of R0:7 and 1 more "
       "earlier slot in bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 4 complete records, 4 slots to write; 0 errors, 3 warnings; English "
       "text in 1 slot, translation in 0, another text in 0\n"},
      {"the game holds a letter that the table converts under another code",
       {{0x100, "Za\xF3", 8}},
       hello + english_record("Za\xA5", "Zb\xA5", "100 8"),
       "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 0 warnings; English "
       "text in 2 slots, translation in 0, another text in 0\n",
       "\xB9\n\xA5\n"},
      {"two texts shown from a few characters before their first difference",
       {},
       hello + english_record("Line one{0A}Line 2", "a", "30 18"),
       "R0:7: warning: slot 00000030 00000018 holds \"...ne{0A}Line two\", not its English text "
       "\"...ne{0A}Line 2\" (they differ at character 15)\n"
       "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 1 warning; English "
       "text in 1 slot, translation in 0, another text in 1\n"},
  };
  for (const PlaceCase& c : cases) {
    // The case's directory decides how far entry 0 reaches. By default entry 1 begins at byte
    // 4096, so entry 0 has 800 hexadecimal bytes and the text at 900 is not its own. With no entry
    // 1 in the directory the data of entry 0 goes on to the end of bigfile.000, and the same text
    // is found.
    Archive archive(c.first_sectors);
    // With the rows B9 and A5 the record's A5 turns into B9, while the game's text has F3 in that
    // place. The slot still counts as holding its English text.
    archive.write_char_table(c.char_table);
    put_texts_of_the_game(archive);
    put_entry_texts(archive, "bigfile.000", 2048, c.game_texts);
    archive.add_base_files({{BASE_0, c.base_file}});
    const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
    EXPECT_EQ(result.output, console_text(with_paths(c.output))) << c.what;
    EXPECT_EQ(result.exit_code, 0) << c.what;
  }
}

TEST(TextcheckRun, FindsEnglishTextsWhereTheGameHeldThemBeforeTextpatch) {
  Archive archive;
  put_texts_of_the_game(archive);
  // The slot at 20 holds "Bye", not its record's English text: textpatch
  // writes over it, and the journal keeps "Bye" for the record of slot 60.
  archive.add_base_files({{BASE_0, english_record("Hello", "Hallo", "10 10") +
                                       english_record("Hullo", "Tschuess", "20 10") +
                                       english_record("Bye", "Ciao", "60 8")}});
  // Built once and used for two checks, one before the run and one after it. Between them
  // textpatch writes "Tschuess" over "Bye" at 20, so the second check finds "Bye" for slot 60 only
  // if its search of the entry reads through the journal too.
  const std::string expected = console_text(with_paths(
      "R0:7: warning: slot 00000020 00000010 holds \"Bye\", not its English text \"Hullo\" (they "
      "differ at character 1)\n"
      "R0:11: warning: slot 00000060 00000008 does not hold a text of the game: its English text "
      "is at 00000020 00000008\n"
      "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 2 warnings; English "
      "text in 1 slot, translation in 0, another text in 1\n"));
  EXPECT_EQ(run_program(TEXTCHECK, {}, archive.folder().path()).output, expected);
  ASSERT_EQ(run_program(TEXTPATCH, {}, archive.folder().path()).exit_code, 0);
  EXPECT_EQ(run_program(TEXTCHECK, {}, archive.folder().path()).output, expected)
      << "the entry's texts as the journal keeps them";
}

bool built_with_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  // GCC announces the sanitizer by this macro, Clang through __has_feature. The query stands in an
  // #if of its own, because a compiler that lacks __has_feature could not parse it as part of the
  // #elif line.
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// Writes bytes into a file at position, past its end too.
void write_at(const std::string& path, std::uint64_t position, const std::string& bytes) {
  // Opening for reading and writing keeps the bytes that are there; opening for writing alone
  // would empty the file first. The file has to exist already, since this mode does not create
  // one.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(position));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(TextcheckRun, JudgesLongTextsWholeAndSearchesALargeEntryWithinItsMemory) {
  // The limit holds for the whole process, and a build with the sanitizer would pass it before
  // doing any work.
  if (built_with_address_sanitizer()) {
    GTEST_SKIP() << "the sanitizer's own memory does not fit under the limit";
  }
  if (!memory_limit_supported()) {
    GTEST_SKIP() << "programs can't be held under a memory limit here";
  }
  // Entry 3 is the last of bigfile.001: its data runs to the end, 96 MiB on.
  constexpr std::uint64_t ENTRY = 4096;
  // 96 MiB, half as much again as the 64 MiB allowed to the program below. Code that read the
  // entry in one go could not finish.
  constexpr std::uint32_t PART_END = 0x6000000;
  Archive archive;
  const std::string part1 = archive.folder().file("bigfile.001");
  // Sets the size first, so the texts below are written into a file that already has its full
  // length, and the entry's end is where the part file ends.
  set_file_size(part1, ENTRY + PART_END);
  const std::string text_of_70_kib(70 * 1024, 'a');
  // With the two bytes in front and the one behind, this text takes 65536 bytes, exactly 64 KiB.
  // The other long one takes 71683 of the 73728 bytes in its slot.
  const std::string text_of_65533(65533, 'b');
  write_at(part1, ENTRY + 0x10, slot(text_of_70_kib, 0x12000));
  write_at(part1, ENTRY + 0x20000, slot(text_of_65533, 0x10100));
  write_at(part1, ENTRY + 0x40000, slot("Moved", 0x10));
  // The text has 256 bytes here, but its record below gives the slot 4FBFFF0 bytes. It then
  // reaches from 40010 to 5000000, nearly 80 MiB of zeros that must all be looked at before the
  // slot can be said to hold "Exit".
  write_at(part1, ENTRY + 0x40010, slot("Exit", 0x100));
  // 88 MiB into the entry, past the end of the long slot, and 4 MiB behind the place that its
  // record names. It is found only if the search goes on to the far end of the data.
  write_at(part1, ENTRY + 0x5800000, slot("Far down", 0x10));
  archive.add_base_files(
      {{"r\\00000003.bse", english_record(text_of_70_kib, "x", "10 12000") +
                               english_record(text_of_65533, "y", "20000 10100") +
                               english_record("Exit", "Wyjscie", "40010 4FBFFF0") +
                               english_record("Moved", "z", "38000 10") +
                               english_record("Far down", "d", "5400000 10")}});
  // The last argument is the limit in bytes: 64 shifted left by 20 is 64 MiB.
  const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path(), 64ull << 20);
  EXPECT_EQ(result.output,
            console_text(shown("r\\00000003.bse") +
                         ":15: warning: slot 00038000 00000010 does not hold a text of the game: "
                         "its English text is at 00040000 00000010\n" +
                         shown("r\\00000003.bse") +
                         ":19: warning: slot 05400000 00000010 does not hold a text of the game: "
                         "its English text is at 05800000 00000010\n"
                         "Checked 1 base file: 5 complete records, 5 slots to write; 0 errors, 2 "
                         "warnings; English text in 3 slots, translation in 0, another text in "
                         "0\n"));
  EXPECT_EQ(result.exit_code, 0);
}

std::string with_crlf(std::string text) {
  // The insertion moves the line feed on by one, to at + 1, so the search has to go on at at + 2.
  // From any earlier place it would find the same line feed again, and the loop would not end.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
    text.insert(at, "\r");
  }
  return text;
}

// A game whose texts moved: of r\00000000.bse (LF line ends) two records
// moved, one's text stands twice and one's is gone; all of r\00000002.bse
// (CR LF) moved; r\00000001.bse is right.
struct MovedGame {
  Archive archive;
  std::map<std::string, std::string> base_files;

  MovedGame() {
    // The records below give "Open" its right offset, 10. "Close" is at A0 and not 12a, "Save
    // game" at 60 and not 140, "Quit" at both 100 and 200 and not 170, and "Lost" is nowhere in
    // the data.
    put_entry_texts(archive, "bigfile.000", 2048,
                    {{0x10, "Open", 0x10},
                     {0xA0, "Close", 0x10},
                     {0x60, "Save game", 0x18},
                     {0x100, "Quit", 8},
                     {0x200, "Quit", 8}});
    put_entry_texts(archive, "bigfile.000", 4096, {{0x10, "Hi", 8}});
    put_entry_texts(archive, "bigfile.001", 2048, {{0x30, "Yes", 8}, {0x38, "No", 8}});
    // The numbers are spelt in different ways: eight digits, small letters, and short numbers with
    // blanks around them. A copy has to keep the spelling of each, so 0000012a becomes 000000a0
    // and "  140   18  " becomes "  060   18  ".
    base_files = {{BASE_0, english_record("Open", "Otworz", "00000010 00000010") +
                               english_record("Close", "Zamknij", "0000012a 00000010") +
                               english_record("Save game", "Zapisz", "  140   18  ") +
                               english_record("Quit", "Wyjdz", "00000170 00000008") +
                               english_record("Lost", "Zgubione", "00000190 00000010")},
                  {BASE_1, english_record("Hi", "Czesc", "00000010 00000008")},
                  {BASE_2, with_crlf(english_record("Yes", "Tak", "00000010 00000008") +
                                     english_record("No", "Nie", "00000018 00000008"))}};
    archive.add_base_files(base_files);
  }
};

// Kept apart from the summary because --renumber prints its own lines between the two. Entry 0
// gets a line for each slot, as one of its slots is right; in entry 2 neither is, so the whole
// file gets one.
const char MOVED_GAME_CHECK[] =
    "R0:7: warning: slot 0000012A 00000010 does not hold a text of the game: its English text is "
    "at 000000A0 00000010\n"
    "R0:11: warning: slot 00000140 00000018 does not hold a text of the game: its English text is "
    "at 00000060 00000018\n"
    "R0:15: warning: slot 00000170 00000008 does not hold a text of the game: its English text is "
    "at 00000100 00000008 and 1 more place\n"
    "R0:19: warning: slot 00000190 00000010 does not hold a text of the game: are its numbers "
    "right?\n"
    "R2: warning: none of the 2 slots holds its English text: is this base file for another "
    "version of the game?; textcheck --renumber finds the numbers of 2 of its 2 records\n";
// Two slots hold their English text, "Open" and "Hi"; the other six hold no text. The five
// warnings are four for entry 0 and one for entry 2, and they stay five when the copies are
// written or refused.
const char MOVED_GAME_SUMMARY[] =
    "Checked 3 base files: 8 complete records, 8 slots to write; 0 errors, 5 warnings; English "
    "text in 2 slots, translation in 0, another text in 0\n";

TEST(TextcheckRun, RenumberWritesCopiesThatDifferOnlyInTheNumbersFound) {
  MovedGame game;
  const std::string folder = game.archive.folder().path();
  const auto before = snapshot(folder);
  TestFolder copies;
  // The copies go into a folder of their own, so that the snapshot of the game folder can be
  // compared whole.
  const ProgramResult result = run_program(TEXTCHECK, {"--renumber", copies.path()}, folder);
  // Of entry 0's five records two are renumbered, one is not found and one has several places; the
  // fifth was right and is in none of the counts. The base file with nothing to renumber has no
  // line.
  EXPECT_EQ(result.output,
            console_text(with_paths(std::string(MOVED_GAME_CHECK) +
                                    "R0: 2 records renumbered, 1 not found, 1 found in several "
                                    "places\n"
                                    "R2: 2 records renumbered, 0 not found, 0 found in several "
                                    "places\n" +
                                    MOVED_GAME_SUMMARY)));
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(snapshot(folder) == before) << "nothing written into the game folder";
  const std::string base_0 = game.base_files[BASE_0];
  // Everything but the digits must come out as it went in. The expectation is therefore made from
  // the base file's own bytes by replacing the two ids, with the digits as many as before and the
  // blanks where they were. The bracket in front ties each match to its marker line.
  EXPECT_EQ(read_file_bytes(copies.file("r/00000000.bse")),
            replaced(replaced(base_0, "]0000012a 00000010\n", "]000000a0 00000010\n"),
                     "]  140   18  \n", "]  060   18  \n"));
  const std::string base_2 = game.base_files[BASE_2];
  // Here the line ends are CR LF and have to stay so. Both lengths remain 8, since the two texts
  // adjoin and each fits its 8 bytes.
  EXPECT_EQ(read_file_bytes(copies.file("r/00000002.bse")),
            replaced(replaced(base_2, "]00000010 00000008\r\n", "]00000030 00000008\r\n"),
                     "]00000018 00000008\r\n", "]00000038 00000008\r\n"));
  EXPECT_FALSE(file_exists(copies.file("r/00000001.bse"))) << "nothing to change in it";
}

TEST(TextcheckRun, RenumberOffersOnlyPlacesThatHoldTheEnglishTextWithinItsSlot) {
  // old_numbers is written with eight capital digits, the form in which textcheck prints numbers,
  // so one string serves for the base file and for the expected warning.
  const struct {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::string>> data;  // of entry 0, by offset
    std::string english;
    std::string old_numbers;
    std::string found;        // how the slot's warning ends
    std::string new_numbers;  // in the copy; none when empty
  } cases[] = {
      {"zero fill, then a word of the game's data: the length stops at the text",
       {{0x100, slot("Open the door", 0x14) + bytes({0, 1, 0, 0})}},
       "Open the door",
       "00000060 00000020",
       "its English text is at 00000100 00000010 (zero bytes follow up to length 00000015)",
       "00000100 00000010"},
      {"the record's own length, where zero bytes reach it",
       {{0x100, slot("Open the door", 0x14) + bytes({0, 1, 0, 0})}},
       "Open the door",
       "00000060 00000014",
       "its English text is at 00000100 00000014",
       "00000100 00000014"},
      {"a text that fills its slot, then data",
       {{0x100, slot("Load game", 0x0C) + bytes({1, 0, 0, 0})}},
       "Load game",
       "00000060 00000010",
       "its English text is at 00000100 0000000C",
       "00000100 0000000C"},
      {"a text that fills its slot before the next text, and the same text elsewhere",
       {{0x100, slot("Yes", 6) + slot("No", 8)}, {0x180, slot("Yes", 8)}},
       "Yes",
       "00000060 00000008",
       "its English text is at 00000100 00000006 and 1 more place",
       ""},
      {"a text inside another text is no place",
       {{0x100, slot("Prize: 100\rcoins", 0x18)}},
       "coins",
       "00000060 00000008",
       "are its numbers right?",
       ""},
  };
  for (const auto& c : cases) {
    Archive archive;
    put_texts_of_the_game(archive);
    // "Open the door" needs 16 bytes, 10 hexadecimal. Its slot of 14 and the zero that begins the
    // data behind it make 15 bytes until the first other byte. A record length of 20 is too long
    // and gives way to 10, while a length of 14 fits and stays. "Load game" needs 12 bytes and has
    // no zero after it, so C is the one length that holds it whole.
    for (const auto& data : c.data) {
      archive.put_original("bigfile.000", 2048 + data.first, data.second);
    }
    const std::string base_file =
        english_record("Hello", "Hallo", "10 10") + english_record(c.english, "x", c.old_numbers);
    archive.add_base_files({{BASE_0, base_file}});
    TestFolder copies;
    const ProgramResult result =
        run_program(TEXTCHECK, {"--renumber", copies.path()}, archive.folder().path());
    // A base file with nothing renumbered gets no line, also when a text was found in several
    // places. The test for "Yes", which stands twice, rests on this.
    const std::string renumbered =
        c.new_numbers.empty() ? ""
                              : "R0: 1 record renumbered, 0 not found, 0 found in several places\n";
    EXPECT_EQ(result.output,
              console_text(with_paths(
                  "R0:7: warning: slot " + c.old_numbers +
                  " does not hold a text of the game: " + c.found + "\n" + renumbered +
                  "Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 1 warning; "
                  "English text in 1 slot, translation in 0, another text in 0\n")))
        << c.what;
    if (c.new_numbers.empty()) {
      // A text with two places, or with none, gives no new numbers, and a copy equal to the base
      // file is not written.
      EXPECT_FALSE(file_exists(copies.file("r/00000000.bse"))) << c.what;
    } else {
      EXPECT_EQ(read_file_bytes(copies.file("r/00000000.bse")),
                replaced(base_file, c.old_numbers, c.new_numbers))
          << c.what;
    }
  }
}

TEST(TextcheckRun, RenumberNeverWritesIntoTheGameFolderNorOverAFile) {
  MovedGame game;
  const std::string folder = game.archive.folder().path();
  const auto before = snapshot(folder);
  const std::string refused =
      ": error: this is the game folder: textcheck --renumber never writes into its r; name "
      "another folder\n";
  // The same folder, named once by a relative path and once by its full one, so comparing the
  // names as text would not be enough. The output is the refusal alone: it comes before any base
  // file is checked.
  for (const std::string& copies : {std::string("."), folder}) {
    const ProgramResult result = run_program(TEXTCHECK, {"--renumber", copies}, folder);
    EXPECT_EQ(result.output, console_text(copies + refused)) << copies;
    EXPECT_EQ(result.exit_code, 2) << copies;
  }
  // Here the folder named is r itself, where the copies would go into a folder r inside it. The
  // message differs from the one for the game folder.
  const ProgramResult into_r = run_program(TEXTCHECK, {"--renumber", "r"}, folder);
  EXPECT_EQ(into_r.output, console_text("r: error: this is the game folder's r: textcheck "
                                        "--renumber never writes into it; name another folder\n"));
  EXPECT_EQ(into_r.exit_code, 2);
  TestFolder linked;
  std::error_code error;
  // The folder named is another one, but its r leads to the game's r, so the copies would land
  // among the base files. Where the system does not let the test make the link, error is set and
  // this part is left out.
  std::filesystem::create_directory_symlink(game.archive.folder().file("r"), linked.file("r"),
                                            error);
  if (!error) {
    const ProgramResult result = run_program(TEXTCHECK, {"--renumber", linked.path()}, folder);
    EXPECT_EQ(result.output,
              console_text((std::filesystem::path(linked.path()) / "r").string() +
                           ": error: this is the game folder's r: textcheck --renumber never "
                           "writes into it; name another folder\n"));
    EXPECT_EQ(result.exit_code, 2);
  }
  EXPECT_TRUE(snapshot(folder) == before) << "nothing written into the game folder";

  TestFolder copies;
  std::filesystem::create_directory(copies.file("r"));
  // The file in the way belongs to entry 2, the later of the two that would be copied. The copy
  // for entry 0 could be written before it is met, unless all the targets are looked at first.
  write_file_bytes(copies.file("r/00000002.bse"), "mine");
  const ProgramResult in_the_way = run_program(TEXTCHECK, {"--renumber", copies.path()}, folder);
  // The check itself has run, so its warnings and its summary are there, with the refusal between
  // them. The exit code is still 2 and not 0, since the copies asked for were not made.
  EXPECT_EQ(in_the_way.output,
            console_text(with_paths(MOVED_GAME_CHECK) +
                         (std::filesystem::path(copies.path()) / "r" / "00000002.bse").string() +
                         ": error: the file exists: textcheck --renumber writes no copy over a "
                         "file, and so none at all; move the file away or name another folder\n" +
                         MOVED_GAME_SUMMARY));
  EXPECT_EQ(in_the_way.exit_code, 2);
  EXPECT_EQ(read_file_bytes(copies.file("r/00000002.bse")), "mine");
  // All or nothing: a folder with some of the copies could be taken for the whole set.
  EXPECT_FALSE(file_exists(copies.file("r/00000000.bse"))) << "no copy before the refusal";

  TestFolder no_folder;
  // A plain file named r keeps the folder for the copies from being made. As above, the report
  // stays whole around the error and the exit code is 2.
  write_file_bytes(no_folder.file("r"), "a file where the folder r belongs");
  const ProgramResult no_room = run_program(TEXTCHECK, {"--renumber", no_folder.path()}, folder);
  EXPECT_EQ(no_room.output,
            console_text(with_paths(MOVED_GAME_CHECK) +
                         (std::filesystem::path(no_folder.path()) / "r").string() +
                         ": error: can't make the folder for the copies\n" + MOVED_GAME_SUMMARY));
  EXPECT_EQ(no_room.exit_code, 2);
  EXPECT_EQ(std::filesystem::directory_iterator(no_folder.path())->path().filename(), "r")
      << "nothing written beside it";
}

TEST(TextcheckRun, CarriesATranslationOverToAnotherVersionOfTheGame) {
  // old_offset is the place that the base file names, new_offset the place in the new version of
  // the game. The archive is filled at the new offsets and the base files are written with the old
  // ones.
  struct Text {
    std::uint32_t old_offset;
    std::uint32_t new_offset;
    std::string english;  // in the base file, and in the new version unless changed
    std::string translation;
    std::string changed;  // the new version's English text, when it changed
  };
  // The same length for every slot, so that a move changes the offset alone and the slots at steps
  // of 10 hexadecimal adjoin without overlapping.
  const std::uint32_t LENGTH = 0x10;
  // Entry 0's texts all moved, entry 1's from its third record on, entry 2's
  // stayed; one text changed, one stands twice in the new version.
  const std::vector<Text> entry_0 = {{0x10, 0x110, "New game", "Nowa gra", ""},
                                     {0x20, 0x120, "Load game", "Wczytaj", "Load a game"},
                                     {0x30, 0x130, "Options", "Opcje", ""},
                                     {0x40, 0x140, "Credits", "Autorzy", ""}};
  const std::vector<Text> entry_1 = {{0x10, 0x10, "Yes", "Tak", ""},
                                     {0x20, 0x20, "No", "Nie", ""},
                                     {0x30, 0xB0, "Back", "Wstecz", ""},
                                     {0x40, 0xC0, "Quit", "Koniec", ""},
                                     {0x50, 0xD0, "Help", "Pomoc", ""}};
  const std::vector<Text> entry_2 = {{0x10, 0x10, "Hello", "Czesc", ""},
                                     {0x20, 0x20, "World", "Swiat", ""}};
  // texts refers to the vectors above and copies nothing, so those have to live as long as this
  // table.
  const struct {
    const char* base_file;
    std::string part;
    std::uint64_t entry;
    const std::vector<Text>& texts;
  } entries[] = {{BASE_0, "bigfile.000", 2048, entry_0},
                 {BASE_1, "bigfile.000", 4096, entry_1},
                 {BASE_2, "bigfile.001", 2048, entry_2}};
  Archive archive;
  for (const auto& entry : entries) {
    std::string base_file;
    for (const Text& text : entry.texts) {
      // The archive gets the new version's text and the base file the English text it was made
      // from, so a changed text can't be found again.
      const std::string held = text.changed.empty() ? text.english : text.changed;
      archive.put_original(entry.part, entry.entry + text.new_offset, slot(held, LENGTH));
      base_file +=
          english_record(text.english, text.translation, string_id(text.old_offset, LENGTH));
    }
    archive.add_base_files({{entry.base_file, base_file}});
  }
  // The second place for "Quit", in entry 1. With two equal candidates textcheck names the first
  // and counts the other, but gives the record no new numbers.
  archive.put_original("bigfile.000", 4096 + 0x300, slot("Quit", LENGTH));
  const std::string folder = archive.folder().path();

  // Used for the plain check and again for --renumber. Entry 0 has no slot that is right and gets
  // one line for the file; entry 1 still has two, so its three moved records are named one by one.
  const std::string moved =
      "R0: warning: none of the 4 slots holds its English text: is this base file for another "
      "version of the game?; textcheck --renumber finds the numbers of 3 of its 4 records\n"
      "R1:11: warning: slot 00000030 00000010 does not hold a text of the game: its English text "
      "is at 000000B0 00000010\n"
      "R1:15: warning: slot 00000040 00000010 does not hold a text of the game: its English text "
      "is at 000000C0 00000010 and 1 more place\n"
      "R1:19: warning: slot 00000050 00000010 does not hold a text of the game: its English text "
      "is at 000000D0 00000010\n";
  const ProgramResult check = run_program(TEXTCHECK, {}, folder);
  EXPECT_EQ(
      check.output,
      console_text(with_paths(moved + "Checked 3 base files: 11 complete records, 11 slots to "
                                      "write; 0 errors, 4 warnings; English text in 4 slots, "
                                      "translation in 0, another text in 0\n")));
  // The name is relative to the folder that the program runs in, so the copies go to new/r inside
  // the game folder. That is allowed: what --renumber refuses is the game's own r.
  const ProgramResult renumber = run_program(TEXTCHECK, {"--renumber", "new"}, folder);
  EXPECT_EQ(
      renumber.output,
      console_text(with_paths(
          moved + "R0: 3 records renumbered, 1 not found, 0 found in several places\n"
                  "R1: 2 records renumbered, 0 not found, 1 found in several places\n"
                  "Checked 3 base files: 11 complete records, 11 slots to write; 0 errors, 4 "
                  "warnings; English text in 4 slots, translation in 0, another text in 0\n")));
  EXPECT_EQ(renumber.exit_code, 0);

  // Puts the copies in the place of the base files, the step that a user takes after --renumber.
  // Entry 2 had nothing to change, so there is no copy of it to bring over.
  for (const std::string name : {"00000000.bse", "00000001.bse"}) {
    write_file_bytes(archive.folder().file("r/" + name),
                     read_file_bytes(archive.folder().file("new/r/" + name)));
  }
  const ProgramResult renumbered = run_program(TEXTCHECK, {}, folder);
  EXPECT_EQ(renumbered.output,
            console_text(with_paths(
                "R0:7: warning: slot 00000020 00000010 does not hold a text of the game: are its "
                "numbers right?\n"
                "R1:15: warning: slot 00000040 00000010 does not hold a text of the game: its "
                "English text is at 000000C0 00000010 and 1 more place\n"
                "Checked 3 base files: 11 complete records, 11 slots to write; 0 errors, 2 "
                "warnings; English text in 9 slots, translation in 0, another text in 0\n")))
      << "warnings only for the changed text and the one that stands twice";

  ASSERT_EQ(run_program(TEXTPATCH, {}, folder).exit_code, 0);
  std::vector<SlotWrite> writes;
  for (const auto& entry : entries) {
    for (const Text& text : entry.texts) {
      // The records that could not be renumbered keep their old numbers, and textpatch writes
      // their translations there: "Wczytaj" at 20 in entry 0 and "Koniec" at 40 in entry 1. All
      // others go to the new offset, which for the texts that did not move is the same as the old.
      const bool found = text.changed.empty() && text.english != "Quit";
      writes.push_back({entry.part, entry.entry + (found ? text.new_offset : text.old_offset),
                        slot(text.translation, LENGTH)});
    }
  }
  // Compares the part files with the list just built, so a write anywhere else fails as well as
  // one that is missing.
  archive.expect_parts_hold(writes, "every translation where the new version holds its text");
}

TEST(TextcheckRun, ListsWhatEachSlotHeld) {
  Archive archive;
  put_texts_of_the_game(archive);
  // One record for each answer about what a slot held: its English text, its translation, another
  // text and no text. The last one is too long for its slot, so the run does not write it and the
  // field stays empty.
  archive.add_base_files(
      {{BASE_0, english_record("Hello", "Hallo", "10 10") +
                    english_record("Hullo", "Bye", "20 10") +
                    english_record("Hello", "x", "30 18") + english_record("Hello", "y", "60 8") +
                    english_record("Hello", "much too long", "0 8")}});
  const ProgramResult result = run_program(TEXTCHECK, {"--list"}, archive.folder().path());
  const std::string file = shown(BASE_0);
  // Positions are counted in the part file: 2048 for the start of entry 0 plus the offset, so 10
  // hexadecimal gives 2064. A text uses its length plus 3 bytes: "Hallo" takes 8 of 16, and "much
  // too long", with 13 letters, takes 16 of 8, which leaves -8 free. The rows are all there is:
  // the warnings that a plain check would give are not among them.
  EXPECT_EQ(result.output,
            "file,line,part_file,position,slot_length,bytes_used,bytes_free,status,holds\r\n" +
                file + ",3,bigfile.000,2064,16,8,8,ok,english\r\n" + file +
                ",7,bigfile.000,2080,16,6,10,ok,translation\r\n" + file +
                ",11,bigfile.000,2096,24,4,20,ok,other\r\n" + file +
                ",15,bigfile.000,2144,8,4,4,ok,no-text\r\n" + file +
                ",19,bigfile.000,2048,8,16,-8,overdraft,\r\n");
  // The overdraft is an error, and the exit code says so although the list itself does not spell
  // out the message.
  EXPECT_EQ(result.exit_code, 1);
}

TEST(TextcheckRun, ReportsFilesInTheBaseFolderThatTextpatchNeverReads) {
  Archive archive;
  // Beside one proper base file there are a number that the list does not have, a listed name in
  // other letter case and a file of another kind. The misspelt marker in the second to last shows
  // in the output whether that file was read.
  add_with_game_texts(archive, {{BASE_0, record("a", "10 8")},
                                {"r\\00000005.bse", record("b", "10 8")},
                                {"r\\0000000e.BSE", record("c", "10 8") + "[Rustext]x\n"},
                                {"r\\notes.txt", "to do"}});
  // A folder inside r is not reported: neither expected output below names it.
  std::filesystem::create_directory(archive.folder().file("r/drafts"));
  const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
  const std::string not_listed =
      ": warning: textpatch never reads this file: its name is not in the list of base files\n";
  // Where names ignore letter case, textpatch reads the file whose name
  // differs from a listed one only in case, so it is checked, under its name.
  if (std::filesystem::exists(archive.folder().file("r/0000000E.bse"))) {
    EXPECT_EQ(
        result.output,
        console_text(shown("r\\0000000e.BSE") +
                     ":5: warning: [Rustext] looks like [RusText]: textpatch takes the line "
                     "as part of the record's end, which it drops up to the next [EngText] "
                     "line\n" +
                     shown("r\\00000005.bse") + not_listed + shown("r\\notes.txt") + not_listed +
                     "Checked 2 base files: 2 complete records, 2 slots to write; 0 errors, "
                     "3 warnings; English text in 2 slots, translation in 0, another text in "
                     "0\n"));
  } else {
    EXPECT_EQ(result.output,
              console_text(shown("r\\00000005.bse") + not_listed + shown("r\\0000000e.BSE") +
                           ": warning: textpatch never reads this file: its name differs from " +
                           shown("r\\0000000E.bse") + " only in letter case\n" +
                           shown("r\\notes.txt") + not_listed +
                           "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 3 "
                           "warnings; English text in 1 slot, translation in 0, another text in "
                           "0\n"));
  }
  EXPECT_EQ(result.exit_code, 0);
}

TEST(TextcheckRun, ReportsABaseFolderThatTextpatchFindsNoBaseFileIn) {
  Archive archive;
  // notes.txt gets no game text, as its name has no number, but adding it makes sure that the
  // folder r exists and is not empty.
  add_with_game_texts(archive, {{"r\\notes.txt", "to do"}});
  const ProgramResult empty = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(
      empty.output,
      console_text(shown("r") +
                   ": warning: the folder holds none of the listed base files: textpatch "
                   "reads no base file\n" +
                   shown("r\\notes.txt") +
                   ": warning: textpatch never reads this file: its name is not in the list "
                   "of base files\n"
                   "Checked 0 base files: 0 complete records, 0 slots to write; 0 errors, 2 "
                   "warnings; English text in 0 slots, translation in 0, another text in 0\n"));
  // No base file at all is two warnings and not an error, so the exit code is 0, unlike in the
  // next part.
  EXPECT_EQ(empty.exit_code, 0);

  // Changes the letter case of the folder's name. If r can still be found afterwards, the file
  // system ignores case, the folder is as good as before and there is nothing to test.
  std::filesystem::rename(archive.folder().file("r"), archive.folder().file("R"));
  if (std::filesystem::exists(archive.folder().file("r"))) {
    GTEST_SKIP() << "file names ignore letter case here: R is the folder r";
  }
  // The base file in R is in order, so the empty result below comes from the folder's name alone.
  add_with_game_texts(archive, {{"R\\00000000.bse", record("a", "10 8")}});
  const ProgramResult other_case = run_program(TEXTCHECK, {}, archive.folder().path());
  // The one line about R replaces the warnings about missing and stray files, notes.txt included.
  // It counts as an error, and the exit code is 1.
  EXPECT_EQ(
      other_case.output,
      console_text("R: error: no folder r, but R: textpatch reads no base file\n"
                   "Checked 0 base files: 0 complete records, 0 slots to write; 1 error, 0 "
                   "warnings; English text in 0 slots, translation in 0, another text in 0\n"));
  EXPECT_EQ(other_case.exit_code, 1);
}

TEST(TextcheckRun, ReportsPartFilesThatTextpatchCanNotOpenForWriting) {
  // The output expected when bigfile.001 can't be used. The run would stop at that point, so the
  // record in the base file is not counted.
  const std::string stops = with_paths(
      "R2: error: part file bigfile.001 can't be opened: textpatch stops the whole "
      "run here\n"
      "Checked 1 base file: 0 complete records, 0 slots to write; 1 error, 0 "
      "warnings; English text in 0 slots, translation in 0, another text in 0\n");
  const std::string clean =
      "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 0 warnings; English "
      "text in 1 slot, translation in 0, another text in 0\n";
  for (const std::string what : {"a folder", "held open for writing by a run", "read-only"}) {
    Archive archive;
    // Entry 2 lies in bigfile.001. bigfile.000 stays as it is, so the archive directory can still
    // be read and the trouble shows at the base file and not at the start.
    add_with_game_texts(archive, {{BASE_2, record("abc", "10 8")}});
    const std::string part = archive.folder().file("bigfile.001");
    FileHandle writer = INVALID_FILE_HANDLE;
    ProgramResult result;
    if (what == "a folder") {
      // A folder of the same name exists, so a test for existence would pass, but it can't be
      // opened as a file.
      std::filesystem::remove(part);
      std::filesystem::create_directory(part);
      result = run_program(TEXTCHECK, {}, archive.folder().path());
    } else if (what == "held open for writing by a run") {
      // As a textpatch at work holds it: textcheck reads it with no claim,
      // and a run that starts while textcheck reads meets nothing of it.
      writer = open_existing_file(part, FileAccess::ReadWrite);
      ASSERT_NE(writer, INVALID_FILE_HANDLE);
      result = run_program(TEXTCHECK, {}, archive.folder().path());
      close_file(writer);
      EXPECT_EQ(result.output, console_text(clean)) << what;
      EXPECT_EQ(result.exit_code, 0) << what;
      // This case expects the clean output and has checked it already; the checks at the end of
      // the loop are for the two that stop the run.
      continue;
    } else {
      if (!unprivileged_runs_supported()) {
        continue;  // the superuser opens a read-only file for writing all the same
      }
      // The program runs below as another user, who needs to get into the folder and write there.
      // What stops textpatch has to be the part file's own permissions and nothing around it.
      open_folder_to_everyone(archive.folder().path());
      std::filesystem::permissions(part, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
      // Finding out whether the file could be written must not touch it, so its bytes and times
      // are compared over the check alone, before textpatch is started.
      const auto before = snapshot(archive.folder().path());
      result = run_program_unprivileged(TEXTCHECK, {}, archive.folder().path());
      EXPECT_TRUE(snapshot(archive.folder().path()) == before) << "bytes and times unchanged";
      // Textpatch ends with -1 here, which bears out the words "stops the whole run" in the
      // expected message.
      EXPECT_EQ(run_program_unprivileged(TEXTPATCH, {}, archive.folder().path()).exit_code, -1)
          << "textpatch stops there";
    }
    EXPECT_EQ(result.output, console_text(stops)) << what;
    EXPECT_EQ(result.exit_code, 1) << what;
  }
}

TEST(TextcheckRun, ReportsBaseFilesThatExistButCanNotBeRead) {
  Archive archive;
  add_with_game_texts(archive, {{BASE_1, record("a", "10 8")}, {BASE_2, record("b", "10 8")}});
  // A folder under the base file's name exists but can't be read as a file, whoever runs the
  // program. This half of the test therefore works on every system; the half with permissions does
  // not.
  std::filesystem::create_directory(archive.folder().file(disk_name(BASE_0)));
  const std::string cant_read =
      ": error: exists but can't be read: textpatch skips it as if it "
      "were missing\n";
  ProgramResult result;
  std::string expected = shown(BASE_0) + cant_read;
  if (unprivileged_runs_supported()) {
    open_folder_to_everyone(archive.folder().path());
    // Takes away all rights to the second file. The superuser could read it all the same, which is
    // why this is done only where the program can run as somebody else.
    std::filesystem::permissions(archive.folder().file(disk_name(BASE_1)),
                                 std::filesystem::perms::none);
    result = run_program_unprivileged(TEXTCHECK, {}, archive.folder().path());
    expected += shown(BASE_1) + cant_read +
                "Checked 1 base file: 1 complete record, 1 slot to write; 2 errors, 0 warnings; "
                "English text in 1 slot, translation in 0, another text in 0\n";
  } else {
    result = run_program(TEXTCHECK, {}, archive.folder().path());
    // Without the second unreadable file, entry 1 is checked like entry 2: two base files and one
    // error in place of one and two.
    expected +=
        "Checked 2 base files: 2 complete records, 2 slots to write; 1 error, 0 warnings; "
        "English text in 2 slots, translation in 0, another text in 0\n";
  }
  EXPECT_EQ(result.output, console_text(expected));
  EXPECT_EQ(result.exit_code, 1);
}

TEST(TextcheckRun, CanNotCheckWithoutTableOrDirectoryOrWithABadOption) {
  // output and errors are checked apart, because the stream is part of the rule. A missing
  // directory is reported on standard output in a plain check, but on standard error with --list,
  // whose standard output is the table. Mistakes in the options go to standard error too.
  const struct {
    const char* what;
    const char* removed;
    std::vector<std::string> args;
    std::string output;
    std::string errors;
  } cases[] = {
      {"no table", "pltab.txt", {}, "pltab.txt: error: can't open the character table\n", ""},
      {"no directory",
       "bigfile.000",
       {},
       "bigfile.000: error: can't open the archive directory\n",
       ""},
      {"no directory, listing",
       "bigfile.000",
       {"--list"},
       "",
       "bigfile.000: error: can't open the archive directory\n"},
      {"unknown option",
       "",
       {"--verify", "--fast"},
       "",
       "textcheck: unknown option --fast\n"
       "Usage: textcheck [--verify] [--list] [--renumber FOLDER] [--help] [--version]\n"},
      {"--renumber without its folder",
       "",
       {"--renumber"},
       "",
       "textcheck: --renumber needs the folder to write the copies into\n"
       "Usage: textcheck [--verify] [--list] [--renumber FOLDER] [--help] [--version]\n"},
      {"an option where the folder belongs",
       "",
       {"--renumber", "--verify"},
       "",
       "textcheck: --renumber needs the folder to write the copies into\n"
       "Usage: textcheck [--verify] [--list] [--renumber FOLDER] [--help] [--version]\n"},
  };
  for (const auto& c : cases) {
    Archive archive;
    // An empty name means that nothing is removed, as in the cases about options, where the
    // archive is whole and the arguments alone are at fault.
    if (c.removed[0] != '\0') {
      archive.remove(c.removed);
    }
    const auto before = snapshot(archive.folder().path());
    const ProgramResult result = run_program(TEXTCHECK, c.args, archive.folder().path());
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.errors, console_text(c.errors)) << c.what;
    // 2 means that no check took place, as against 1 for a check that found errors.
    EXPECT_EQ(result.exit_code, 2) << c.what;
    EXPECT_TRUE(snapshot(archive.folder().path()) == before) << c.what << ": nothing written";
  }
  Archive archive;
  // Here bigfile.000 is there and can be opened, but it ends before the directory does. That has a
  // message of its own and is not treated as a missing file.
  write_file_bytes(archive.folder().file("bigfile.000"), word(3));
  const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(
      result.output,
      console_text("bigfile.000: error: the file does not hold the whole archive directory\n"));
  EXPECT_EQ(result.exit_code, 2);
}

TEST(TextcheckRun, PrintsItsHelpAndVersion) {
  // A folder without any archive: both options have to work before anything of a game is looked
  // for.
  TestFolder folder;
  const ProgramResult help = run_program(TEXTCHECK, {"--help"}, folder.path());
  EXPECT_EQ(help.exit_code, 0);
  // rfind with position 0 can match at the very start alone, so this checks how the help begins
  // and leaves the rest of its text free.
  EXPECT_EQ(help.output.rfind(
                console_text("Usage: textcheck [--verify] [--list] [--renumber FOLDER] [--help] "
                             "[--version]\n"),
                0),
            0u);
  EXPECT_NE(help.output.find("--verify"), std::string::npos);
  const ProgramResult version = run_program(TEXTCHECK, {"--version"}, folder.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("textcheck ", 0), 0u);
  EXPECT_EQ(version.errors, "");
}

TEST(TextcheckRun, ListsEverySlotAsCsv) {
  Archive archive;
  // One slot for each fate. After the id "zz" the run skips the rest of the base file, so neither
  // that record nor the one after it has a row. The slot of 2 bytes is listed as short although
  // its text would not fit either.
  add_with_game_texts(
      archive, {{BASE_0, record("abc", "10 8") + record("abcd", "20 6") + record("", "30 2") +
                             record("x", "zz") + record("y", "40 8")},
                {"r\\00000010.bse", record("a", "0 4")},
                {BASE_1, record("b", "3000 4")}});
  const ProgramResult result = run_program(TEXTCHECK, {"--list"}, archive.folder().path());
  // Offset 3000 of entry 1 is byte 4096 + 12288 = 16384, which is where the part file ends, so the
  // slot is outside. Entry 10 begins at byte 0, in the directory. "abcd" uses 4 + 3 = 7 bytes of 6
  // and leaves -1. Slots that the run does not write have an empty last field, so those rows end
  // in a comma.
  EXPECT_EQ(result.output,
            "file,line,part_file,position,slot_length,bytes_used,bytes_free,status,holds\r\n" +
                shown(BASE_0) + ",3,bigfile.000,2064,8,6,2,ok,english\r\n" + shown(BASE_0) +
                ",7,bigfile.000,2080,6,7,-1,overdraft,\r\n" + shown(BASE_0) +
                ",11,bigfile.000,2096,2,3,-1,short,\r\n" + shown(BASE_1) +
                ",3,bigfile.000,16384,4,4,0,outside,\r\n" + shown("r\\00000010.bse") +
                ",3,bigfile.000,0,4,4,0,directory,\r\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_code, 1) << "the same as without --list";
}

TEST(TextcheckRun, ChangesNothingAndAgreesWithTextpatch) {
  Archive archive;
  // Names in the form that the list of base files has, since the map is also asked for each name
  // of that list further down.
  const std::map<std::string, std::string> base_files = {
      {BASE_0, record("abc", "10 8") + record("\nlonger{0A}", "20 10")},
      {BASE_2, record("xyz", "10 8")},
      {"r\\00000012.bse", record("", "0 4")}};
  add_with_game_texts(archive, base_files);
  const auto before = snapshot(archive.folder().path());
  // What the three runs print is of no interest here; they are made to see whether any of the
  // options leaves a trace in the folder.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--verify"}, {"--list", "--verify"}}) {
    run_program(TEXTCHECK, args, archive.folder().path());
  }
  // Compared before textpatch runs, because that is meant to change the part files.
  EXPECT_TRUE(snapshot(archive.folder().path()) == before) << "bytes and times unchanged";

  const ProgramResult check = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(check.output,
            console_text("Checked 3 base files: 4 complete records, 4 slots to write; 0 errors, "
                         "0 warnings; English text in 4 slots, translation in 0, another text "
                         "in 0\n"));
  EXPECT_EQ(check.exit_code, 0);
  const ProgramResult patch = run_program(TEXTPATCH, {}, archive.folder().path());
  std::string expected;
  // The list ends with an entry whose text is empty. Textpatch goes through all the names in this
  // order, so the expected output has a line for each name, also for those that have no file.
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    const std::string text = name->text;
    expected += (base_files.count(text) != 0 ? "File " + text + "\t Ok\n"
                                             : "Can't open base file " + text + "\n");
  }
  // The check found no error and three base files, and the run says Ok for just those three: the
  // two programs agree.
  EXPECT_EQ(patch.output, console_text(expected));
  EXPECT_EQ(patch.exit_code, 0);
}

TEST(TextcheckRun, VerifyFindsWhatTheRunLeftAndTheOneSlotChangedSince) {
  Archive archive;
  // Slots 10 and 14 of entry 0 share bytes 14 to 17. The game text of the second stands over the
  // end of the first, which leaves 30 0D 0D 00 at 10: an empty text of 3 bytes with one zero after
  // it. That is why its warning gives the place 00000010 with length 3 and zeros up to length 4.
  add_with_game_texts(archive, {{BASE_0, record("abc", "10 8") + record("def", "14 8")},
                                {BASE_2, record("xyz", "10 20") + record("{41}", "40 4")}});
  const ProgramResult unpatched = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  EXPECT_EQ(unpatched.exit_code, 1);
  // Before the run the four slots hold empty texts, 30 0D 0D. A translation begins with 30 0D as
  // well, so the first difference is the third byte: slot 10 of an entry that begins at 800
  // differs at 812, slot 14 at 816 and slot 40 at 842, all hexadecimal.
  EXPECT_EQ(unpatched.output,
            console_text(with_paths(
                "R0:3: warning: slot 00000010 00000008 does not hold a text of the game: its "
                "English text is at 00000010 00000003 (zero bytes follow up to length 00000004)\n"
                "R0:7: warning: slot 00000014 00000008 overlaps slot 00000010 00000008 of R0:3 in "
                "bigfile.000; this one is written later and wins\n"
                "R0:3: error: slot 00000010 00000008 does not hold the translation: bigfile.000 "
                "differs at byte 812\n"
                "R0:7: error: slot 00000014 00000008 does not hold the translation: bigfile.000 "
                "differs at byte 816\n"
                "R2:3: error: slot 00000010 00000020 does not hold the translation: bigfile.001 "
                "differs at byte 812\n"
                "R2:7: error: slot 00000040 00000004 does not hold the translation: bigfile.001 "
                "differs at byte 842\n"
                "Checked 2 base files: 4 complete records, 4 slots to write; 4 errors, 2 warnings; "
                "4 slots differ; English text in 3 slots, translation in 0, another text in 0\n")));

  ASSERT_EQ(run_program(TEXTPATCH, {}, archive.folder().path()).exit_code, 0);
  // The warnings are those from before the run, since they go by what the game held and the
  // journal still has that. The four errors are gone. Slot 10 is compared in bytes 10 to 13 alone;
  // the rest of it belongs to slot 14.
  const std::string clean = console_text(with_paths(
      "R0:3: warning: slot 00000010 00000008 does not hold a text of the game: its English text "
      "is at 00000010 00000003 (zero bytes follow up to length 00000004)\n"
      "R0:7: warning: slot 00000014 00000008 overlaps slot 00000010 00000008 of R0:3 in "
      "bigfile.000; this one is written later and wins\n"
      "Checked 2 base files: 4 complete records, 4 slots to write; 0 errors, 2 warnings; 0 slots "
      "differ; English text in 3 slots, translation in 0, another text in 0\n"));
  const ProgramResult patched = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  EXPECT_EQ(patched.output, clean) << "the later of two overlapping slots wins";
  EXPECT_EQ(patched.exit_code, 0);

  const std::string part1 = archive.folder().file("bigfile.001");
  std::string bytes = read_file_bytes(part1);
  // The slot starts at 2048 + 10 hexadecimal and is 20 hexadecimal long, so 1F is its last byte,
  // at 82F in the file. A comparison that ended with the text would miss it.
  bytes[2048 + 0x10 + 0x1F] = 1;  // the last zero of the longer slot
  write_file_bytes(part1, bytes);
  const ProgramResult changed = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  // The changed byte shows twice. The region is no longer what textpatch left, so the slot is
  // judged by its present bytes, which are no text, and the count of English texts falls from
  // three to two. And --verify names 82F, the one byte that differs.
  EXPECT_EQ(changed.output,
            console_text(with_paths(
                "R0:3: warning: slot 00000010 00000008 does not hold a text of the game: its "
                "English text is at 00000010 00000003 (zero bytes follow up to length 00000004)\n"
                "R2:3: warning: slot 00000010 00000020 does not hold a text of the game: are its "
                "numbers right?\n"
                "R0:7: warning: slot 00000014 00000008 overlaps slot 00000010 00000008 of R0:3 in "
                "bigfile.000; this one is written later and wins\n"
                "R2:3: error: slot 00000010 00000020 does not hold the translation: bigfile.001 "
                "differs at byte 82F\n"
                "Checked 2 base files: 4 complete records, 4 slots to write; 1 error, 3 warnings; "
                "1 slot differs; English text in 2 slots, translation in 0, another text in 0\n")))
      << "a slot changed since textpatch wrote it is judged by what it holds now, as a run "
         "judges it";
  EXPECT_EQ(changed.exit_code, 1);
}

// After a bad string id textpatch writes nothing more of the base file: --verify
// compares the later base files' slots with their own records, not with those
// the run skipped.
TEST(TextcheckRun, VerifySkipsWhatTheRunSkipsAfterABadStringId) {
  Archive archive;
  // The skipped record "def" has good numbers, and so has the first record of the next base file.
  // If the skipped text were carried along, "xyz" would be compared with the wrong translation and
  // reported as different.
  add_with_game_texts(archive, {{BASE_0, record("abc", "zz") + record("def", "10 8")},
                                {BASE_2, record("xyz", "10 8")}});
  ASSERT_EQ(run_program(TEXTPATCH, {}, archive.folder().path()).exit_code, 0);
  const ProgramResult verified = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  // One slot to write and none that differs: the slot of entry 2 holds its own record's text. The
  // record skipped in entry 0 is counted in the error and not among the slots that differ.
  EXPECT_EQ(verified.output,
            console_text(with_paths(
                "R0:3: error: the string id line does not hold two hexadecimal numbers: "
                "textpatch skips the rest of this base file (1 more record)\n"
                "Checked 2 base files: 2 complete records, 1 slot to write; 1 error, 0 warnings; "
                "0 slots differ; English text in 0 slots, translation in 0, another text in 0\n")));
  EXPECT_EQ(verified.exit_code, 1);
}

TEST(TextcheckRun, LostStandardOutputCanNotCheck) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a device that refuses every write";
  }
  Archive archive;
  // The argument after the script becomes $0, so the path reaches the shell without being quoted
  // into the script. exec puts textcheck in the shell's place, and the exit code is then its own.
  // Writes to /dev/full fail with the error for a full disk.
  const ProgramResult result =
      run_program("/bin/sh", {"-c", "exec \"$0\" >/dev/full", TEXTCHECK}, archive.folder().path());
  // Standard output can't carry the complaint, so it goes to standard error, and the check counts
  // as not made.
  EXPECT_EQ(result.errors, "textcheck: can't write to standard output\n");
  EXPECT_EQ(result.exit_code, 2);
}

TEST(TextcheckRun, AClosedPipeAsStandardOutputCanNotCheck) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a Unix shell and pipes";
  }
  Archive archive;
  archive.add_base_files({{BASE_0, record("abc", "10 8")}});
  // The right side closes its end of the pipe at once, and the left side waits half a second, so
  // that no reader is left when textcheck writes. A pipeline's exit code is that of its last
  // command, so the left side prints textcheck's code itself, on standard error, which is still
  // open.
  const ProgramResult result = run_program(
      "/bin/sh",
      {"-c", "(sleep 0.5; \"$0\"; echo \"exit $?\" >&2) | (exec <&-; sleep 2)", TEXTCHECK},
      archive.folder().path());
  // The message and the code 2 show that textcheck met a failed write and ended by itself. Had the
  // signal for a broken pipe ended it, there would be no message, and the shell would give 141,
  // which is 128 plus the signal's number 13.
  EXPECT_EQ(result.errors, "textcheck: can't write to standard output\nexit 2\n");
}

}  // namespace
