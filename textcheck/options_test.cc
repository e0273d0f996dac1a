/*
 * Checks parse_options through a helper that builds an argv from a list of words. The tests cover
 * the plain switches, the folder after --renumber, and the cases where that folder is left out.
 */
#include "textcheck/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Options parse(std::vector<std::string> arguments) {
  // parse_options starts at argument 1, so a program name has to stand at 0. It goes in before the
  // pointers are taken, since an insertion can move the strings.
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
  // Two arguments are unknown here, and the earlier one must be the one reported.
  EXPECT_EQ(parse({"--verify", "-v", "extra"}).bad_argument, "-v");
  EXPECT_EQ(parse({"--VERIFY"}).bad_argument, "--VERIFY");
}

TEST(ParseOptions, TakesTheFolderAfterRenumber) {
  const Options renumber = parse({"--verify", "--renumber", "new", "--list"});
  EXPECT_EQ(renumber.renumber_folder, "new");
  EXPECT_TRUE(renumber.verify && renumber.list && !renumber.renumber_folder_missing);
  EXPECT_EQ(renumber.bad_argument, "");
  EXPECT_EQ(parse({}).renumber_folder, "");
  // The folder can be missing because the line ends or because the word is empty.
  for (const std::vector<std::string>& missing :
       {std::vector<std::string>{"--renumber"}, {"--renumber", ""}}) {
    const Options without = parse(missing);
    EXPECT_TRUE(without.renumber_folder_missing);
    EXPECT_EQ(without.renumber_folder, "");
  }
}

TEST(ParseOptions, TakesNoOptionForTheFolderAfterRenumber) {
  // With --renumber twice, the second is read as itself and finds no folder either, so the folder
  // stays empty.
  for (const char* option : {"--verify", "--list", "--help", "--version", "--renumber"}) {
    const Options options = parse({"--renumber", option});
    EXPECT_TRUE(options.renumber_folder_missing) << option;
    EXPECT_EQ(options.renumber_folder, "") << option;
  }
  // Options match letter for letter: any other word names a folder.
  for (const char* folder : {"-new", "--VERIFY"}) {
    EXPECT_EQ(parse({"--renumber", folder}).renumber_folder, folder);
  }
}

}  // namespace
