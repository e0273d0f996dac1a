// The operator's console.
#ifndef PLATFORM_CONSOLE_H_
#define PLATFORM_CONSOLE_H_

// Waits until one key is pressed on the console, without echoing it, and
// discards what else that key sent (an arrow key sends several bytes). Returns
// at once when the process has no console to read a key from.
void wait_for_key();

// Lets a write to a pipe whose reader has gone fail as a write to a full disk
// does, instead of ending the process without a word.
void keep_running_on_closed_pipe();

// Makes standard output write bytes as they are, line ends included, where it
// would otherwise turn LF into CR LF.
void make_standard_output_binary();

#endif  // PLATFORM_CONSOLE_H_
