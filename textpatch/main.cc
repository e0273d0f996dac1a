// textpatch: puts the translated texts of the base files r\XXXXXXXX.bse into
// the archive's part files; textpatch --undo takes every run back.
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "textpatch/run_driver.h"
#include "textpatch/standard_output.h"
#include "textpatch/undo.h"
#include "tools_version.h"

namespace {

const char HELP_TEXT[] =
    "Usage: textpatch [--undo] [--help] [--version]\n"
    "\n"
    "Run in the game folder, puts the translation of the base files r\\*.bse into\n"
    "the part files, keeping what it overwrites in textpatch.undo.\n"
    "\n"
    "  --undo     give back everything that textpatch runs changed\n"
    "  --help     print this text\n"
    "  --version  print the version\n";

}  // namespace

int main(int argc, char** argv) {
  keep_running_on_closed_pipe();
  int exit_code = 0;
  bool undo = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("textpatch %s\n", TOOLS_VERSION);
      return standard_output_lost("textpatch") ? -1 : 0;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(HELP_TEXT, stdout);
      return standard_output_lost("textpatch") ? -1 : 0;
    }
    undo = undo || std::strcmp(argv[i], "--undo") == 0;
  }
  exit_code = undo ? run_undo() : run_textpatch();
  return standard_output_lost("textpatch") ? -1 : exit_code;
}
