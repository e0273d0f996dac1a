// textcheck: reports every problem of a translation in the game folder, with
// file and line, before textpatch writes anything. Changes nothing.
#include <cstdio>

#include "platform/console.h"
#include "platform/standard_output.h"
#include "textcheck/checker.h"
#include "textcheck/options.h"
#include "tools_version.h"

int main(int argc, char** argv) {
  keep_running_on_closed_pipe();
  const Options options = parse_options(argc, argv);
  int exit_code = EXIT_CLEAN;
  // A bad argument is tested before help and version, so when it is set nothing goes to stdout and
  // no check runs.
  if (!options.bad_argument.empty()) {
    std::fprintf(stderr, "textcheck: unknown option %s\n%s", options.bad_argument.c_str(),
                 USAGE_LINE);
    return EXIT_CANT_CHECK;
  }
  if (options.renumber_folder_missing) {
    std::fprintf(stderr, "textcheck: --renumber needs the folder to write the copies into\n%s",
                 USAGE_LINE);
    return EXIT_CANT_CHECK;
  }
  if (options.help) {
    std::fputs(help_text().c_str(), stdout);
  } else if (options.version) {
    std::printf("textcheck %s\n", TOOLS_VERSION);
  } else {
    // Comes before run_textcheck because the mode has to be set before the list's first byte is
    // written.
    if (options.list) {
      make_standard_output_binary();
    }
    exit_code = run_textcheck(options, system_files());
  }
  // Asked after help and version too: a lost standard output replaces even a clean result with
  // EXIT_CANT_CHECK, so a cut-off report can't pass as a finished one.
  return standard_output_lost("textcheck") ? EXIT_CANT_CHECK : exit_code;
}
