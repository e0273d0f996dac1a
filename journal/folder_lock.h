// One textpatch at a time in a game folder.
#ifndef JOURNAL_FOLDER_LOCK_H_
#define JOURNAL_FOLDER_LOCK_H_

#include "platform/file_io.h"
#include "platform/file_layer.h"

constexpr char LOCK_FILE_NAME[] = "textpatch.lock";

// Takes the game folder for this process alone, through the lock file, before
// anything in it is read. Gives the lock file's handle, to be kept open for
// the whole run, or INVALID_FILE_HANDLE; busy tells whether another process
// holds the folder.
FileHandle lock_game_folder(const FileLayer& files, bool& busy);

#endif  // JOURNAL_FOLDER_LOCK_H_
