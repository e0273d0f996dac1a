/*
 * Holds the expanded list of base-file names to fixed numbers, then checks that names and indices
 * turn into each other and that is_listed_base_file agrees with the list. For both tests
 * listed_indices reads the names back into indices, checking the form of each on the way, and
 * runs_of folds indices into runs so that the list's shape can be compared.
 */
#include "game/base_file_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::uint32_t> listed_indices() {
  std::vector<std::uint32_t> indices;
  for (const BaseFileName* name = BASE_FILE_LIST.data(); name->text[0] != '\0'; ++name) {
    unsigned index = 0;
    char rest[8] = {};
    EXPECT_EQ(std::sscanf(name->text, "r\\%8X%7s", &index, rest), 2) << name->text;
    EXPECT_STREQ(rest, ".bse") << name->text;
    EXPECT_EQ(std::string(name->text).size(), 14u);
    // sscanf takes lowercase digits and shorter numbers too, so the name is printed again and
    // compared.
    char again[15];
    std::snprintf(again, sizeof again, "r\\%08X.bse", index);
    EXPECT_STREQ(name->text, again) << "eight uppercase digits";
    indices.push_back(index);
  }
  return indices;
}

using Runs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Each pair holds the first and the last index, both inside the run: 5, 6, 7, 9 gives {5, 7} and
// {9, 9}.
Runs runs_of(const std::vector<std::uint32_t>& indices) {
  Runs runs;
  for (std::uint32_t index : indices) {
    if (!runs.empty() && runs.back().second + 1 == index) {
      runs.back().second = index;
    } else {
      runs.push_back({index, index});
    }
  }
  return runs;
}

TEST(BaseFileList, HasItsFixedShape) {
  const std::vector<std::uint32_t> indices = listed_indices();
  // Another count stops the test here, as the fixed place 8398 below needs that many names.
  ASSERT_EQ(indices.size(), 8399u);
  EXPECT_EQ(BASE_FILE_LIST.size(), 8400u) << "closed by one empty name";
  EXPECT_STREQ(BASE_FILE_LIST[0].text, "r\\00000000.bse");
  EXPECT_STREQ(BASE_FILE_LIST[8398].text, "r\\00002F56.bse");
  for (std::size_t i = 1; i < indices.size(); ++i) {
    ASSERT_LT(indices[i - 1], indices[i]) << "strictly ascending at " << i;
  }
  EXPECT_EQ(indices.front(), 0x0000u);
  EXPECT_EQ(indices.back(), 0x2F56u);

  const Runs runs = runs_of(indices);
  ASSERT_EQ(runs.size(), 1043u);
  std::map<std::uint32_t, int> runs_by_length;
  for (const auto& run : runs) {
    ++runs_by_length[run.second - run.first + 1];
  }
  // Run length, then the number of such runs. The numbers add up to the 1043 runs, and each times
  // its length to the 8399 names.
  const std::map<std::uint32_t, int> expected_lengths = {
      {1, 112}, {2, 5},   {5, 469}, {6, 58}, {7, 6},   {10, 189}, {11, 31},
      {12, 4},  {15, 81}, {16, 11}, {17, 1}, {20, 34}, {21, 3},   {22, 4},
      {25, 16}, {26, 3},  {30, 7},  {31, 1}, {35, 5},  {40, 1},   {45, 2}};
  EXPECT_EQ(runs_by_length, expected_lengths);

  const Runs first_eight = {{0x0000, 0x0004}, {0x000E, 0x0012}, {0x0018, 0x001C}, {0x001F, 0x0023},
                            {0x0025, 0x0029}, {0x002B, 0x0043}, {0x0045, 0x004E}, {0x0050, 0x0054}};
  const Runs last_eight = {{0x2EE9, 0x2EED}, {0x2EF0, 0x2EF9}, {0x2F03, 0x2F1B}, {0x2F2B, 0x2F34},
                           {0x2F36, 0x2F36}, {0x2F38, 0x2F41}, {0x2F43, 0x2F47}, {0x2F4D, 0x2F56}};
  EXPECT_EQ(Runs(runs.begin(), runs.begin() + 8), first_eight);
  EXPECT_EQ(Runs(runs.end() - 8, runs.end()), last_eight);
}

TEST(BaseFileList, NamesAndIndicesGoBothWays) {
  const std::vector<std::uint32_t> indices = listed_indices();
  // Reaches past the last index, 0x2F56, so the loop below also asks for the gaps and for 169
  // indices after the end.
  std::vector<bool> listed(0x3000);
  for (const std::uint32_t index : indices) {
    listed[index] = true;
    std::uint32_t read = 0;
    EXPECT_TRUE(read_base_file_index(base_file_name(index).text, read));
    EXPECT_EQ(read, index);
  }
  for (std::uint32_t index = 0; index < listed.size(); ++index) {
    EXPECT_EQ(is_listed_base_file(index), listed[index]) << index;
  }
  EXPECT_FALSE(is_listed_base_file(0xFFFFFFFF));
  // Other names are read from their third character on, as "%08X" reads them.
  const struct {
    const char* name;
    bool read;
    std::uint32_t index;
  } cases[] = {
      {"r\\0000012a.bse", true, 0x12A},
      {"r\\12", true, 0x12},
      {"xx 7FFFFFFFF", true, 0x7FFFFFFF},
      {"r\\.bse", false, 0},
      {"r\\", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at 0 because a name without a digit must leave 0 there. In "xx 7FFFFFFFF" two
    // characters and the blank are passed over and eight digits read, which leaves the last F.
    std::uint32_t index = 0;
    EXPECT_EQ(read_base_file_index(c.name, index), c.read) << c.name;
    EXPECT_EQ(index, c.index) << c.name;
  }
}

}  // namespace
