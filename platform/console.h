// The operator's console.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

// Waits until one key is pressed on the console, without echoing it. Returns at
// once when the process has no console to read a key from.
void wait_for_key();

// Makes standard output write bytes as they are, line ends included, where it
// would otherwise turn LF into CR LF.
void make_standard_output_binary();

#endif  // PLATFORM_CONSOLE_H_
