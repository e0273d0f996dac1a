/*
 * Drives one whole patching run and turns its outcome into an exit code. The order matters: the
 * folder check creates nothing, the lock is taken next, and the writer is opened before the
 * character table, the directory and the base files are read, so that their work happens under the
 * lock. Refused slots and a writer that can't finish both lead to -1, but the loop over the list
 * goes on after a refused slot and ends early once the writer has stopped.
 */
#include "textpatch/run_driver.h"

#include <cstdio>

#include "game/archive_directory.h"
#include "game/base_file_list.h"
#include "game/char_table.h"
#include "journal/folder_lock.h"
#include "textpatch/journaled_writer.h"
#include "textpatch/messages.h"
#include "textpatch/string_patcher.h"

bool in_game_folder(const FileLayer& files, GameFolderCheck check) {
  if (files.name_exists(DIRECTORY_FILE_NAME)) {
    return true;
  }
  // Scripts read the run's line as it has always been; the hint goes beside it.
  if (check == GameFolderCheck::Run) {
    std::printf(CANT_OPEN_DIR_FILE, DIRECTORY_FILE_NAME);
    std::fflush(stdout);
    std::fprintf(stderr, NOT_THE_GAME_FOLDER, DIRECTORY_FILE_NAME);
  } else {
    std::printf(NOT_THE_GAME_FOLDER, DIRECTORY_FILE_NAME);
  }
  return false;
}

bool take_game_folder(const FileLayer& files, FileHandle& lock) {
  bool busy = false;
  lock = lock_game_folder(files, busy);
  if (lock != INVALID_FILE_HANDLE) {
    return true;
  }
  if (busy) {
    std::printf(FOLDER_BUSY);
  } else {
    std::printf(CANT_CREATE_FILE, LOCK_FILE_NAME);
  }
  return false;
}

namespace {

int patch_every_base_file(JournaledWriter& writer) {
  const FileLayer& files = *writer.files;
  RunWalk walk;
  if (!read_char_table(walk.char_table, files, CHAR_TABLE_FILE_NAME).opened) {
    std::printf(CANT_OPEN_CHAR_TABLE, CHAR_TABLE_FILE_NAME);
    return -1;
  }
  switch (read_archive_directory(walk.directory, files)) {
    case DirectoryLoad::Loaded:
      break;
    case DirectoryLoad::CantOpen:
      std::printf(CANT_OPEN_DIR_FILE, DIRECTORY_FILE_NAME);
      return -1;
    case DirectoryLoad::InUse:
      std::printf(DIR_FILE_IN_USE, DIRECTORY_FILE_NAME);
      return -1;
    case DirectoryLoad::CantRead:
      std::printf(CANT_READ_DIR_FILE, DIRECTORY_FILE_NAME);
      return -1;
  }
  bool all_placed = true;
  // The list has no separate count: an entry with an empty name ends it. A refused slot only marks
  // the result, so the names behind it are still patched.
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    if (!patch_base_file(walk, name->text, writer)) {
      all_placed = false;
    }
    if (journaled_writer_stopped(writer)) {
      break;
    }
  }
  return all_placed ? 0 : -1;
}

}  // namespace

int run_textpatch(const FileLayer& files, std::size_t group_bytes) {
  // Before the lock: a run started in the wrong folder leaves nothing behind.
  if (!in_game_folder(files, GameFolderCheck::Run)) {
    return -1;
  }
  FileHandle lock = INVALID_FILE_HANDLE;
  if (!take_game_folder(files, lock)) {
    return -1;
  }
  JournaledWriter writer;
  if (!open_journaled_writer(writer, files, group_bytes)) {
    files.close(lock);
    return -1;
  }
  int exit_code = patch_every_base_file(writer);
  // Called even when the table or the directory could not be read, since the writer is open by
  // then; a failure here turns an exit code of 0 into -1.
  if (!finish_journaled_writer(writer)) {
    exit_code = -1;
  }
  files.close(lock);
  return exit_code;
}
