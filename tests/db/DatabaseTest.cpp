/*
 * Exercises the SQLite-backed Database class against copies of the delivered database file made in
 * a sandbox. It covers opening and its refusals, hour-value writes through VvodDanBD, day-row
 * creation through EnsureDayRow and InsertFile, and sharing the file with other SQLite connections
 * through WAL mode and waiting on locks. Most write tests share the DatabaseWrites fixture, whose
 * members are built in declaration order: sandbox, file path, then the database.
 */
#include "db/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "tests/support/DbAccess.h"
#include "tests/support/Sandbox.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

using testing::DayValue;

TEST(DatabaseOpen, MissingFileFailsWithoutCreatingOne) {
  testing::Sandbox sandbox;
  const auto file = sandbox / "dbPrognoz.sqlite";
  // Opening must throw DatabaseOpenError without creating the file, which a plain sqlite3_open
  // would do.
  try {
    Database db(file);
    FAIL() << "opened a missing file";
  } catch (const DatabaseOpenError& error) {
    const std::string text = error.what();
    // rfind with position 0 returns 0 only when the message starts with the DatabaseOpenMessage
    // text; the size check shows that detail follows it.
    EXPECT_EQ(text.rfind(DatabaseOpenMessage(""), 0), 0u) << text;
    EXPECT_GT(text.size(), DatabaseOpenMessage("").size());
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DatabaseOpen, AMissingTableIsNamedAndItsWritesArePassedOver) {
  testing::Sandbox sandbox;
  const auto file = sandbox.CreateDatabaseFile();
  {
    Database db(file);
    // The tables are dropped through one connection and checked through a fresh one, so the
    // missing list is what opening finds.
    db.Execute("DROP TABLE PragafoEp");
    db.Execute("DROP TABLE NameFileLast");
  }
  Database db(file);
  EXPECT_EQ(db.MissingTables(), (std::vector<std::string>{"PragafoEp", "NameFileLast"}));
  const CalendarDate day{2019, 10, 7};
  db.EnsureDayRow("PragafoEp", day);
  // Writes to the dropped table are passed over without an exception, while a table that is still
  // present is written as usual.
  db.VvodDanBD("PragafoEp", 2019, 10, 7, "5", "1.5");
  db.EnsureDayRow("PragaFoF2day", day);
  db.VvodDanBD("PragaFoF2day", 2019, 10, 7, "5", "4.5");
  EXPECT_EQ(DayValue(db, "PragaFoF2day", day, "5"), 4.5);
}

TEST(DatabaseOpen, AFileWithNoneOfTheCatalogueIsRefused) {
  testing::Sandbox sandbox;
  const auto other = sandbox / "other.sqlite";
  // The sqlite3 command-line tool makes a valid database holding only an unrelated table t. Such a
  // file is refused, as is a file that is not SQLite at all.
  ASSERT_EQ(std::system(("sqlite3 " + other.string() + " 'CREATE TABLE t (x)'").c_str()), 0);
  EXPECT_THROW(Database{other}, DatabaseOpenError);
  const auto notDatabase = sandbox.Write("text.sqlite", "this is not a database file at all");
  EXPECT_THROW(Database{notDatabase}, DatabaseOpenError);
}

TEST(DatabaseOpen, TheSwitchToWalWaitsForAWriterAtStartUp) {
  testing::Sandbox sandbox;
  const auto file = sandbox.CreateDatabaseFile();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other(raw, &sqlite3_close);
  // The other connection switches the file back to rollback journalling and starts a write.
  // Opening the file must then wait for that lock before it can switch to WAL.
  ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr), SQLITE_OK);
  // A forecasting program in the middle of a write as the server starts.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE; DELETE FROM AK;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::thread release([raw] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
  });
  // The writer commits after 300 milliseconds, so this open must wait for the lock instead of
  // failing.
  Database db(file, 5000);
  release.join();
  EXPECT_EQ(AsText(db.Query("PRAGMA journal_mode").rows.at(0).at(0)), "wal");
}

TEST(DatabaseOpen, AReaderWithoutWriteAccessReadsAfterTheServerStopped) {
  // Root is needed because runuser runs the read as the nobody user.
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to read as another user";
  }
  testing::Sandbox sandbox;
  const auto file = sandbox.CreateDatabaseFile();
  const auto query = "runuser -u nobody -- sqlite3 -readonly " + file.string() +
                     " 'SELECT count(*) FROM AK' > /dev/null 2>&1";
  // The folder becomes readable and searchable but not writable for others, so nobody can read the
  // file but cannot create anything beside it.
  std::filesystem::permissions(
      sandbox.Path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                          std::filesystem::perms::others_exec);
  EXPECT_EQ(std::system(query.c_str()), 0) << "delivered";
  {
    Database db(file);
    // The server opens the database and writes between the two reads. Afterwards every file in the
    // folder is set to 0644, so the second read shows that a user without write access can still
    // read after the server closed it.
    db.EnsureDayRow("WarsawFoF2", {2019, 10, 7});
  }
  for (const auto& entry : std::filesystem::directory_iterator(sandbox.Path())) {
    std::filesystem::permissions(
        entry.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                          std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  }
  EXPECT_EQ(std::system(query.c_str()), 0) << "after the server stopped";
}

class DatabaseWrites : public ::testing::Test {
 protected:
  testing::Sandbox sandbox_;
  // Initialised after sandbox_ and before db_ because members are built in declaration order.
  std::filesystem::path file_ = sandbox_.CreateDatabaseFile();
  Database db_{file_};
};

TEST_F(DatabaseWrites, ValueGoesIntoItsDayRowAndHourColumn) {
  const CalendarDate day{2019, 10, 7};
  db_.InsertFile(testing::Moscow(), day);
  db_.VvodDanBD("MoscowFoF2dayMCMI", 2019, 10, 7, "5", "4.35");
  // The table name resolves without regard to case, and "05.10" is accepted as the plain number
  // 5.1.
  db_.VvodDanBD("moscowfof2daymcmi", 2019, 10, 7, "6", "05.10");
  EXPECT_EQ(DayValue(db_, "MoscowFoF2dayMCMI", day, "5"), 4.35);
  EXPECT_EQ(DayValue(db_, "MoscowFoF2dayMCMI", day, "6"), 5.1);
  // A column that was never written stays NULL, read back as nullopt.
  EXPECT_EQ(DayValue(db_, "MoscowFoF2dayMCMI", day, "7"), std::nullopt);
}

TEST_F(DatabaseWrites, ValuesThatAreNotPlainNumbersAreNotWritten) {
  const CalendarDate day{2019, 10, 7};
  db_.InsertFile(testing::Moscow(), day);
  db_.VvodDanBD("MoscowFoF2dayMCMI", 2019, 10, 7, "5", "4.35");
  // Text, a comma decimal, an empty value, a string holding SQL and hex all fail the plain-number
  // rule, so the earlier 4.35 must survive each of them.
  for (const char* value : {"N/A", "NO", "4,35", "", "1); DELETE FROM STORM; --", "0x10"}) {
    db_.VvodDanBD("MoscowFoF2dayMCMI", 2019, 10, 7, "5", value);
    EXPECT_EQ(DayValue(db_, "MoscowFoF2dayMCMI", day, "5"), 4.35) << value;
  }
  // Names outside the catalogue and rows that do not exist change nothing, and never raise.
  db_.VvodDanBD("MoscowFoF2dayMCMI", 2019, 10, 7, "25", "1.0");
  db_.VvodDanBD("NoSuchTable", 2019, 10, 7, "5", "1.0");
  db_.VvodDanBD("MoscowFoF2dayMCMI", 2019, 10, 8, "5", "1.0");
  // The write for 8 October found no row and created none, so the table still holds one row.
  EXPECT_EQ(testing::RowCount(db_, "MoscowFoF2dayMCMI"), 1);
}

TEST_F(DatabaseWrites, HourAOfFirstJanuaryAlsoFillsTheLastColumnOfTheYearBefore) {
  const CalendarDate newYear{2020, 1, 1};
  const CalendarDate eve{2019, 12, 31};
  db_.InsertFile(testing::Novosibirsk(), eve);
  db_.InsertFile(testing::Novosibirsk(), newYear);
  // The last argument names the day before. Hour 0 of 1 January is also written to that day's
  // column 24, and not to its column 0.
  db_.VvodDanBD("NovosibirskFoF2", 2020, 1, 1, "0", "3.15", eve);
  EXPECT_EQ(DayValue(db_, "NovosibirskFoF2", newYear, "0"), 3.15);
  EXPECT_EQ(DayValue(db_, "NovosibirskFoF2", eve, "24"), 3.15);
  EXPECT_EQ(DayValue(db_, "NovosibirskFoF2", eve, "0"), std::nullopt);
}

TEST_F(DatabaseWrites, InsertFileCreatesOnlyTheMissingRows) {
  const CalendarDate day{2019, 10, 7};
  // Two rows exist before InsertFile, one of them with a value. Two InsertFile calls must add only
  // the missing rows and keep that value.
  db_.EnsureDayRow("MoscowFoF2dayMCMI", day);
  db_.EnsureDayRow("MoscowfoEdayMCMI", day);
  db_.VvodDanBD("MoscowFoF2dayMCMI", 2019, 10, 7, "3", "4.1");
  db_.InsertFile(testing::Moscow(), day);
  db_.InsertFile(testing::Moscow(), day);
  for (const auto& table : testing::Moscow().tables) {
    EXPECT_EQ(testing::DayRowCount(db_, table.name, day), 1) << table.name;
  }
  EXPECT_EQ(DayValue(db_, "MoscowFoF2dayMCMI", day, "3"), 4.1);
  // A created row carries Data as "YYYY-MM-DD" text and Year, Month and Day as numbers.
  const auto row = db_.Query("SELECT Data, Year, Month, Day FROM MoskowM3000dayMCMI").rows.at(0);
  EXPECT_EQ(AsText(row[0]), "2019-10-07");
  EXPECT_EQ(AsNumber(row[1]), 2019);
  EXPECT_EQ(AsNumber(row[2]), 10);
  EXPECT_EQ(AsNumber(row[3]), 7);
}

TEST_F(DatabaseWrites, ReadersOfTheFileDoNotMakeWritesFail) {
  EXPECT_EQ(AsText(db_.Query("PRAGMA journal_mode").rows.at(0).at(0)), "wal");
  const CalendarDate day{2019, 10, 7};
  db_.InsertFile(testing::Rome(), day);

  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &raw), SQLITE_OK);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> other(raw, &sqlite3_close);
  // A reader in the middle of a transaction: WAL lets the write through.
  ASSERT_EQ(
      sqlite3_exec(raw, "BEGIN; SELECT count(*) FROM ItaliyafoF2;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  db_.VvodDanBD("ItaliyafoF2", 2019, 10, 7, "1", "5.5");
  EXPECT_EQ(DayValue(db_, "ItaliyafoF2", day, "1"), 5.5);
  ASSERT_EQ(sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);

  // Another writer holding the lock for a moment: the write waits instead of failing.
  ASSERT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([raw] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sqlite3_exec(raw, "COMMIT;", nullptr, nullptr, nullptr);
  });
  // This write must wait until the other connection commits, then succeed instead of reporting the
  // database busy.
  db_.VvodDanBD("ItaliyafoF2", 2019, 10, 7, "2", "6.5");
  release.join();
  EXPECT_EQ(DayValue(db_, "ItaliyafoF2", day, "2"), 6.5);
}

TEST_F(DatabaseWrites, EnsureDayRowFindsRowsByDate) {
  const CalendarDate day{2019, 10, 7};
  db_.EnsureDayRow("WarsawFoEs", day);
  // The lower-case name finds the same row, so no second row is made. An unknown table throws
  // DatabaseError, unlike VvodDanBD, which passes over it.
  db_.EnsureDayRow("warsawfoes", day);
  EXPECT_EQ(testing::RowCount(db_, "WarsawFoEs"), 1);
  EXPECT_THROW(db_.EnsureDayRow("NoSuchTable", day), DatabaseError);
}

}  // namespace
}  // namespace talver
