// textpatch --undo: gives back the originals of every byte that textpatch
// runs changed, from the journal, and removes the journal.
#ifndef TEXTPATCH_UNDO_H_
#define TEXTPATCH_UNDO_H_

// Gives the process exit code: 0 when everything was given back or there was
// nothing to give back, -1 when a slot was left as something else changed it,
// the journal is damaged, or the folder is busy.
int run_undo();

#endif  // TEXTPATCH_UNDO_H_
