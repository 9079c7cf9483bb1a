/*
 * Checks three file helpers inside a temporary sandbox folder that each test makes for itself. The
 * first is the size query, which gives -1 for a missing file. The second cleans the Tmp subfolder
 * of a given folder. The third writes a whole file's text, and the test checks that the write
 * keeps the target's permissions and leaves no other file beside it.
 */
#include "common/Files.h"

#include <gtest/gtest.h>

#include "tests/support/Sandbox.h"

namespace talver {
namespace {

TEST(FileSizeBytes, SizeOrMinusOne) {
  testing::Sandbox sandbox;
  // A missing path yields -1, so 0 stays free to mean an existing empty file, as the third check
  // shows.
  EXPECT_EQ(FileSizeBytes(sandbox / "missing"), -1);
  EXPECT_EQ(FileSizeBytes(sandbox.Write("five", "12345")), 5);
  EXPECT_EQ(FileSizeBytes(sandbox.Write("empty", "")), 0);
}

TEST(TmpClean, EmptiesOnlyTheFilesOfTmp) {
  testing::Sandbox sandbox;
  sandbox.Write("Tmp/a.txt", "a");
  sandbox.Write("Tmp/b.SAO", "b");
  sandbox.Write("Tmp/keep/inner.txt", "c");
  sandbox.Write("outside.txt", "d");
  // Only plain files lying directly in Tmp are removed, whatever their extension; the subfolder
  // keep with its file, and anything beside Tmp, must stay.
  TmpClean(sandbox.Path());
  EXPECT_FALSE(std::filesystem::exists(sandbox / "Tmp/a.txt"));
  EXPECT_FALSE(std::filesystem::exists(sandbox / "Tmp/b.SAO"));
  EXPECT_TRUE(std::filesystem::exists(sandbox / "Tmp/keep/inner.txt"));
  EXPECT_TRUE(std::filesystem::exists(sandbox / "outside.txt"));
  TmpClean(sandbox / "no-such-folder");  // nothing to clean is not an error
}

TEST(WriteFileText, ReplacesWholeAndLeavesNothingBeside) {
  testing::Sandbox sandbox;
  const auto file = sandbox.Write("talver.INI", "[URL]\nMoscow=x\n");
  // Owner read-write plus group read is set before the write, so the check afterwards shows that
  // the replaced file kept exactly these bits.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  WriteFileText(file, "[URL]\nMoscow=y\n");
  EXPECT_EQ(ReadFileText(file), "[URL]\nMoscow=y\n");
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  std::vector<std::string> names;
  // Listing the folder after the write shows that the only entry is the target, so the write left
  // no second file next to it.
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"talver.INI"});
  // A parent folder that does not exist makes the write throw std::runtime_error rather than fail
  // silently.
  EXPECT_THROW(WriteFileText(sandbox / "no/folder/x", "x"), std::runtime_error);
}

}  // namespace
}  // namespace talver
