/*
 * Opens the lock file and takes its lock, closing the handle and setting busy when that is
 * refused.
 */
#include "journal/folder_lock.h"

FileHandle lock_game_folder(const FileLayer& files, bool& busy) {
  busy = false;
  const FileHandle lock = files.open_lock(LOCK_FILE_NAME);
  if (lock == INVALID_FILE_HANDLE) {
    return INVALID_FILE_HANDLE;
  }
  if (!files.lock_at_once(lock)) {
    busy = true;
    files.close(lock);
    return INVALID_FILE_HANDLE;
  }
  return lock;
}
