// The whole run of textpatch: the character table, the archive directory, then
// every base file of the list in order, each slot's originals kept in the
// journal before it is written.
#ifndef TEXTPATCH_RUN_DRIVER_H_
#define TEXTPATCH_RUN_DRIVER_H_

#include <cstddef>

#include "platform/file_io.h"
#include "platform/file_layer.h"

// The bytes of slot writes and their records that a run gathers before it
// writes them, as one group.
constexpr std::size_t GROUP_BYTES = 2 << 20;

// Gives the process exit code: 0 after a full run, -1 when the run stopped or
// a slot could not be written. The journal and the part files go through files.
int run_textpatch(const FileLayer& files, std::size_t group_bytes = GROUP_BYTES);

// Whether the working folder looks like the game folder, with a bigfile.000;
// says why not, the run with its message for a directory it can't open and
// a hint on standard error, the undo in its own words. Nothing is created
// either way.
enum class GameFolderCheck { Run, Undo };
bool in_game_folder(const FileLayer& files, GameFolderCheck check);

// Locks the game folder for this process before anything in it is read, or
// says why it can't. The lock lasts until the handle is closed.
bool take_game_folder(const FileLayer& files, FileHandle& lock);

#endif  // TEXTPATCH_RUN_DRIVER_H_
