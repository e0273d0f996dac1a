#include "textcheck/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Options parse(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "textcheck");
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseOptions, ReadsEachOptionAndKeepsTheFirstOneNotUnderstood) {
  const Options none = parse({});
  EXPECT_FALSE(none.verify || none.list || none.help || none.version);
  EXPECT_EQ(none.bad_argument, "");
  const Options all = parse({"--list", "--verify", "--version", "--help"});
  EXPECT_TRUE(all.verify && all.list && all.help && all.version);
  EXPECT_EQ(parse({"--verify", "-v", "extra"}).bad_argument, "-v");
  EXPECT_EQ(parse({"--VERIFY"}).bad_argument, "--VERIFY");
}

}  // namespace
