/*
 * Takes mapped files through opening, reading and closing, including an empty file and a missing
 * one.
 */
#include "filehelpers/mapped_file.h"

#include <gtest/gtest.h>

#include "testing/test_folder.h"

namespace {

TEST(MappedFile, GivesTheWholeFileToRead) {
  TestFolder folder;
  // The explicit length of 21 keeps the zero byte and the text behind it, which a plain literal
  // would lose.
  const std::string contents("mapped bytes\0and more", 21);
  write_file_bytes(folder.file("f"), contents);
  MappedFile* mapped = open_mapped_file(folder.file("f"));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->size, contents.size());
  ASSERT_NE(mapped->view, nullptr);
  EXPECT_NE(mapped->mapping, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->view), mapped->size), contents);
  EXPECT_TRUE(close_mapped_file(mapped));
  // The record can still be read here: closing clears it but leaves the memory to the caller, who
  // deletes it below.
  EXPECT_EQ(mapped->size, 0u);
  EXPECT_EQ(mapped->view, nullptr);
  EXPECT_EQ(mapped->file, 0);
  EXPECT_EQ(mapped->mapping, 0);
  delete mapped;
  write_file_bytes(folder.file("f"), "writable again: the file is closed");
}

TEST(MappedFile, EmptyFileHasNoView) {
  TestFolder folder;
  write_file_bytes(folder.file("empty"), "");
  MappedFile* mapped = open_mapped_file(folder.file("empty"));
  // An empty file still opens, so callers must check the view as well as the record.
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->size, 0u);
  EXPECT_EQ(mapped->view, nullptr);
  EXPECT_EQ(mapped->mapping, 0);
  EXPECT_TRUE(close_mapped_file(mapped));
  delete mapped;
}

TEST(MappedFile, MissingFileAndNullRecord) {
  TestFolder folder;
  EXPECT_EQ(open_mapped_file(folder.file("absent")), nullptr);
  EXPECT_FALSE(close_mapped_file(nullptr));
}

}  // namespace
