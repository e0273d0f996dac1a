/*
 * Checks how journal and part file are put together, on files written for each case into a
 * temporary folder. PartFile lays out bigfile.000 and, when given one, textpatch.undo, and opens
 * them; the tests then compare bytes, or the verdict on a whole slot, with what stood there before
 * the pretended run.
 */
#include "textcheck/slot_originals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/test_folder.h"
#include "textcheck/slot_holds.h"

namespace {

// A slot as the game lays it out: 30 0D, the text, 0D, then zeros up to length. "One" takes 6
// bytes, which leaves two zeros in a slot of 8. The resize would cut a text that does not fit.
std::string game_slot(const std::string& text, std::size_t length) {
  std::string bytes = "\x30\x0D" + text + "\x0D";
  bytes.resize(length, '\0');
  return bytes;
}

std::string journal_record(std::uint32_t kind, std::uint64_t position, const std::string& bytes) {
  std::string out;
  append_record(out, {kind, 1, 0, position, static_cast<std::uint32_t>(bytes.size()), 1, 2},
                reinterpret_cast<const unsigned char*>(bytes.data()));
  return out;
}

struct PartFile {
  TestFolder folder;
  FileHandle file = INVALID_FILE_HANDLE;
  SlotOriginals originals;

  PartFile(const std::string& bytes, const std::string& journal) {
    write_file_bytes(folder.file("bigfile.000"), bytes);
    if (!journal.empty()) {
      write_file_bytes(folder.file("textpatch.undo"), journal);
    }
    file = open_existing_file(folder.file("bigfile.000"), FileAccess::Read);
    open_slot_originals(originals, system_files(), folder.file("textpatch.undo"));
  }
  ~PartFile() {
    // Both handles are closed before the folder goes: the members are destroyed after this body
    // has run.
    close_slot_originals(originals);
    close_file(file);
  }
};

TEST(SlotOriginals, TakesTheJournalsBytesWhereItHoldsThemAndThePartFilesElsewhere) {
  // Two slots of 8 bytes at 8 and 16; textpatch wrote over the first and the
  // first half of the second, which the journal's regions hold.
  const std::string before = std::string(8, 'x') + game_slot("One", 8) + game_slot("Two", 8);
  std::string now = before;
  // Bytes 8 to 19: all of the first slot and four bytes of the second.
  now.replace(8, 12, std::string(12, 'w'));
  // The regions do not follow the slots' bounds: the first slot's bytes come from both of them,
  // four from each, and the second slot takes four from the journal and four from the part file.
  const std::string journal = journal_record(ORIGINALS, 6, before.substr(6, 6)) +
                              journal_record(ORIGINALS, 12, before.substr(12, 8)) +
                              journal_record(GROUP_END, 0, "");
  PartFile part(now, journal);
  EXPECT_EQ(slot_originals(part.originals, part.file, 0, 8, 8), game_slot("One", 8));
  EXPECT_EQ(slot_originals(part.originals, part.file, 0, 16, 8), game_slot("Two", 8));
  EXPECT_EQ(slot_originals(part.originals, part.file, 1, 8, 8), now.substr(8, 8))
      << "a region of another part file";

  PartFile without_journal(now, "");
  EXPECT_EQ(slot_originals(without_journal.originals, without_journal.file, 0, 8, 8),
            now.substr(8, 8));
}

TEST(SlotOriginals, ALongSlotIsJudgedByAllItsBytesReadInPieces) {
  const std::uint32_t long_slot = 300 * 1024;
  std::string fill_broken = game_slot("Exit", long_slot);
  // The one wrong byte is the slot's last, so a scan that stopped early would take the slot for
  // "Exit".
  fill_broken[long_slot - 1] = 'x';
  std::string text_runs_on(long_slot, 'a');
  text_runs_on[0] = '\x30';
  text_runs_on[1] = '\x0D';
  text_runs_on[200 * 1024] = '\x0D';
  std::fill(text_runs_on.begin() + 200 * 1024 + 1, text_runs_on.end(), '\0');
  std::string text_broken = text_runs_on;
  text_broken[200 * 1024] = 'a';
  // The bytes 30 0D come before the text and its 0D stands at 200 KiB, so the text itself is two
  // bytes shorter than that.
  const std::string long_english(200 * 1024 - 2, 'a');
  // textpatch wrote its translation over the first 100 KiB; the journal holds them.
  const std::string overwritten = game_slot("Wyjscie", 100 * 1024);
  const std::string journal = journal_record(ORIGINALS, 0, text_runs_on.substr(0, 100 * 1024)) +
                              journal_record(GROUP_END, 0, "");
  const struct {
    const char* what;
    std::string bytes;
    std::string journal;
    std::string english;
    SlotHolds holds;
  } cases[] = {
      {"a short text, a long zero fill", game_slot("Exit", long_slot), "", "Exit",
       SlotHolds::English},
      {"a byte at the end of the fill", fill_broken, "", "Exit", SlotHolds::NoText},
      {"a long text, ended by 0x0D", text_runs_on, "", "Exit", SlotHolds::Other},
      {"a long text, ended by another byte", text_broken, "", "Exit", SlotHolds::NoText},
      {"a long text, its English text", text_runs_on, "", long_english, SlotHolds::English},
      {"the same, its start in the journal", overwritten + text_runs_on.substr(100 * 1024), journal,
       long_english, SlotHolds::English},
  };
  for (const auto& c : cases) {
    PartFile part(c.bytes, c.journal);
    const SlotTexts texts = slot_texts(CharTable(), c.english, false, "translation");
    // A slot of 300 KiB takes 75 such pieces; the journal's region covers the first 25 of them.
    char piece[4096];
    EXPECT_EQ(
        scan_slot_originals(part.originals, part.file, 0, 0, long_slot, texts, piece, sizeof piece)
            .holds,
        c.holds)
        << c.what;
  }
}

}  // namespace
