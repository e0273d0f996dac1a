/*
 * Turns the command line into an Options value and holds the usage and help texts. Plain switches
 * are looked up in a table that names the field each one sets, while --renumber is handled apart
 * because it takes the next argument as its folder. Parsing never stops early: problems are noted
 * in the result for the caller to act on.
 */
#include "textcheck/options.h"

#include <cstring>

// The extern declaration in the header gives this constant external linkage; without it a const
// array would be private to this file.
const char USAGE_LINE[] =
    "Usage: textcheck [--verify] [--list] [--renumber FOLDER] [--help] [--version]\n";

namespace {

struct Switch {
  const char* name;
  bool Options::*set;
};

// A new plain switch needs a line here and a field in Options; find_switch and is_option then know
// it too.
constexpr Switch SWITCHES[] = {{"--verify", &Options::verify},
                               {"--list", &Options::list},
                               {"--help", &Options::help},
                               {"--version", &Options::version}};

constexpr char RENUMBER[] = "--renumber";

const Switch* find_switch(const char* argument) {
  for (const Switch& candidate : SWITCHES) {
    if (std::strcmp(argument, candidate.name) == 0) {
      return &candidate;
    }
  }
  return nullptr;
}

bool is_option(const char* argument) {
  return find_switch(argument) != nullptr || std::strcmp(argument, RENUMBER) == 0;
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options options = {false, false, false, false, "", "", false};
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (const Switch* found = find_switch(argument)) {
      options.*(found->set) = true;
    } else if (std::strcmp(argument, RENUMBER) == 0) {
      // An option where the folder belongs means the folder was left out;
      // the option is then read as itself.
      const char* folder = i + 1 < argc ? argv[i + 1] : "";
      // For --renumber --list the folder counts as missing and i stays, so the next round sets
      // list. A later --renumber with a folder replaces an earlier folder.
      if (folder[0] != '\0' && !is_option(folder)) {
        options.renumber_folder = folder;
        ++i;
      } else {
        options.renumber_folder_missing = true;
        // An empty argument is used up together with --renumber. At the end of the line this moves
        // i past argc, which the loop's test allows for.
        i += folder[0] == '\0' ? 1 : 0;
      }
    } else if (options.bad_argument.empty()) {
      // Later arguments that are not understood do not replace the first.
      options.bad_argument = argument;
    }
  }
  return options;
}

std::string help_text() {
  return std::string(USAGE_LINE) +
         "\n"
         "Checks the translation in the game folder (pltab.txt, bigfile.000 and the\n"
         "base files in the folder r) as textpatch would write it, and reports every\n"
         "problem with its file and line. Changes nothing in the game folder.\n"
         "\n"
         "  --verify   also compare every slot that textpatch would write with what\n"
         "             the part files hold now\n"
         "  --list     print a CSV table of the slots instead of the problems\n"
         "  --renumber FOLDER\n"
         "             also write into the folder r of FOLDER a copy of each base\n"
         "             file with records whose English text the game holds at\n"
         "             other numbers, those records renumbered; never over a file,\n"
         "             never into the game folder\n"
         "  --help     print this text\n"
         "  --version  print the version\n"
         "\n"
         "Exit code: 0 when there is no error, 1 when there is at least one,\n"
         "2 when the check can't be made or a copy can't be written.\n";
}
