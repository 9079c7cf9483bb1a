#include "services/Journal.h"

#include <gtest/gtest.h>

#include "common/Files.h"
#include "tests/support/Sandbox.h"

namespace talver {
namespace {

const FixedClock kClock(DateTime{{2019, 10, 7}, 13, 20, 5, 0});
constexpr const char* kTime = "07.10.2019 13:20:05";

std::string RewriteOf(const std::vector<JournalRecord>& records) {
  std::string content;
  for (const auto& record : records) {
    content += FormatJournalLine(record);
  }
  return content;
}

TEST(JournalLine, TitlesDoubleTheirAngleBrackets) {
  struct Case {
    JournalRecord record;
    const char* line;
  };
  const Case cases[] = {
      {{"t", " -", " Файл x принят."}, "[t] -> Файл x принят.\r\n"},
      {{"t", "", ""}, "[t]>\r\n"},
      {{"t", "a>b", "c"}, "[t]a>>b>c\r\n"},
      {{"t", "a>", "b>c"}, "[t]a>>>b>c\r\n"},
  };
  for (const auto& c : cases) {
    const std::string line = FormatJournalLine(c.record);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(ParseJournalLine(line.substr(0, line.size() - 2)), c.record) << c.line;
  }
}

TEST(JournalLine, LinesOfOtherShapesAreDropped) {
  EXPECT_FALSE(ParseJournalLine("no bracket at all"));
  EXPECT_FALSE(ParseJournalLine("[never closed"));
  EXPECT_EQ(ParseJournalLine("lost[t] -> text"), (JournalRecord{"t", " -", " text"}));
  EXPECT_EQ(ParseJournalLine("[t]title only"), (JournalRecord{"t", "title only", ""}));
}

TEST(Journal, FileAlwaysEqualsTheRecords) {
  testing::Sandbox sandbox;
  const auto file =
      sandbox.Write("Log.txt", "[a] -> first\r\ngarbage\r\n[b] -> second\n[never closed\r\n");
  Journal journal(kClock);
  journal.SetFileName(file);
  journal.SetActive(true);
  ASSERT_EQ(journal.Records().size(), 2u);
  journal.AddJournalLine(" -", " third");
  EXPECT_EQ(ReadFileText(file),
            "[a] -> first\r\n[b] -> second\r\n[" + std::string(kTime) + "] -> third\r\n");
  // A log rotation copies the file away and truncates it (copytruncate), or moves it: the
  // journal follows the file, and the old records never come back.
  WriteFileText(file, "");
  journal.AddJournalLine(" -", " fourth");
  EXPECT_EQ(ReadFileText(file), "[" + std::string(kTime) + "] -> fourth\r\n");
  EXPECT_EQ(journal.Records().size(), 1u);
  std::filesystem::rename(file, sandbox / "Log.txt.1");
  journal.AddJournalLine(" -", " fifth");
  EXPECT_EQ(ReadFileText(file), "[" + std::string(kTime) + "] -> fifth\r\n");
  EXPECT_EQ(ReadFileText(sandbox / "Log.txt.1"), "[" + std::string(kTime) + "] -> fourth\r\n");
}

TEST(Journal, AfterALoadTheFileIsTheRecords) {
  // The size of the unended last line equals that of its record as written, which once let
  // the next record be glued onto it.
  for (const char* content : {"xx\n[g]h", "[a] -> first", "[a] -> first\n"}) {
    testing::Sandbox sandbox;
    const auto file = sandbox.Write("Log.txt", content);
    Journal journal(kClock);
    journal.SetFileName(file);
    EXPECT_EQ(ReadFileText(file), RewriteOf(journal.Records())) << content;
    journal.SetActive(true);
    journal.AddJournalLine(" -", " next");
    EXPECT_EQ(ParseJournalFile(ReadFileText(file)), journal.Records()) << content;
  }
}

TEST(Journal, AddingALineAppendsInsteadOfRewriting) {
  testing::Sandbox sandbox;
  const auto file = sandbox.Write("Log.txt", "[a] -> first\r\n");
  Journal journal(kClock);
  journal.SetFileName(file);
  journal.SetActive(true);
  // Same size, other bytes: only a rewrite would restore the first line.
  WriteFileText(file, "[a] -> FIRST\r\n");
  journal.AddJournalLine(" -", " second");
  EXPECT_EQ(ReadFileText(file), "[a] -> FIRST\r\n[" + std::string(kTime) + "] -> second\r\n");
}

// The records live in the file: one that cannot be written keeps its lines waiting, and the
// first write that succeeds puts them all in, in order.
TEST(Journal, LinesThatCouldNotBeWrittenWaitForTheFile) {
  testing::Sandbox sandbox;
  const auto file = sandbox.Write("Log.txt", "[a] -> first\r\n");
  Journal journal(kClock);
  journal.SetFileName(file);
  journal.SetActive(true);
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);  // no file can be written there
  journal.AddJournalLine(" -", " second");
  EXPECT_EQ(journal.Records().size(), 1u);
  std::filesystem::remove(file);
  journal.AddJournalLine(" -", " third");
  const std::string time = "[" + std::string(kTime) + "] -> ";
  EXPECT_EQ(ReadFileText(file), time + "second\r\n" + time + "third\r\n");
  EXPECT_EQ(journal.Records().size(), 2u);
}

TEST(Journal, InactiveJournalAddsNothingAndClearLeavesAnEmptyFile) {
  testing::Sandbox sandbox;
  const auto file = sandbox.Write("Log.txt", "[a] -> first\r\n");
  Journal journal(kClock);
  journal.SetFileName(file);
  journal.AddJournalLine(" -", " ignored");
  EXPECT_EQ(journal.Records().size(), 1u);
  journal.SetActive(true);
  journal.ClearJournal();
  EXPECT_EQ(FileSizeBytes(file), 0);
  journal.AddJournalLine(" -", " next");
  EXPECT_EQ(ReadFileText(file), "[" + std::string(kTime) + "] -> next\r\n");
}

// A journal file of exactly `size` bytes made of well-formed lines.
std::string JournalOfSize(std::size_t size) {
  const std::string line = "[07.10.2019 10:00:00] -> " + std::string(73, 'x') + "\r\n";
  std::string content;
  while (content.size() + line.size() <= size - 40) {
    content += line;
  }
  const std::size_t rest = size - content.size() - std::string("[t] -> \r\n").size();
  content += "[t] -> " + std::string(rest, 'y') + "\r\n";
  return content;
}

// A file at the limit is kept whole as Log.old.txt and a new one begins with the opening lines;
// one a byte short takes the opening separator, and with it reaches the limit while running.
TEST(JournalStartup, AFileAtTheLimitIsKeptAsTheOldOne) {
  const std::string opening =
      "[" + std::string(kTime) + "]>\r\n[" + kTime + "] ->         ОТКРЫТИЕ  ПРОГРАММЫ.\r\n";
  for (const std::int64_t size : {kJournalResetBytes - 1, kJournalResetBytes}) {
    testing::Sandbox sandbox;
    const std::string before = JournalOfSize(static_cast<std::size_t>(size));
    const auto file = sandbox.Write("Log.txt", before);
    ASSERT_EQ(FileSizeBytes(file), size);
    Journal journal(kClock);
    OpenJournalAtStartup(journal, file);
    AddOpeningLines(journal);
    const std::string content = ReadFileText(file);
    const std::string old = ReadFileText(sandbox / "Log.old.txt");
    if (size < kJournalResetBytes) {
      EXPECT_EQ(old, before + "[" + kTime + "]>\r\n");
      EXPECT_EQ(content, "[" + std::string(kTime) + "]>\r\n[" + kTime +
                             "] -> Журнал продолжен; прежние записи — в Log.old.txt.\r\n[" + kTime +
                             "] ->         ОТКРЫТИЕ  ПРОГРАММЫ.\r\n");
    } else {
      EXPECT_EQ(old, before);
      EXPECT_EQ(content, opening);
    }
    EXPECT_EQ(journal.Records().size(), ParseJournalFile(content).size());
  }
}

// Running for months: the file and the records in memory stay under the limit, and every line
// is in Log.txt or Log.old.txt, in order.
TEST(Journal, AFileReachingTheLimitWhileRunningBecomesTheOldOneLosingNoLine) {
  testing::Sandbox sandbox;
  Journal journal(kClock);
  OpenJournalAtStartup(journal, sandbox / "Log.txt");
  const std::string text = " " + std::string(200, 'z');
  int written = 0;
  while (!std::filesystem::exists(sandbox / "Log.old.txt") || written < 12000) {
    journal.AddJournalLine(" -", text + std::to_string(written++));
    ASSERT_LT(FileSizeBytes(sandbox / "Log.txt"), kJournalResetBytes);
  }
  EXPECT_LT(journal.Records().size(), static_cast<std::size_t>(written));
  std::vector<std::string> lines;
  for (const char* name : {"Log.old.txt", "Log.txt"}) {
    for (const auto& record : ParseJournalFile(ReadFileText(sandbox / name))) {
      if (record.text.rfind(text, 0) == 0) {
        lines.push_back(record.text.substr(text.size()));
      }
    }
  }
  ASSERT_FALSE(lines.empty());
  const int first = std::stoi(lines.front());
  EXPECT_EQ(first, 0);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(written - first));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], std::to_string(first + static_cast<int>(i)));
  }
}

TEST(JournalStartup, MissingFileIsCreatedWithTheOpeningLines) {
  testing::Sandbox sandbox;
  Journal journal(kClock);
  OpenJournalAtStartup(journal, sandbox / "Log.txt");
  AddOpeningLines(journal);
  EXPECT_EQ(ReadFileText(sandbox / "Log.txt"),
            "[" + std::string(kTime) + "]>\r\n[" + kTime + "] ->         ОТКРЫТИЕ  ПРОГРАММЫ.\r\n");
}

}  // namespace
}  // namespace talver
