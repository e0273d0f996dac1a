// Runs the built textcheck on small archives in temporary folders and checks its
// whole output and exit code, that it changes nothing, and that it agrees with
// what textpatch then does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "game/base_file_list.h"
#include "platform/file_io.h"
#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/special_files.h"
#include "testing/test_folder.h"

namespace {

const std::string TEXTCHECK = TEXTCHECK_PROGRAM;
const std::string TEXTPATCH = TEXTPATCH_PROGRAM;

const char BASE_0[] = "r\\00000000.bse";
const char BASE_1[] = "r\\00000001.bse";
const char BASE_2[] = "r\\00000002.bse";

// A base file's path as textcheck prints it: in the system's own form.
std::string shown(const std::string& name) {
  std::string path = name;
  if (std::filesystem::path::preferred_separator == '/') {
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  return path;
}

struct CheckCase {
  const char* what;
  std::map<std::string, std::string> base_files;
  std::string output;  // with R0, R1, ... standing for the paths of r\00000000.bse, ...
  int exit_code;
  std::string char_table = "abc\nabc\n";
  std::map<std::uint32_t, std::uint32_t> first_sectors = default_first_sectors();
};

std::string with_paths(std::string text) {
  const std::map<std::string, std::string> paths = {{"R0:", shown(BASE_0) + ":"},
                                                    {"R1:", shown(BASE_1) + ":"},
                                                    {"R2:", shown(BASE_2) + ":"},
                                                    {"R10:", shown("r\\00000010.bse") + ":"},
                                                    {"R20:", shown("r\\00000020.bse") + ":"},
                                                    {"RE:", shown("r\\0000000E.bse") + ":"}};
  for (const auto& path : paths) {
    for (std::size_t at = text.find(path.first); at != std::string::npos;
         at = text.find(path.first, at + path.second.size())) {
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
    const std::string name = base_file.first.substr(2);
    char* end = nullptr;
    const auto index = static_cast<std::uint32_t>(std::strtoul(name.c_str(), &end, 16));
    const auto sector = first_sectors.find(index);
    if (*end != '.' || sector == first_sectors.end()) {
      continue;
    }
    const std::string part = sector->second < 76800 ? "bigfile.000" : "bigfile.001";
    const std::uint64_t data = std::uint64_t{sector->second % 76800} * 2048;
    const std::string marker = "\n[String_ID]";
    for (std::size_t at = base_file.second.find(marker); at != std::string::npos;
         at = base_file.second.find(marker, at + 1)) {
      unsigned offset = 0;
      unsigned length = 0;
      if (std::sscanf(base_file.second.c_str() + at + marker.size(), "%8x %8x", &offset, &length) ==
              2 &&
          length >= 3 && data + offset >= 2048 && data + offset + length <= PART_SIZE) {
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
  put_game_texts(archive, base_files, first_sectors);
}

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
       "text in 0 slots, translation in 0, another text in 1\n",
       1},
      {"slots over the directory and outside the part file",
       {{"r\\00000010.bse", record("a", "283 4") + record("b", "284 4")},
        {BASE_1, record("c", "2FFC 4") + record("d", "\n2FFD 4")}},
       "R1:8: error: slot 00002FFD 00000004 lies outside file bigfile.000\n"
       "R10:3: error: slot 00000283 00000004 would overwrite the archive directory\n"
       "R10:7: warning: slot 00000284 00000004 does not hold a text of the game (it begins 9C A3 "
       "AA B1): are its numbers right?\n"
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
       "R2:7: warning: slot 00000020 00000008 holds \"\", not its English text \"x\"\n"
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
      {"overlapping slots across base files",
       {{BASE_0, record("a", "800 8") + record("b", "900 10")}, {BASE_1, record("c", "4 4")}},
       "R0:3: warning: slot 00000800 00000008 does not hold a text of the game (it begins 30 0D "
       "0D 00): are its numbers right?\n"
       "R1:3: warning: slot 00000004 00000004 overlaps slot 00000800 00000008 of R0:3 in "
       "bigfile.000; this one is written later and wins\n"
       "Checked 2 base files: 3 complete records, 3 slots to write; 0 errors, 2 warnings; English "
       "text in 2 slots, translation in 0, another text in 0\n",
       0},
      {"one warning for each slot that overlaps earlier ones, however many",
       {{BASE_0, record("a", "800 8") + record("b", "804 8") + record("c", "802 10") +
                     record("d", "900 4")}},
       "R0:7: warning: slot 00000804 00000008 does not hold a text of the game (it begins 0D 00 "
       "00 00): are its numbers right?\n"
       "R0:3: warning: slot 00000800 00000008 holds \"0{0D}\", not its English text \"\"\n"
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
       "R1:4: warning: [>>] looks like [>>>]: textpatch takes the line as part of the string id "
       "line\n"
       "R1:5: warning: [EngText] stands behind blanks, and a marker counts only at the very start "
       "of a line: textpatch takes the line as part of the string id line\n"
       "R1:7: warning: [StringID] looks like [String_ID]: textpatch takes the line as part of the "
       "string id line\n"
       "R1:3: warning: slot 00000010 00000008 holds \"\", not its English text \"a\"\n"
       "R2:3: warning: the translation holds a line that begins with [EngText]: textpatch writes "
       "it into the slot as text; is a [String_ID] line missing above it?\n"
       "R2:6: warning: [EngText ] looks like [EngText]: textpatch takes the line as part of the "
       "record's end, which it drops up to the next [EngText] line\n"
       "R2:4: warning: slot 00000010 00000020 does not hold a text of the game (it begins 30 0D "
       "0D 00): are its numbers right?\n"
       "Checked 3 base files: 2 complete records, 2 slots to write; 0 errors, 9 warnings; English "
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

TEST(TextcheckRun, ReportsEachProblemWithFileAndLine) {
  for (const CheckCase& c : check_cases()) {
    Archive archive(c.first_sectors);
    archive.write_char_table(c.char_table);
    add_with_game_texts(archive, c.base_files, c.first_sectors);
    const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
    EXPECT_EQ(result.output, console_text(with_paths(c.output))) << c.what;
    EXPECT_EQ(result.errors, "") << c.what;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.what;
    archive.expect_parts_hold({}, c.what);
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
       "R0:3: warning: slot 00000011 00000010 does not hold a text of the game (it begins 0D 48 "
       "65 6C): are its numbers right?\n"
       "R0:7: warning: slot 0000000E 00000010 does not hold a text of the game (it begins E2 E9 "
       "30 0D): are its numbers right?\n"
       "R0:11: warning: slot 00000010 00000018 does not hold a text of the game (it begins 30 0D "
       "48 65): are its numbers right?\n"
       "R0:15: warning: slot 00000010 00000005 does not hold a text of the game (it begins 30 0D "
       "48 65): are its numbers right?\n"
       "R0:19: warning: slot 00000060 00000008 does not hold a text of the game (it begins A0 A7 "
       "AE B5): are its numbers right?\n"
       "R0:7: warning: slot 0000000E 00000010 overlaps slot 00000011 00000010 of R0:3 in "
       "bigfile.000; this one is written later and wins\n"
       "R0:11: warning: slot 00000010 00000018 overlaps slot 00000011 00000010 of R0:3 and 1 more "
       "earlier slot in bigfile.000; this one is written later and wins\n"
       "R0:15: warning: slot 00000010 00000005 overlaps slot 00000011 00000010 of R0:3 and 2 more "
       "earlier slots in bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 5 complete records, 5 slots to write; 0 errors, 8 warnings" +
           none_held,
       0},
      {"a slot that holds another record's text, and one that holds its translation",
       {{BASE_0, english_record("Hello", "Hallo", "20 10") +
                     english_record("Hullo", "Hello", "10 10") +
                     english_record("Line one{0A}Line two", "Zeile", "30 18")}},
       "R0:3: warning: slot 00000020 00000010 holds \"Bye\", not its English text \"Hello\"\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 1 warning; English "
       "text in 1 slot, translation in 1, another text in 1\n",
       0},
      {"texts shown as written, cut to 24 characters",
       {{BASE_0, english_record("The {7B}quick brown fox jumps", "x", "30 18")}},
       "R0:3: warning: slot 00000030 00000018 holds \"Line one{0A}Line two\", not its English "
       "text \"The {7B}quick brown fox ...\"\n"
       "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 1 warning; English "
       "text in 0 slots, translation in 0, another text in 1\n",
       0},
      {"a base file for another version; a slot that holds its translation tells nothing of it",
       {{BASE_0, english_record("Hello", "a", "20 10") + english_record("Bye", "b", "10 10") +
                     english_record("Hullo", "Hello", "10 10")}},
       "R0: warning: none of the 2 slots holds its English text: is this base file for another "
       "version of the game?\n"
       "R0:11: warning: slot 00000010 00000010 overlaps slot 00000010 00000010 of R0:7 in "
       "bigfile.000; this one is written later and wins\n"
       "Checked 1 base file: 3 complete records, 3 slots to write; 0 errors, 2 warnings; English "
       "text in 0 slots, translation in 1, another text in 2\n",
       0},
      {"no English comparison without an [EngText] line: junk before the first record",
       {{BASE_0, "notes\n[RusText]a\n[String_ID]20 10\n[>>>]\n"}},
       "Checked 1 base file: 1 complete record, 1 slot to write; 0 errors, 0 warnings; English "
       "text in 0 slots, translation in 0, another text in 1\n",
       0},
  };
}

TEST(TextcheckRun, ReportsSlotsWhoseNumbersMissTheirText) {
  for (const CheckCase& c : slot_cases()) {
    Archive archive(c.first_sectors);
    archive.write_char_table(c.char_table);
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
  ASSERT_EQ(run_program(TEXTPATCH, {}, archive.folder().path()).exit_code, 0);
  archive.add_base_files({{BASE_0, english_record("Hello", "Servus", "10 10") +
                                       english_record("Bye", "Ciao", "20 10")}});
  const auto before = snapshot(archive.folder().path());
  const ProgramResult check = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(check.output,
            console_text("Checked 1 base file: 2 complete records, 2 slots to write; 0 errors, 0 "
                         "warnings; English text in 2 slots, translation in 0, another text in "
                         "0\n"));
  EXPECT_EQ(check.exit_code, 0);
  EXPECT_TRUE(snapshot(archive.folder().path()) == before) << "nothing written, no lock file";
}

TEST(TextcheckRun, ListsWhatEachSlotHeld) {
  Archive archive;
  put_texts_of_the_game(archive);
  archive.add_base_files(
      {{BASE_0, english_record("Hello", "Hallo", "10 10") +
                    english_record("Hullo", "Bye", "20 10") +
                    english_record("Hello", "x", "30 18") + english_record("Hello", "y", "60 8") +
                    english_record("Hello", "much too long", "0 8")}});
  const ProgramResult result = run_program(TEXTCHECK, {"--list"}, archive.folder().path());
  const std::string file = shown(BASE_0);
  EXPECT_EQ(result.output,
            "file,line,part_file,position,slot_length,bytes_used,bytes_free,status,holds\r\n" +
                file + ",3,bigfile.000,2064,16,8,8,ok,english\r\n" + file +
                ",7,bigfile.000,2080,16,6,10,ok,translation\r\n" + file +
                ",11,bigfile.000,2096,24,4,20,ok,other\r\n" + file +
                ",15,bigfile.000,2144,8,4,4,ok,no-text\r\n" + file +
                ",19,bigfile.000,2048,8,16,-8,overdraft,\r\n");
  EXPECT_EQ(result.exit_code, 1);
}

TEST(TextcheckRun, ReportsFilesInTheBaseFolderThatTextpatchNeverReads) {
  Archive archive;
  add_with_game_texts(archive, {{BASE_0, record("a", "10 8")},
                                {"r\\00000005.bse", record("b", "10 8")},
                                {"r\\0000000e.BSE", record("c", "10 8") + "[Rustext]x\n"},
                                {"r\\notes.txt", "to do"}});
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
  EXPECT_EQ(empty.exit_code, 0);

  std::filesystem::rename(archive.folder().file("r"), archive.folder().file("R"));
  if (std::filesystem::exists(archive.folder().file("r"))) {
    GTEST_SKIP() << "file names ignore letter case here: R is the folder r";
  }
  add_with_game_texts(archive, {{"R\\00000000.bse", record("a", "10 8")}});
  const ProgramResult other_case = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(
      other_case.output,
      console_text("R: error: no folder r, but R: textpatch reads no base file\n"
                   "Checked 0 base files: 0 complete records, 0 slots to write; 1 error, 0 "
                   "warnings; English text in 0 slots, translation in 0, another text in 0\n"));
  EXPECT_EQ(other_case.exit_code, 1);
}

TEST(TextcheckRun, ReportsPartFilesThatTextpatchCanNotOpenForWriting) {
  const std::string stops = with_paths(
      "R2: error: part file bigfile.001 can't be opened: textpatch stops the whole "
      "run here\n"
      "Checked 1 base file: 0 complete records, 0 slots to write; 1 error, 0 "
      "warnings; English text in 0 slots, translation in 0, another text in 0\n");
  for (const std::string what : {"a folder", "held by another program", "read-only"}) {
    Archive archive;
    add_with_game_texts(archive, {{BASE_2, record("abc", "10 8")}});
    const std::string part = archive.folder().file("bigfile.001");
    FileHandle writer = INVALID_FILE_HANDLE;
    ProgramResult result;
    if (what == "a folder") {
      std::filesystem::remove(part);
      std::filesystem::create_directory(part);
      result = run_program(TEXTCHECK, {}, archive.folder().path());
    } else if (what == "held by another program") {
      writer = open_existing_file(part, FileAccess::ReadWrite);
      ASSERT_NE(writer, INVALID_FILE_HANDLE);
      result = run_program(TEXTCHECK, {}, archive.folder().path());
      close_file(writer);
    } else {
      if (!unprivileged_runs_supported()) {
        continue;  // the superuser opens a read-only file for writing all the same
      }
      open_folder_to_everyone(archive.folder().path());
      std::filesystem::permissions(part, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
      const auto before = snapshot(archive.folder().path());
      result = run_program_unprivileged(TEXTCHECK, {}, archive.folder().path());
      EXPECT_TRUE(snapshot(archive.folder().path()) == before) << "bytes and times unchanged";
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
  std::filesystem::create_directory(archive.folder().file(disk_name(BASE_0)));
  const std::string cant_read =
      ": error: exists but can't be read: textpatch skips it as if it "
      "were missing\n";
  ProgramResult result;
  std::string expected = shown(BASE_0) + cant_read;
  if (unprivileged_runs_supported()) {
    open_folder_to_everyone(archive.folder().path());
    std::filesystem::permissions(archive.folder().file(disk_name(BASE_1)),
                                 std::filesystem::perms::none);
    result = run_program_unprivileged(TEXTCHECK, {}, archive.folder().path());
    expected += shown(BASE_1) + cant_read +
                "Checked 1 base file: 1 complete record, 1 slot to write; 2 errors, 0 warnings; "
                "English text in 1 slot, translation in 0, another text in 0\n";
  } else {
    result = run_program(TEXTCHECK, {}, archive.folder().path());
    expected +=
        "Checked 2 base files: 2 complete records, 2 slots to write; 1 error, 0 warnings; "
        "English text in 2 slots, translation in 0, another text in 0\n";
  }
  EXPECT_EQ(result.output, console_text(expected));
  EXPECT_EQ(result.exit_code, 1);
}

TEST(TextcheckRun, CanNotCheckWithoutTableOrDirectoryOrWithABadOption) {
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
       "Usage: textcheck [--verify] [--list] [--help] [--version]\n"},
  };
  for (const auto& c : cases) {
    Archive archive;
    if (c.removed[0] != '\0') {
      archive.remove(c.removed);
    }
    const ProgramResult result = run_program(TEXTCHECK, c.args, archive.folder().path());
    EXPECT_EQ(result.output, console_text(c.output)) << c.what;
    EXPECT_EQ(result.errors, console_text(c.errors)) << c.what;
    EXPECT_EQ(result.exit_code, 2) << c.what;
  }
  Archive archive;
  write_file_bytes(archive.folder().file("bigfile.000"), word(3));
  const ProgramResult result = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(
      result.output,
      console_text("bigfile.000: error: the file does not hold the whole archive directory\n"));
  EXPECT_EQ(result.exit_code, 2);
}

TEST(TextcheckRun, PrintsItsHelpAndVersion) {
  TestFolder folder;
  const ProgramResult help = run_program(TEXTCHECK, {"--help"}, folder.path());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.output.rfind(
                console_text("Usage: textcheck [--verify] [--list] [--help] [--version]\n"), 0),
            0u);
  EXPECT_NE(help.output.find("--verify"), std::string::npos);
  const ProgramResult version = run_program(TEXTCHECK, {"--version"}, folder.path());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.output.rfind("textcheck ", 0), 0u);
  EXPECT_EQ(version.errors, "");
}

TEST(TextcheckRun, ListsEverySlotAsCsv) {
  Archive archive;
  add_with_game_texts(
      archive, {{BASE_0, record("abc", "10 8") + record("abcd", "20 6") + record("", "30 2") +
                             record("x", "zz") + record("y", "40 8")},
                {"r\\00000010.bse", record("a", "0 4")},
                {BASE_1, record("b", "3000 4")}});
  const ProgramResult result = run_program(TEXTCHECK, {"--list"}, archive.folder().path());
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
  const std::map<std::string, std::string> base_files = {
      {BASE_0, record("abc", "10 8") + record("\nlonger{0A}", "20 10")},
      {BASE_2, record("xyz", "10 8")},
      {"r\\00000012.bse", record("", "0 4")}};
  add_with_game_texts(archive, base_files);
  const auto before = snapshot(archive.folder().path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--verify"}, {"--list", "--verify"}}) {
    run_program(TEXTCHECK, args, archive.folder().path());
  }
  EXPECT_TRUE(snapshot(archive.folder().path()) == before) << "bytes and times unchanged";

  const ProgramResult check = run_program(TEXTCHECK, {}, archive.folder().path());
  EXPECT_EQ(check.output,
            console_text("Checked 3 base files: 4 complete records, 4 slots to write; 0 errors, "
                         "0 warnings; English text in 4 slots, translation in 0, another text "
                         "in 0\n"));
  EXPECT_EQ(check.exit_code, 0);
  const ProgramResult patch = run_program(TEXTPATCH, {}, archive.folder().path());
  std::string expected;
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    const std::string text = name->text;
    expected += (base_files.count(text) != 0 ? "File " + text + "\t Ok\n"
                                             : "Can't open base file " + text + "\n");
  }
  EXPECT_EQ(patch.output, console_text(expected));
  EXPECT_EQ(patch.exit_code, 0);
}

TEST(TextcheckRun, VerifyFindsWhatTheRunLeftAndTheOneSlotChangedSince) {
  Archive archive;
  add_with_game_texts(archive, {{BASE_0, record("abc", "10 8") + record("def", "14 8")},
                                {BASE_2, record("xyz", "10 20") + record("{41}", "40 4")}});
  const ProgramResult unpatched = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  EXPECT_EQ(unpatched.exit_code, 1);
  EXPECT_EQ(unpatched.output,
            console_text(with_paths(
                "R0:3: warning: slot 00000010 00000008 does not hold a text of the game (it begins "
                "30 0D 0D 00): are its numbers right?\n"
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
  const std::string clean = console_text(with_paths(
      "R0:3: warning: slot 00000010 00000008 does not hold a text of the game (it begins 30 0D "
      "0D 00): are its numbers right?\n"
      "R0:7: warning: slot 00000014 00000008 overlaps slot 00000010 00000008 of R0:3 in "
      "bigfile.000; this one is written later and wins\n"
      "Checked 2 base files: 4 complete records, 4 slots to write; 0 errors, 2 warnings; 0 slots "
      "differ; English text in 3 slots, translation in 0, another text in 0\n"));
  const ProgramResult patched = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  EXPECT_EQ(patched.output, clean) << "the later of two overlapping slots wins";
  EXPECT_EQ(patched.exit_code, 0);

  const std::string part1 = archive.folder().file("bigfile.001");
  std::string bytes = read_file_bytes(part1);
  bytes[2048 + 0x10 + 0x1F] = 1;  // the last zero of the longer slot
  write_file_bytes(part1, bytes);
  const ProgramResult changed = run_program(TEXTCHECK, {"--verify"}, archive.folder().path());
  EXPECT_EQ(changed.output,
            console_text(with_paths(
                "R0:3: warning: slot 00000010 00000008 does not hold a text of the game (it begins "
                "30 0D 0D 00): are its numbers right?\n"
                "R0:7: warning: slot 00000014 00000008 overlaps slot 00000010 00000008 of R0:3 in "
                "bigfile.000; this one is written later and wins\n"
                "R2:3: error: slot 00000010 00000020 does not hold the translation: bigfile.001 "
                "differs at byte 82F\n"
                "Checked 2 base files: 4 complete records, 4 slots to write; 1 error, 2 warnings; "
                "1 slot differs; English text in 3 slots, translation in 0, another text in 0\n")));
  EXPECT_EQ(changed.exit_code, 1);
}

TEST(TextcheckRun, LostStandardOutputCanNotCheck) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a device that refuses every write";
  }
  Archive archive;
  const ProgramResult result =
      run_program("/bin/sh", {"-c", "exec \"$0\" >/dev/full", TEXTCHECK}, archive.folder().path());
  EXPECT_EQ(result.errors, "textcheck: can't write to standard output\n");
  EXPECT_EQ(result.exit_code, 2);
}

TEST(TextcheckRun, AClosedPipeAsStandardOutputCanNotCheck) {
  if (!has_unix_devices()) {
    GTEST_SKIP() << "needs a Unix shell and pipes";
  }
  Archive archive;
  archive.add_base_files({{BASE_0, record("abc", "10 8")}});
  const ProgramResult result = run_program(
      "/bin/sh",
      {"-c", "(sleep 0.5; \"$0\"; echo \"exit $?\" >&2) | (exec <&-; sleep 2)", TEXTCHECK},
      archive.folder().path());
  EXPECT_EQ(result.errors, "textcheck: can't write to standard output\nexit 2\n");
}

}  // namespace
