/*
 * Checks the quoting of single arguments against a table of inputs and their exact expected texts,
 * naming the input whenever a result differs.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, QuotesOnlyWhatTheRuntimeWouldSplit) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_command_line_argument(c.first), c.second) << c.first;
  }
}

}  // namespace
