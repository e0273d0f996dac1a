// The group of slot writes that a run gathers before they go out together:
// their bytes, what their part files held before them, their journal
// records, and the run's messages among them.
#ifndef TEXTPATCH_GATHERED_GROUP_H_
#define TEXTPATCH_GATHERED_GROUP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "textpatch/pending_spans.h"

struct PendingWrite {
  FileHandle part_file;
  std::uint32_t part;
  std::uint64_t position;
  std::size_t bytes_at;  // in the group's slot bytes
  std::size_t size;
  std::size_t output_at;  // where a failure's line goes in the group's messages
  std::uint64_t slot;     // pieces of one slot share it; a slot fails once
  bool failed;            // already known to fail: nothing is written
  // What the part file held there before the group, in the group's before
  // bytes; NOT_READ when the slot met a write of the group.
  std::size_t before_at;
  bool changes_nothing;  // with the group's other writes, it leaves the part file as it was
};

constexpr std::size_t NOT_READ = ~std::size_t{0};

struct GatheredGroup {
  // The group's GROUP_START, filled in when it goes out, then its records.
  std::string records;
  PendingSpans pending;
  // Bytes as chars: appending to a string costs less than to a vector.
  std::string slot_bytes;
  std::string before_bytes;
  std::vector<PendingWrite> writes;
  // The run's messages since the group's first write, printed after its writes.
  std::string output;
  std::uint64_t last_failed_slot = 0;
};

inline const unsigned char* slot_bytes_of(const GatheredGroup& group, const PendingWrite& write) {
  return reinterpret_cast<const unsigned char*>(group.slot_bytes.data() + write.bytes_at);
}

#endif  // TEXTPATCH_GATHERED_GROUP_H_
