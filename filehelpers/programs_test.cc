/*
 * Starts a small helper program and judges by its exit code how the argument arrived.
 */
#include "filehelpers/programs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_folder.h"

namespace {

const std::string EXIT_CODE = EXIT_CODE_PROGRAM;

TEST(RunAndWait, GivesTheProgramsExitCode) {
  EXPECT_EQ(run_and_wait(EXIT_CODE, "3"), 3);
  EXPECT_EQ(run_and_wait(EXIT_CODE, "0"), 0);
}

TEST(RunAndWait, PassesTheArgumentUnchanged) {
  // Read by a shell, these would be several arguments, or commands.
  const std::string argument = "a b;c $(x) \"q\" \\";
  // The expected code is 100 plus the argument's length, here 116, so a lost or added character
  // changes it.
  EXPECT_EQ(run_and_wait(EXIT_CODE, argument), 100 + static_cast<int>(argument.size()));
  EXPECT_EQ(run_and_wait(EXIT_CODE, ""), 100);
}

TEST(RunAndWait, ProgramThatCanNotBeFound) {
  TestFolder folder;
  EXPECT_EQ(run_and_wait("no-such-program-here", "3"), -1);
  // A full path is tried as well as a bare name.
  EXPECT_EQ(run_and_wait(folder.file("absent"), "3"), -1);
}

}  // namespace
