// Windows command lines: a program receives one text and its C runtime splits
// it into arguments again.
#ifndef PLATFORM_COMMAND_LINE_H_
#define PLATFORM_COMMAND_LINE_H_

#include <string>

// The argument written so that the C runtime's splitting gives it back unchanged.
std::string quote_command_line_argument(const std::string& argument);

#endif  // PLATFORM_COMMAND_LINE_H_
