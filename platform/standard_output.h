// Messages that could not reach standard output, such as on a full disk.
#ifndef PLATFORM_STANDARD_OUTPUT_H_
#define PLATFORM_STANDARD_OUTPUT_H_

// Flushes standard output and tells whether anything printed on it was lost.
// When it was, says so on standard error, once per process, with the program's name.
bool standard_output_lost(const char* program_name);

#endif  // PLATFORM_STANDARD_OUTPUT_H_
