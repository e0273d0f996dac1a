#include "textpatch/run_driver.h"

#include <cstdio>

#include "textpatch/archive_directory.h"
#include "textpatch/base_file_list.h"
#include "textpatch/char_table.h"
#include "textpatch/string_patcher.h"

int run_textpatch() {
  if (load_char_table(CHAR_TABLE_FILE_NAME) != 1) {
    std::printf("Can't open charTab\n");
    return -1;
  }
  if (load_archive_directory() != 1) {
    return -1;
  }
  bool all_written = true;
  RecordReader reader;
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    if (!patch_base_file(reader, name->text)) {
      all_written = false;
    }
  }
  release_archive_directory();
  return all_written ? 0 : -1;
}
