/*
 * Counts problems by severity in the global problem_counts and, unless problems_shown is off,
 * prints each as one line, put together in turn from its place, its severity and its text.
 */
#include "textcheck/report.h"

#include <cstdarg>
#include <cstdio>

ProblemCounts problem_counts = {0, 0};
bool problems_shown = true;

void report_problem(Severity severity, const std::string& path, std::int32_t line,
                    const char* format, ...) {
  if (severity == Severity::Error) {
    ++problem_counts.errors;
  } else {
    ++problem_counts.warnings;
  }
  if (!problems_shown) {
    return;
  }
  if (line > 0) {
    std::printf("%s:%d: ", path.c_str(), static_cast<int>(line));
  } else {
    std::printf("%s: ", path.c_str());
  }
  std::fputs(severity == Severity::Error ? "error: " : "warning: ", stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  // The line ends here, so format itself needs no newline.
  std::fputc('\n', stdout);
}

std::string counted(std::uint64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}
