// textpatch: puts the translated texts of the base files r\XXXXXXXX.bse into
// the archive's part files; textpatch --undo takes every run back.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/file_layer.h"
#include "platform/standard_output.h"
#include "textpatch/run_driver.h"
#include "textpatch/undo.h"
#include "tools_version.h"

namespace {

const char HELP_TEXT[] =
    "Usage: textpatch [--undo [--keep-changed] [--salvage]] [--help] [--version]\n"
    "\n"
    "Run in the game folder, puts the translation of the base files r\\*.bse into\n"
    "the part files, keeping what it overwrites in textpatch.undo.\n"
    "\n"
    "  --undo          give back everything that textpatch runs changed\n"
    "  --keep-changed  with --undo: leave slots that something else changed as they are\n"
    "  --salvage       with --undo: give back what a damaged journal still can\n"
    "  --help          print this text\n"
    "  --version       print the version\n";

// The spellings of --help that other programs have taught users.
bool asks_for_help(const char* argument) {
  for (const char* help : {"--help", "-h", "-?", "/?", "/help"}) {
    if (std::strcmp(argument, help) == 0) {
      return true;
    }
  }
  return false;
}

// -u, /undo, UNDO and the like: a mistyped --undo that must not start a run,
// which would write over the very slots the user wanted back.
bool looks_like_undo(const char* argument) {
  std::string word;
  for (const char* c = argument + std::strspn(argument, "-/"); *c != '\0'; ++c) {
    word += *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  return word == "undo" || word == "u";
}

// Refuses the command line, before anything in the folder is touched.
int refuse(const std::string& problem) {
  std::printf("textpatch: %s\n%s", problem.c_str(), HELP_TEXT);
  return -1;
}

int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("textpatch %s\n", TOOLS_VERSION);
      return 0;
    }
    if (asks_for_help(argv[i])) {
      std::fputs(HELP_TEXT, stdout);
      return 0;
    }
  }
  bool undo = false;
  UndoOptions options;
  const char* undo_only = nullptr;  // the first option that needs --undo
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--undo") == 0) {
      undo = true;
    } else if (std::strcmp(argument, "--keep-changed") == 0) {
      options.keep_changed = true;
    } else if (std::strcmp(argument, "--salvage") == 0) {
      options.salvage = true;
    } else {
      return refuse(std::string(argument) + " is not an option" +
                    (looks_like_undo(argument) ? "; did you mean --undo?" : ""));
    }
    if (undo_only == nullptr && (options.keep_changed || options.salvage)) {
      undo_only = argument;
    }
  }
  if (!undo && undo_only != nullptr) {
    return refuse(std::string(undo_only) + " goes with --undo");
  }
  return undo ? run_undo(system_files(), options) : run_textpatch(system_files());
}

}  // namespace

int main(int argc, char** argv) {
  keep_running_on_closed_pipe();
  const int exit_code = run(argc, argv);
  return standard_output_lost("textpatch") ? -1 : exit_code;
}
