/*
 * Checks Parus file naming and the walk that fetches one station's hourly files, one after
 * another, from a local HTTP server. The walk starts after the name stored under FILE/FileName and
 * asks for each following hour up to the fixture clock. It journals each file, writes values into
 * the day tables and moves the stored name to the last file taken. A missing file in between is
 * passed over once a later one is taken. A failed database write stops the walk on the failing
 * file, and a settings file that cannot be written leaves the stored position unchanged.
 */
#include "sources/parus/ParusKind.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "db/Database.h"
#include "tests/support/AcquisitionTest.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

// The minute defaults to 20, so each walk runs twenty minutes after the hour it reaches.
DateTime At(int year, int month, int day, int hour, int minute = 20) {
  return DateTime{{year, month, day}, hour, minute, 0, 0};
}

// A name is the two-digit year, the day of year, an hour letter (A for 0, B for 1, F for 5, X for
// 23) and "00.txt". For example, 7 Oct 2019 is day 280, which with hour 5 gives 19280F00.txt.
// Moscow and Rome pad the day to three digits, while Novosibirsk writes day 5 as "5".
TEST(ParusFileNames, DayNumberWithOrWithoutZeros) {
  EXPECT_EQ(ParusFileName(testing::Moscow(), {2019, 10, 7}, 5), "19280F00.txt");
  EXPECT_EQ(ParusFileName(testing::Moscow(), {2020, 1, 5}, 0), "20005A00.txt");
  EXPECT_EQ(ParusFileName(testing::Rome(), {2020, 2, 1}, 23), "20032X00.txt");
  EXPECT_EQ(ParusFileName(testing::Novosibirsk(), {2020, 1, 5}, 0), "205A00.txt");
  EXPECT_EQ(ParusFileName(testing::Novosibirsk(), {2020, 2, 1}, 1), "2032B00.txt");
  // FileNameZapusk from a DateTime gives the unpadded form here, the same as the Novosibirsk name
  // for that date.
  EXPECT_EQ(FileNameZapusk(At(2020, 1, 5, 0)), "205A00.txt");
}

// Names in both padded and unpadded forms must read back to the same day and hour; "19.txt" reads
// as day 0, hour 0.
TEST(ParusStoredName, ReadBackPerStation) {
  const struct {
    const Station& station;
    const char* name;
    int day;
    int hour;
  } cases[] = {
      {testing::Moscow(), "19280F00.txt", 280, 5},
      {testing::Rome(), "20005A00.txt", 5, 0},
      {testing::Novosibirsk(), "195A00.txt", 5, 0},
      {testing::Novosibirsk(), "1945X00.txt", 45, 23},
      {testing::Novosibirsk(), "19280K00.txt", 280, 10},
      {testing::Novosibirsk(), "19.txt", 0, 0},
  };
  for (const auto& c : cases) {
    const auto position = ReadStoredParusName(c.station, c.name);
    // The expected year2 is 20 when the name begins with "20" and 19 otherwise.
    EXPECT_EQ(position.year2, 19 + (std::string(c.name).rfind("20", 0) == 0)) << c.name;
    EXPECT_EQ(position.dayNumber, c.day) << c.name;
    EXPECT_EQ(position.hour, c.hour) << c.name;
  }
}

class ParusWalkWithServer : public testing::AcquisitionTest {
 protected:
  // The clock is set to 6 Oct 2019 (day 279) at 14:20, and the Moscow URL setting points at the
  // server's data folder.
  ParusWalkWithServer() : AcquisitionTest(At(2019, 10, 6, 14, 20)) {
    settings_.Write("URL", "Moscow", base_);
  }
  void Walk() { RunSource("Moscow"); }

  // Writes a fixture Parus file under www at the path the walk requests, with only day, hour and
  // foF2 changed from the defaults.
  void Publish(const std::string& name, const std::string& day, const std::string& hour,
               const std::string& foF2) {
    testing::ParusFields fields;
    fields.day = day;
    fields.hour = hour;
    fields.foF2 = foF2;
    sandbox_.Write("www/Moscow/data/" + name, testing::ParusFileText(fields));
  }

  // server_ is declared before base_ so that it is built first, since base_ reads its URL.
  testing::HttpServer server_{sandbox_ / "www"};
  const std::string base_ = server_.Url("/Moscow/data/");
};

TEST_F(ParusWalkWithServer, ARefusedFileIsPassedOverOnceALaterOneIsTaken) {
  // The stored hour is L (11), and the clock is at 14:20, so the walk asks for M, N and O (hours
  // 12 to 14) and stops.
  settings_.Write("FILE", "FileName", "19279L00.txt");
  Publish("19279M00.txt", "06", "12", "05.10");
  Publish("19279O00.txt", "06", "14", "05.40");  // 19279N00.txt is missing
  const std::string base = base_;
  Walk();

  EXPECT_EQ(server_.RequestedPaths(),
            (std::vector<std::string>{"/Moscow/data/19279M00.txt", "/Moscow/data/19279N00.txt",
                                      "/Moscow/data/19279O00.txt"}));
  EXPECT_EQ(settings_.Read("FILE", "FileName"), "19279O00.txt");
  EXPECT_EQ(JournalTexts(), (std::vector<std::string>{" Файл " + base + "19279M00.txt принят.",
                                                      " Файл " + base + "19279N00.txt не принят.",
                                                      " Файл " + base + "19279O00.txt принят."}));
  // The freshness fields come from O, the last file taken: 6 Oct at hour 14.
  const auto freshness = db_.Query("SELECT DataLast, TimeLast FROM NameFileLast").rows.at(0);
  EXPECT_EQ(AsText(freshness[0]), "06.10.2019");
  EXPECT_EQ(AsText(freshness[1]), "14:00");
  EXPECT_TRUE(StatusShown("Москва 19279N00.txt"));
  EXPECT_TRUE(StatusShown("Файл 19279N00.txt не принят."));
  // Downloaded files must not be left in the sandbox's Tmp folder.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "Tmp"));
  std::vector<OutcomeKind> kinds;
  for (const FileEvent& event : Events()) {
    kinds.push_back(event.kind);
  }
  // The missing N is reported as NotPublished, not Refused, and it does not block the move to O.
  EXPECT_EQ(kinds, (std::vector<OutcomeKind>{OutcomeKind::Taken, OutcomeKind::NotPublished,
                                             OutcomeKind::Taken}));

  // The next cycle asks for what came after the last file taken, never for hour 13 again.
  clock_.Set(At(2019, 10, 6, 15, 20));
  // At 15:20 only P (hour 15) is requested, so the request count goes from 3 to 4 and N is never
  // tried again.
  Walk();
  EXPECT_EQ(server_.RequestedPaths().back(), "/Moscow/data/19279P00.txt");
  EXPECT_EQ(server_.RequestedPaths().size(), 4u);
}

TEST_F(ParusWalkWithServer, HourAFilesCreateTheDayRowsAndReachBackOneDay) {
  // After X (hour 23) of day 279 comes 19280A00 (day 280, hour 0). Its value fills column 0 of 7
  // Oct and column 24 of 6 Oct, whose row InsertFile made beforehand.
  settings_.Write("FILE", "FileName", "19279X00.txt");
  clock_.Set(At(2019, 10, 7, 0, 20));
  db_.InsertFile(testing::Moscow(), {2019, 10, 6});
  Publish("19280A00.txt", "07", "00", "03.30");
  Walk();
  EXPECT_EQ(testing::DayValue(db_, "MoscowFoF2dayMCMI", {2019, 10, 7}, "0"), 3.3);
  EXPECT_EQ(testing::DayValue(db_, "MoscowFoF2dayMCMI", {2019, 10, 6}, "24"), 3.3);
  EXPECT_EQ(testing::DayRowCount(db_, "MoscowfoEdayMCMI", {2019, 10, 7}), 1);
}

TEST_F(ParusWalkWithServer, AFileWithoutSoundingIsTakenButStoresNothing) {
  settings_.Write("FILE", "FileName", "19279M00.txt");
  clock_.Set(At(2019, 10, 6, 13, 20));
  // With foF2 "NO", the file counts as taken and the stored names move on, but no freshness date
  // is written.
  Publish("19279N00.txt", "06", "13", "NO");
  Walk();
  EXPECT_EQ(settings_.Read("FILE", "FileName"), "19279N00.txt");
  EXPECT_FALSE(settings_.Read("FILE", "DataFile").empty());
  EXPECT_EQ(AsText(db_.Query("SELECT DataLast FROM NameFileLast").rows.at(0).at(0)), "");
  EXPECT_EQ(JournalTexts().back(),
            " Файл " + server_.Url("/Moscow/data/") + "19279N00.txt принят.");
}

TEST_F(ParusWalkWithServer, AFailedWriteFailsTheFileAndStopsTheWalk) {
  settings_.Write("FILE", "FileName", "19279L00.txt");
  Publish("19279M00.txt", "06", "12", "05.10");
  Publish("19279N00.txt", "06", "13", "05.20");
  db_.InsertFile(testing::Moscow(), {2019, 10, 6});
  // Every write of this connection now fails, as on a full or read-only disk.
  db_.Execute("PRAGMA query_only = 1");
  const std::string base = base_;
  Walk();

  const std::string refused =
      " Файл " + base + "19279M00.txt не принят. Причина: attempt to write a readonly database";
  EXPECT_EQ(JournalTexts(), std::vector<std::string>{refused});
  EXPECT_TRUE(
      StatusShown("Файл 19279M00.txt не принят. Причина: attempt to write a readonly database"));
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].kind, OutcomeKind::Refused);
  EXPECT_EQ(settings_.Read("FILE", "FileName"), "19279L00.txt");
  // Writes are allowed again before the stored values are checked.
  db_.Execute("PRAGMA query_only = 0");
  EXPECT_EQ(testing::DayValue(db_, "MoscowFoF2dayMCMI", {2019, 10, 6}, "12"), std::nullopt);
  // The walk went no further: its position stays on the file that failed.
  EXPECT_EQ(server_.RequestedPaths(), std::vector<std::string>{"/Moscow/data/19279M00.txt"});
}

// A real write error: the process may write no file past a size, as on a disk that filled up
// during the walk. Every file journaled as taken is stored; the first that cannot be is not
// taken, and the walk stops on it.
TEST_F(ParusWalkWithServer, ADiskThatFillsUpFailsTheFileItCannotStore) {
  // Fourteen files B to O carry hours 1 to 14, with foF2 "<hour>.5", so each stored value shows
  // which file wrote it.
  settings_.Write("FILE", "FileName", "19279A00.txt");
  const std::string letters = "BCDEFGHIJKLMNO";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int hour = static_cast<int>(i) + 1;
    Publish("19279" + std::string(1, letters[i]) + "00.txt", "06",
            (hour < 10 ? "0" : "") + std::to_string(hour), std::to_string(hour) + ".5");
  }
  db_.InsertFile(testing::Moscow(), {2019, 10, 6});
  const auto wal = sandbox_ / "dbPrognoz.sqlite-wal";
  const auto walBytes = static_cast<rlim_t>(std::filesystem::file_size(wal));
  // When the size limit is exceeded, SIGXFSZ would end the process; with the signal ignored,
  // write() returns an error that SQLite reports.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // write() fails instead
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // The size limit is 64 KiB above the current WAL size, so some files are stored before a write
  // fails.
  const rlimit full{walBytes + 64 * 1024, limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &full);
  const std::string base = base_;
  Walk();
  // The limit and the handler are restored before any assertion, so an early ASSERT return cannot
  // leave them set for later tests.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler);

  const auto journal = JournalTexts();
  ASSERT_FALSE(journal.empty());
  const std::string& last = journal.back();
  // SQLite's own words: "disk I/O error".
  EXPECT_NE(last.find("не принят. Причина: disk I/O error"), std::string::npos) << last;
  std::string lastTaken = "19279A00.txt";
  // Journal entry i belongs to letters[i], which is hour i+1, so every entry before the last must
  // be taken and must have stored i+1.5.
  for (std::size_t i = 0; i + 1 < journal.size(); ++i) {
    const std::string name = "19279" + std::string(1, letters[i]) + "00.txt";
    EXPECT_EQ(journal[i], " Файл " + base + name + " принят.");
    EXPECT_EQ(testing::DayValue(db_, "MoscowFoF2dayMCMI", {2019, 10, 6}, std::to_string(i + 1)),
              static_cast<double>(i + 1) + 0.5);
    lastTaken = name;
  }
  // If all fourteen files were taken, the limit was never reached and the test shows nothing.
  EXPECT_LT(journal.size(), letters.size()) << "the disk never filled up";
  EXPECT_EQ(settings_.Read("FILE", "FileName"), lastTaken);
  // The last entry, the failed file, is hour journal.size(), and no value for that hour may be
  // stored.
  EXPECT_EQ(
      testing::DayValue(db_, "MoscowFoF2dayMCMI", {2019, 10, 6}, std::to_string(journal.size())),
      std::nullopt);
}

TEST_F(ParusWalkWithServer, ASettingsFileThatRefusesWritesIsReportedOncePerCycle) {
  settings_.Write("FILE", "FileName", "19279L00.txt");
  Publish("19279M00.txt", "06", "12", "05.10");
  Publish("19279N00.txt", "06", "13", "05.20");
  Publish("19279O00.txt", "06", "14", "05.30");
  db_.InsertFile(testing::Moscow(), {2019, 10, 6});
  // Leaving the settings file read-only for its owner makes every settings write fail.
  std::filesystem::permissions(settings_.File(), std::filesystem::perms::owner_read);
  const std::string unwritable =
      " Файл настроек " + settings_.File().string() + " недоступен для записи";
  for (int cycle = 0; cycle < 2; ++cycle) {
    // BeginCycle starts a new cycle, and the count in the cumulative journal must grow by exactly
    // one per cycle.
    acquisition_.BeginCycle(FetchOptions{});
    Walk();
    const auto journal = JournalTexts();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), unwritable), cycle + 1);
  }
  // The values are stored; the position stays, so the files come again next cycle.
  EXPECT_EQ(testing::DayValue(db_, "MoscowFoF2dayMCMI", {2019, 10, 6}, "14"), 5.3);
  EXPECT_EQ(settings_.Read("FILE", "FileName"), "19279L00.txt");
}

}  // namespace
}  // namespace talver
