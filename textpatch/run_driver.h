// The whole run of textpatch: the character table, the archive directory, then
// every base file of the list in order, each slot's originals kept in the
// journal before it is written.
#ifndef TEXTPATCH_RUN_DRIVER_H_
#define TEXTPATCH_RUN_DRIVER_H_

#include "platform/file_io.h"

// Gives the process exit code: 0 after a full run, -1 when the run stopped or
// a slot could not be written.
int run_textpatch();

// Locks the game folder for this process before anything in it is read, or
// says why it can't. The lock lasts until the handle is closed.
bool take_game_folder(FileHandle& lock);

#endif  // TEXTPATCH_RUN_DRIVER_H_
