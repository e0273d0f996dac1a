// textpatch --undo: gives back the originals of every byte that textpatch
// runs changed, from the journal, and removes the journal.
#ifndef TEXTPATCH_UNDO_H_
#define TEXTPATCH_UNDO_H_

#include "platform/file_layer.h"

struct UndoOptions {
  // Slots that something else changed since textpatch wrote them are left as
  // they are and dropped from the journal.
  bool keep_changed = false;
  // With a damaged journal: gives back what can be given back and keeps the
  // journal as textpatch.undo.damaged.
  bool salvage = false;
};

// Gives the process exit code: 0 when everything was given back or there was
// nothing to give back; -1, having changed nothing, when a slot was changed by
// something else, a part file can't be opened or the journal is damaged, and
// -1 when the folder is busy or a write failed.
int run_undo(const FileLayer& files, const UndoOptions& options);

#endif  // TEXTPATCH_UNDO_H_
