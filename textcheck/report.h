// Problems as editors and build tools read them: "path:line: error: text".
#ifndef TEXTCHECK_REPORT_H_
#define TEXTCHECK_REPORT_H_

#include <cstdint>
#include <string>

enum class Severity { Error, Warning };

struct ProblemCounts {
  std::uint64_t errors;
  std::uint64_t warnings;
};

extern ProblemCounts problem_counts;

// Whether problems are printed; they are counted either way.
extern bool problems_shown;

// Prints one problem on standard output; a line of 0 leaves the line out, for
// a problem of the whole file.
void report_problem(Severity severity, const std::string& path, std::int32_t line,
                    const char* format, ...);

// "1 error", "2 errors".
std::string counted(std::uint64_t count, const char* singular, const char* plural);

#endif  // TEXTCHECK_REPORT_H_
