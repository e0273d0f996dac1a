// textcheck's command line.
#ifndef TEXTCHECK_OPTIONS_H_
#define TEXTCHECK_OPTIONS_H_

#include <string>

struct Options {
  bool verify;  // compare every slot to be written with the part file
  bool list;    // a CSV table of the slots instead of the problems
  bool help;
  bool version;
  std::string bad_argument;  // not empty when an argument is not understood
  // --renumber: the folder whose r takes the renumbered copies; empty without it.
  std::string renumber_folder;
  // --renumber is the last argument, or an option follows it.
  bool renumber_folder_missing;
};

Options parse_options(int argc, char** argv);

extern const char USAGE_LINE[];

// The text that --help prints.
std::string help_text();

#endif  // TEXTCHECK_OPTIONS_H_
