// textpatch: puts the translated texts of the base files r\XXXXXXXX.bse into
// the archive's part files; textpatch --undo takes every run back.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/file_layer.h"
#include "platform/standard_output.h"
#include "textpatch/messages.h"
#include "textpatch/run_driver.h"
#include "textpatch/undo.h"
#include "tools_version.h"

namespace {

// The argument in small letters, ASCII ones only.
std::string lower_case(const char* argument) {
  std::string word;
  for (const char* c = argument; *c != '\0'; ++c) {
    word += *c >= 'A' && *c <= 'Z' ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  return word;
}

// The spellings of --help that other programs have taught users, in any case.
bool asks_for_help(const char* argument) {
  const std::string word = lower_case(argument);
  for (const char* help : {"--help", "-h", "-?", "/?", "/h", "/help"}) {
    if (word == help) {
      return true;
    }
  }
  return false;
}

// Skips what users put before an option's word: hyphens, slashes, and the
// dashes a word processor makes of them (in UTF-8, and in the Windows code
// page of the West European languages).
const char* past_option_dashes(const char* argument) {
  for (;;) {
    if (*argument == '-' || *argument == '/') {
      ++argument;
    } else if (std::strncmp(argument, "\xE2\x80\x93", 3) == 0 ||
               std::strncmp(argument, "\xE2\x80\x94", 3) == 0) {
      argument += 3;
    } else if (*argument == '\x96' || *argument == '\x97') {
      ++argument;
    } else {
      return argument;
    }
  }
}

// -u, /undo, UNDO, --und, --undo=yes, an en dash before undo and the like: a
// mistyped --undo that must not start a run, which would write over the very
// slots the user wanted back.
bool looks_like_undo(const char* argument) {
  std::string word = lower_case(past_option_dashes(argument));
  word = word.substr(0, word.find('='));
  return word == "u" ||
         (word.size() >= 2 && std::string("undo").compare(0, word.size(), word) == 0);
}

// Refuses the command line, before anything in the folder is touched.
int refuse(const std::string& problem) {
  std::printf(REFUSAL, problem.c_str());
  std::printf(USAGE);
  return -1;
}

int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf(VERSION_LINE, TOOLS_VERSION);
      return 0;
    }
    if (asks_for_help(argv[i])) {
      std::printf(USAGE);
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
      return refuse(std::string(argument) + IS_NOT_AN_OPTION +
                    (looks_like_undo(argument) ? DID_YOU_MEAN_UNDO : ""));
    }
    if (undo_only == nullptr && (options.keep_changed || options.salvage)) {
      undo_only = argument;
    }
  }
  if (!undo && undo_only != nullptr) {
    return refuse(std::string(undo_only) + GOES_WITH_UNDO);
  }
  return undo ? run_undo(system_files(), options) : run_textpatch(system_files());
}

}  // namespace

int main(int argc, char** argv) {
  keep_running_on_closed_pipe();
  const int exit_code = run(argc, argv);
  return standard_output_lost("textpatch") ? -1 : exit_code;
}
