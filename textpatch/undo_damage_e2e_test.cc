// Damages the journal of two runs in every byte and cuts it at every multiple
// of 8 bytes, then runs the built textpatch --undo on a copy of the game folder:
// it must either give back every byte and remove the journal, or change
// nothing, keep the journal as it is and say why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/run_program.h"
#include "testing/small_archive.h"
#include "testing/test_folder.h"

namespace {

const std::string TEXTPATCH = TEXTPATCH_PROGRAM;
const char JOURNAL[] = "textpatch.undo";
const char DAMAGED_JOURNAL[] = "textpatch.undo.damaged";
const char* const PART_FILES[] = {"bigfile.000", "bigfile.001"};

// Under an emulator or Wine every start of the program costs tens of times
// more: there the tables take every DAMAGE_STRIDE-th byte.
constexpr std::size_t STRIDE = DAMAGE_STRIDE;

const char BASE_0[] = "r\\00000000.bse";
const char BASE_1[] = "r\\00000001.bse";
const char BASE_2[] = "r\\00000002.bse";
const char BASE_4[] = "r\\00000004.bse";

// The first run has two groups (the overdraft ends the first); the second,
// one group that writes over slots of the first run, keeps one as it is and
// adds slots in both part files.
const std::map<std::string, std::string> FIRST_RUN = {
    {BASE_0, record("first one", "10 10") + record("abc", "30 8") +
                 record("too long for it", "40 6") + record("def", "50 8")},
    {BASE_2, record("part one", "10 10") + record("kept", "40 8")},
    {BASE_4, record("four", "20 8")}};
const std::map<std::string, std::string> SECOND_RUN = {
    {BASE_0, record("changed", "10 10") + record("abc", "30 8") + record("new slot", "60 10")},
    {BASE_1, record("new file", "0 10")},
    {BASE_2, record("part two", "10 10") + record("kept", "40 8") + record("added", "80 8")},
    {BASE_4, record("four", "20 8")}};

// A record of the journal as its header lays it out.
struct JournalRecord {
  std::size_t at;
  std::uint32_t kind;
  std::uint32_t group;
  std::uint32_t part;
  std::uint64_t position;
  std::uint32_t length;
  std::size_t size;
};

std::uint64_t little_endian(const std::string& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

// Records of 48-byte headers, 8-byte aligned; kind 1 carries its originals.
std::vector<JournalRecord> journal_records(const std::string& journal) {
  std::vector<JournalRecord> records;
  for (std::size_t at = 0; at + 48 <= journal.size();) {
    JournalRecord r;
    r.at = at;
    r.kind = static_cast<std::uint32_t>(little_endian(journal, at + 4, 4));
    r.group = static_cast<std::uint32_t>(little_endian(journal, at + 8, 4));
    r.part = static_cast<std::uint32_t>(little_endian(journal, at + 12, 4));
    r.position = little_endian(journal, at + 16, 8);
    r.length = static_cast<std::uint32_t>(little_endian(journal, at + 24, 4));
    r.size = 48 + (r.kind == 1 ? (std::size_t{r.length} + 7) / 8 * 8 : 0);
    records.push_back(r);
    at += r.size;
  }
  return records;
}

std::string where_in(const std::vector<JournalRecord>& records, std::size_t offset) {
  for (const JournalRecord& r : records) {
    if (offset >= r.at && offset < r.at + r.size) {
      return "byte " + std::to_string(offset - r.at) + " of the record at " + std::to_string(r.at) +
             " (kind " + std::to_string(r.kind) + ", group " + std::to_string(r.group) + ")";
    }
  }
  return "past the records";
}

std::string shown(const std::string& output) {
  std::string text;
  for (char c : output) {
    text += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("") : std::string(1, c);
  }
  return "\"" + text + "\"";
}

using Parts = std::map<std::string, std::string>;

Parts read_parts(const TestFolder& folder) {
  Parts parts;
  for (const char* name : PART_FILES) {
    parts[name] = read_file_bytes(folder.file(name));
  }
  return parts;
}

// Two runs of textpatch on a small archive, and the folder as they left it.
class TwoRuns {
 public:
  TwoRuns() {
    before_runs_ = read_parts(archive_.folder());
    run(FIRST_RUN, "first run");
    const std::vector<JournalRecord> first = journal_records(journal());
    std::uint32_t first_groups = 0;
    for (const JournalRecord& r : first) {
      first_groups = std::max(first_groups, r.group);
    }
    run(SECOND_RUN, "second run");
    journal_ = journal();
    before_undo_ = read_parts(archive_.folder());
    records_ = journal_records(journal_);
    // The second run's records begin with the first one of a later group than
    // the first run's, also after the journal was written anew without the
    // records that the second run replaced.
    second_run_at_ = journal_.size();
    no_whole_originals_before_ = journal_.size();
    for (const JournalRecord& r : records_) {
      if (r.group > first_groups && second_run_at_ == journal_.size()) {
        second_run_at_ = r.at;
      }
      if (r.group > first_groups && r.kind == 1) {
        no_whole_originals_before_ = r.at + r.size;
        break;
      }
    }
  }

  const std::string& journal_bytes() const { return journal_; }
  const std::vector<JournalRecord>& records() const { return records_; }
  const Parts& before_runs() const { return before_runs_; }
  const Parts& before_undo() const { return before_undo_; }
  std::size_t second_run_at() const { return second_run_at_; }
  std::size_t no_whole_originals_before() const { return no_whole_originals_before_; }

  // A copy of the folder after both runs with the journal replaced.
  void copy_with_journal(const TestFolder& copy, const std::string& journal) const {
    // File by file: a recursive copy into a folder that exists fails with
    // some C++ runtimes.
    const std::filesystem::path from = archive_.folder().path();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
      const std::filesystem::path to =
          std::filesystem::path(copy.path()) / std::filesystem::relative(entry.path(), from);
      if (entry.is_directory()) {
        std::filesystem::create_directories(to);
      } else {
        std::filesystem::copy_file(entry.path(), to,
                                   std::filesystem::copy_options::overwrite_existing);
      }
    }
    write_file_bytes(copy.file(JOURNAL), journal);
  }

 private:
  void run(const std::map<std::string, std::string>& base_files, const char* what) {
    std::filesystem::remove_all(archive_.folder().file("r"));
    archive_.add_base_files(base_files);
    const ProgramResult result = run_program(TEXTPATCH, {}, archive_.folder().path());
    ASSERT_EQ(result.exit_code, 0) << what << ": " << shown(result.output);
  }
  std::string journal() const { return read_file_bytes(archive_.folder().file(JOURNAL)); }

  Archive archive_;
  Parts before_runs_;
  Parts before_undo_;
  std::string journal_;
  std::vector<JournalRecord> records_;
  std::size_t second_run_at_ = 0;
  std::size_t no_whole_originals_before_ = 0;
};

// What the part files hold after the undo, in words.
std::string parts_state(const Parts& parts, const Parts& before_runs, const Parts& before_undo) {
  if (parts == before_runs) {
    return "every byte given back";
  }
  if (parts == before_undo) {
    return "part files unchanged";
  }
  std::string state;
  const auto add = [&state](const std::string& what) {
    state += (state.empty() ? "" : "; ") + what;
  };
  for (const auto& part : parts) {
    const std::string& original = before_runs.at(part.first);
    const std::string& patched = before_undo.at(part.first);
    if (part.second.size() != original.size()) {
      add(part.first + " is " + std::to_string(part.second.size()) + " bytes long");
      continue;
    }
    std::size_t changed = 0;
    std::size_t kept = 0;
    std::size_t foreign = 0;
    std::size_t first_kept = 0;
    std::size_t first_foreign = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
      changed += original[i] != patched[i];
      if (part.second[i] == original[i]) {
        continue;
      }
      if (part.second[i] == patched[i]) {
        first_kept = kept == 0 ? i : first_kept;
        ++kept;
      } else {
        first_foreign = foreign == 0 ? i : first_foreign;
        ++foreign;
      }
    }
    if (kept != 0) {
      add(part.first + ": " + std::to_string(kept) + " of " + std::to_string(changed) +
          " changed bytes not given back, the first at " + std::to_string(first_kept));
    }
    if (foreign != 0) {
      add(part.first + ": " + std::to_string(foreign) +
          " bytes that were there neither before nor after the runs, the first at " +
          std::to_string(first_foreign));
    }
  }
  return state;
}

// Every part byte is either what the runs found or what they left.
bool only_some_given_back(const Parts& parts, const Parts& before_runs, const Parts& before_undo) {
  for (const auto& part : parts) {
    const std::string& original = before_runs.at(part.first);
    const std::string& patched = before_undo.at(part.first);
    if (part.second.size() != original.size()) {
      return false;
    }
    for (std::size_t i = 0; i < original.size(); ++i) {
      if (part.second[i] != original[i] && part.second[i] != patched[i]) {
        return false;
      }
    }
  }
  return true;
}

// Runs textpatch --undo on a copy of the folder with this journal; gives ""
// when it gave back every byte and removed the journal, or changed nothing,
// kept the journal and said why; when may_give_back_less, also when it ended
// with 0 having given back only some slots. Else, what happened.
std::string undo_fault(const TwoRuns& runs, const std::string& journal, bool may_give_back_less) {
  TestFolder copy;
  runs.copy_with_journal(copy, journal);
  const ProgramResult undo = run_program(TEXTPATCH, {"--undo"}, copy.path());
  const Parts parts = read_parts(copy);
  const bool journal_kept = file_exists(copy.file(JOURNAL));
  const std::string journal_after = journal_kept ? read_file_bytes(copy.file(JOURNAL)) : "";
  if (undo.exit_code == 0 && parts == runs.before_runs() && !journal_kept) {
    return "";
  }
  if (undo.exit_code == -1 && parts == runs.before_undo() && journal_kept &&
      journal_after == journal && !undo.output.empty()) {
    return "";
  }
  if (may_give_back_less && undo.exit_code == 0 &&
      only_some_given_back(parts, runs.before_runs(), runs.before_undo())) {
    return "";
  }
  std::string what = "exit " + std::to_string(undo.exit_code) + ", output " + shown(undo.output);
  if (!undo.errors.empty()) {
    what += ", errors " + shown(undo.errors);
  }
  what += "; " + parts_state(parts, runs.before_runs(), runs.before_undo());
  if (!journal_kept) {
    what += "; journal removed";
  } else if (journal_after == journal) {
    what += "; journal kept as it was";
  } else {
    what += "; journal changed, now " + std::to_string(journal_after.size()) + " bytes";
  }
  return what;
}

// Reports the damages that the undo mishandled: a row of neighbouring ones
// that it mishandled alike as one failure.
class Faults {
 public:
  void add(const std::string& damage, const std::string& fault) {
    count_ += fault.empty() ? 0 : 1;
    if (!fault.empty() && fault == fault_) {
      last_ = damage;
      ++alike_;
      return;
    }
    report();
    first_ = damage;
    fault_ = fault;
    alike_ = fault.empty() ? 0 : 1;
  }
  ~Faults() {
    report();
    if (count_ != 0) {
      ADD_FAILURE() << count_ << " damaged journals mishandled in all";
    }
  }

 private:
  void report() {
    if (alike_ == 1) {
      ADD_FAILURE() << first_ << ": " << fault_;
    } else if (alike_ > 1) {
      ADD_FAILURE() << first_ << ", and " << alike_ - 1 << " more up to " << last_ << ": "
                    << fault_;
    }
    alike_ = 0;
  }

  std::string first_;
  std::string last_;
  std::string fault_;
  int alike_ = 0;
  int count_ = 0;
};

void flip_every_byte(unsigned char mask, std::size_t first) {
  const TwoRuns runs;
  ASSERT_FALSE(testing::Test::HasFatalFailure());
  const std::string& journal = runs.journal_bytes();
  ASSERT_GE(journal.size(), 256u) << "the journal of two runs";
  Faults faults;
  for (std::size_t at = first % STRIDE; at < journal.size(); at += STRIDE) {
    std::string damaged = journal;
    damaged[at] = static_cast<char>(damaged[at] ^ mask);
    faults.add("byte " + std::to_string(at) + " xor " + std::to_string(mask) + ", " +
                   where_in(runs.records(), at),
               undo_fault(runs, damaged, false));
  }
}

TEST(TextpatchUndoDamage, AFlippedBitInAnyByteIsGivenBackWholeOrRefused) {
  flip_every_byte(0x01, 0);
}

TEST(TextpatchUndoDamage, AFlippedByteAnywhereIsGivenBackWholeOrRefused) {
  // Under the emulator these are other bytes than the bit table's.
  flip_every_byte(0xFF, 3);
}

// Every cut must be given back whole or refused, but for one row of cuts: a
// journal cut at or before the offset where the second run's records begin,
// or inside its first group before the end of its first originals record, is
// what a run killed before any of its slot writes leaves as well (a kill in
// the first run, or in the second while it wrote its first group); the undo
// can't tell that the part files hold more, and may give back only the slots
// of the records before the cut, or nothing. Past that the second run's whole
// records show that its writes are on the part files.
TEST(TextpatchUndoDamage, AJournalCutShortIsGivenBackWholeOrRefused) {
  const TwoRuns runs;
  ASSERT_FALSE(HasFatalFailure());
  const std::string& journal = runs.journal_bytes();
  ASSERT_LT(runs.second_run_at(), runs.no_whole_originals_before()) << "the second run's records";
  ASSERT_LT(runs.no_whole_originals_before(), journal.size());
  Faults faults;
  for (std::size_t size = 0; size < journal.size(); size += 8) {
    const bool may_give_back_less = size < runs.no_whole_originals_before();
    faults.add("cut to " + std::to_string(size) + " bytes" +
                   (size == 0 ? "" : ", the last byte being " + where_in(runs.records(), size - 1)),
               undo_fault(runs, journal.substr(0, size), may_give_back_less));
  }
}

TEST(TextpatchUndoDamage, SalvageGivesBackEverySlotWhoseRecordIsWhole) {
  const TwoRuns runs;
  ASSERT_FALSE(HasFatalFailure());
  // The originals of a record between others: its slot alone stays as it is.
  const JournalRecord* lost = nullptr;
  int originals_seen = 0;
  for (const JournalRecord& r : runs.records()) {
    if (r.kind == 1 && ++originals_seen == 2) {
      lost = &r;
      break;
    }
  }
  ASSERT_NE(lost, nullptr);
  ASSERT_LT(lost->part, 2u);
  std::string damaged = runs.journal_bytes();
  damaged[lost->at + 50] = static_cast<char>(damaged[lost->at + 50] ^ 0x01);

  TestFolder copy;
  runs.copy_with_journal(copy, damaged);
  const ProgramResult salvage = run_program(TEXTPATCH, {"--undo", "--salvage"}, copy.path());
  EXPECT_EQ(salvage.exit_code, -1) << shown(salvage.output);
  EXPECT_NE(salvage.output, "");
  EXPECT_FALSE(file_exists(copy.file(JOURNAL)));
  ASSERT_TRUE(file_exists(copy.file(DAMAGED_JOURNAL)));
  EXPECT_EQ(read_file_bytes(copy.file(DAMAGED_JOURNAL)), damaged);

  Parts expected = runs.before_runs();
  const std::string part = PART_FILES[lost->part];
  const auto position = static_cast<std::size_t>(lost->position);
  expected[part].replace(position, lost->length,
                         runs.before_undo().at(part).substr(position, lost->length));
  const Parts parts = read_parts(copy);
  EXPECT_EQ(parts_state(parts, expected, runs.before_undo()), "every byte given back")
      << "against the archive with only the slot of the record at " << lost->at
      << " as the runs left it; output " << shown(salvage.output);
}

}  // namespace
