#include "journal/journal_compaction.h"

#include <algorithm>
#include <string>

#include "journal/window_reader.h"

namespace {

constexpr std::size_t COPY_PIECE = 1 << 16;
constexpr std::size_t WRITE_PIECE = 1 << 20;

struct NewJournal {
  const FileLayer& files;
  FileHandle file;
  std::string out;
  std::uint64_t written = 0;
  bool whole = true;

  void write_out() {
    if (!out.empty() && files.write_at(file, written, out.data(), out.size()) !=
                            static_cast<std::int64_t>(out.size())) {
      whole = false;
    }
    written += out.size();
    out.clear();
  }

  void marker(std::uint32_t kind, std::uint32_t group, std::uint32_t part = 0,
              std::uint64_t position = 0) {
    append_record(out, {kind, group, part, position, 0, 0, 0}, nullptr);
  }

  void copy(WindowReader& reader, std::uint64_t at, std::uint64_t size) {
    for (std::uint64_t done = 0; done < size && whole;) {
      const std::size_t want =
          size - done < COPY_PIECE ? static_cast<std::size_t>(size - done) : COPY_PIECE;
      const unsigned char* piece = reader.at(at + done, want);
      if (piece == nullptr) {
        whole = false;
        return;
      }
      out.append(reinterpret_cast<const char*>(piece), want);
      done += want;
      if (out.size() >= WRITE_PIECE) {
        write_out();
      }
    }
  }
};

constexpr std::size_t NO_CUT_RUN = ~std::size_t{0};

// The index of the run with no RUN_END that the group belongs to, or NO_CUT_RUN.
std::size_t cut_run_of(const JournalContents& contents, std::uint32_t group) {
  for (std::size_t i = 0; i < contents.cut_runs.size(); ++i) {
    if (group >= contents.cut_runs[i].first && group <= contents.cut_runs[i].last) {
      return i;
    }
  }
  return NO_CUT_RUN;
}

}  // namespace

bool rewrite_journal(const FileLayer& files, FileHandle old_journal,
                     const JournalContents& contents, const std::vector<JournalRegion>& regions) {
  std::vector<JournalRegion> kept;
  kept.reserve(regions.size());
  for (const JournalRegion& region : regions) {
    if (region.length != 0) {
      kept.push_back(region);
    }
  }
  std::sort(kept.begin(), kept.end(),
            [](const JournalRegion& a, const JournalRegion& b) { return a.record < b.record; });
  const FileHandle fresh = files.create(NEW_JOURNAL_FILE_NAME);
  if (fresh == INVALID_FILE_HANDLE) {
    files.close(old_journal);
    return false;
  }
  NewJournal journal = {files, fresh, std::string(), 0, true};
  std::vector<std::uint32_t> groups(kept.size());
  {
    WindowReader reader(files, old_journal, contents.file_size);
    for (std::size_t i = 0; i < kept.size() && journal.whole; ++i) {
      const unsigned char* head = reader.at(std::uint64_t{kept[i].record} * 8, RECORD_HEADER_SIZE);
      journal.whole = head != nullptr;
      groups[i] = journal.whole ? decode_header(head).group : 0;
    }
  }
  // Each group of kept records goes out framed as a run writes it, and the
  // groups of a run that has no RUN_END stay together in a run with none, so
  // that the new journal tells apart the same groups that may hold a torn write.
  WindowReader reader(files, old_journal, contents.file_size);
  bool begins_run = true;
  for (std::size_t i = 0; i < kept.size() && journal.whole;) {
    const std::uint32_t group = groups[i];
    std::size_t j = i;
    std::uint64_t size = 0;
    for (; j < kept.size() && groups[j] == group; ++j) {
      size += record_size(kept[j].length);
    }
    journal.marker(GROUP_START, group, begins_run ? BEGINS_RUN : 0, size);
    for (std::size_t k = i; k < j; ++k) {
      journal.copy(reader, std::uint64_t{kept[k].record} * 8, record_size(kept[k].length));
    }
    journal.marker(GROUP_END, group);
    const bool last = j == kept.size();
    const std::size_t cut_run = cut_run_of(contents, group);
    begins_run = last || cut_run_of(contents, groups[j]) != cut_run;
    if (group <= contents.undo_begun_through && (last || groups[j] > contents.undo_begun_through)) {
      journal.marker(UNDO_BEGUN, group);
      begins_run = true;
    } else if (begins_run && cut_run == NO_CUT_RUN) {
      journal.marker(RUN_END, group);
    }
    i = j;
  }
  journal.write_out();
  const bool flushed = journal.whole && files.flush(fresh);
  files.close(fresh);
  files.close(old_journal);
  return flushed && files.replace(NEW_JOURNAL_FILE_NAME, JOURNAL_FILE_NAME);
}
