// Writing the journal anew with only the records that are still needed.
#ifndef JOURNAL_JOURNAL_COMPACTION_H_
#define JOURNAL_JOURNAL_COMPACTION_H_

#include <vector>

#include "journal/journal_reader.h"
#include "platform/file_layer.h"

// Writes the records of the regions, those of length 0 left out, into a new
// journal and puts it in the place of the old one, which it closes. The new
// journal keeps which groups may hold a torn write, as contents tells. False
// when it could not; the old journal then stays as it was.
bool rewrite_journal(const FileLayer& files, FileHandle old_journal,
                     const JournalContents& contents, const std::vector<JournalRegion>& regions);

#endif  // JOURNAL_JOURNAL_COMPACTION_H_
