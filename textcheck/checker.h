// The whole check: reads what a textpatch run reads, through the same modules,
// and reports what the run would do wrong or not at all. Opens every file for
// reading only.
#ifndef TEXTCHECK_CHECKER_H_
#define TEXTCHECK_CHECKER_H_

#include "platform/file_layer.h"
#include "textcheck/options.h"

constexpr int EXIT_CLEAN = 0;
constexpr int EXIT_ERRORS = 1;
constexpr int EXIT_CANT_CHECK = 2;

// Reads through files, and gives the exit code.
int run_textcheck(const Options& options, const FileLayer& files);

#endif  // TEXTCHECK_CHECKER_H_
