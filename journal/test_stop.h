// A test hook: the process stops at once, as if killed, after the number of
// journal flushes or slot writes that the environment variable
// TEXTPATCH_TEST_STOP_AFTER asks for ("flushes N" or "writes N").
#ifndef JOURNAL_TEST_STOP_H_
#define JOURNAL_TEST_STOP_H_

void count_for_test_stop(bool is_flush);
constexpr int TEST_STOP_EXIT_CODE = 77;

#endif  // JOURNAL_TEST_STOP_H_
