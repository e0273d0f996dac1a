// Carries the records of one base file into the archive: each translation
// becomes the contents of its slot in the part file that holds the entry.
#ifndef TEXTPATCH_STRING_PATCHER_H_
#define TEXTPATCH_STRING_PATCHER_H_

#include <string>

#include "game/record_reader.h"
#include "textpatch/journaled_writer.h"

// Patches the slots of the base file name, such as r\00000012.bse, reading it
// with the run's reader and writing through the writer, which also carries
// its messages. Stops the writer when the part file can't be opened.
// Gives false when a slot was refused for its place; the writer knows whether
// its writes were made.
bool patch_base_file(RecordReader& reader, const std::string& name, JournaledWriter& writer);

#endif  // TEXTPATCH_STRING_PATCHER_H_
