#include "journal/folder_lock.h"

#include "platform/durable_file.h"

FileHandle lock_game_folder(bool& busy) {
  busy = false;
  const FileHandle lock = open_lock_file(LOCK_FILE_NAME);
  if (lock == INVALID_FILE_HANDLE) {
    return INVALID_FILE_HANDLE;
  }
  if (!lock_file_at_once(lock)) {
    busy = true;
    close_file(lock);
    return INVALID_FILE_HANDLE;
  }
  return lock;
}
