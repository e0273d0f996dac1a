/*
 * Gathers the platform's file functions into one constant table that all callers share.
 */
#include "platform/file_layer.h"

#include "platform/durable_file.h"

const FileLayer& system_files() {
  // The entries are matched by position, so their order must follow that of FileLayer.
  static const FileLayer SYSTEM = {
      open_existing_file, open_file_for_reading, write_access_of,  open_or_create_file, create_file,
      name_exists,        is_regular_file,       read_file_at,     write_file_at,       file_size64,
      set_file_size,      flush_file_data,       flush_folder_of,  replace_file,        remove_file,
      close_file,         open_lock_file,        lock_file_at_once};
  return SYSTEM;
}
