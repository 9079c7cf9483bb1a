/*
 * Checks the delivered database against the catalogue that describes it: the hour columns of each
 * day-table scheme, the one-row freshness table, and the built program's --create-database
 * command. It also checks the upgrade that adds missing tables and the lookup of table and column
 * names without regard to case.
 */
#include "db/Schema.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "db/Database.h"
#include "tests/support/Sandbox.h"

namespace talver {
namespace {

std::vector<std::string> ColumnNames(Database& db, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row : db.Query("PRAGMA table_info(" + QuoteIdentifier(table) + ")").rows) {
    names.push_back(AsText(row[1]));
  }
  return names;
}

TEST(DeliveredDatabase, DayTablesCarryTheirHourColumns) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());

  std::vector<std::string> bare{"Data", "Year", "Month", "Day"};
  // BareHours tables carry 25 hour columns, 0 to 24, after the four date columns.
  for (int hour = 0; hour <= 24; ++hour) {
    bare.push_back(std::to_string(hour));
  }
  EXPECT_EQ(ColumnNames(db, "MoscowFoF2dayMCMI"), bare);
  EXPECT_EQ(ColumnNames(db, "PragafoEp"), bare);

  const auto quarter = ColumnNames(db, "WarsawFoF2");
  // Four date columns plus 97 quarter-hour columns, from 0000 to 2400 inclusive in 15-minute
  // steps.
  ASSERT_EQ(quarter.size(), 4u + 97u);
  EXPECT_EQ(quarter[4], "0000");
  EXPECT_EQ(quarter[5], "0015");
  // Index 4 + 4*13 + 3 skips the date columns and 13 full hours, then takes the fourth quarter:
  // "1345".
  EXPECT_EQ(quarter[4 + 4 * 13 + 3], "1345");
  EXPECT_EQ(quarter.back(), "2400");
  EXPECT_EQ(ColumnNames(db, "MO155FoEp"), quarter);
}

TEST(DeliveredDatabase, FreshnessTableHasOneRowOfFortySixColumns) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  const auto columns = ColumnNames(db, "NameFileLast");
  // 46 columns are the DataLast/TimeLast pairs of 23 sources; the table holds one row, and every
  // cell of it is NULL.
  ASSERT_EQ(columns.size(), 46u);
  EXPECT_EQ(columns[0], "DataLast");
  EXPECT_EQ(columns[1], "TimeLast");
  EXPECT_EQ(columns[45], "TimeLastNiue");
  const auto rows = db.Query("SELECT * FROM NameFileLast");
  ASSERT_EQ(rows.rows.size(), 1u);
  for (const auto& cell : rows.rows[0]) {
    EXPECT_TRUE(std::holds_alternative<std::monostate>(cell));
  }
}

TEST(DeliveredDatabase, CommandWritesAFileThatSqliteReadsWhole) {
  testing::Sandbox sandbox;
  const auto file = sandbox / "x.sqlite";
  const std::string create = std::string(TALVER_EXECUTABLE) + " --create-database " + file.string();
  ASSERT_EQ(std::system(create.c_str()), 0);
  // A second run on the same path must fail instead of overwriting the file; its error output is
  // discarded.
  EXPECT_NE(std::system((create + " 2>/dev/null").c_str()), 0) << "must not overwrite a file";

  std::string script;
  for (const auto& table : Tables()) {
    script += "SELECT count(*) FROM " + QuoteIdentifier(table.name) + ";\n";
  }
  const auto scriptFile = sandbox.Write("read.sql", script);
  // -bail stops at the first error, so any table missing from the created file makes sqlite3 exit
  // non-zero.
  const std::string read = "sqlite3 -bail " + file.string() + " < " + scriptFile.string() + " > " +
                           (sandbox / "out.txt").string();
  ASSERT_EQ(std::system(read.c_str()), 0);
  Database db(file);  // opens: every catalogue table is there
}

TEST(DeliveredDatabase, UpgradeAddsTheMissingTablesAndTouchesNothingElse) {
  testing::Sandbox sandbox;
  const auto file = sandbox.CreateDatabaseFile();
  {
    Database db(file);
    db.Execute("DROP TABLE NameFileLast");
    db.Execute("DROP TABLE WarsawFoF2");
    db.EnsureDayRow("AthensFoF2", {2019, 10, 7});
  }
  // The upgrade returns the names of the tables it added, and a second call returns none. The
  // existing row in AthensFoF2 stays, and the recreated NameFileLast gets its single row.
  EXPECT_EQ(UpgradeDatabase(file), (std::vector<std::string>{"WarsawFoF2", "NameFileLast"}));
  EXPECT_TRUE(UpgradeDatabase(file).empty());
  Database db(file);
  EXPECT_TRUE(db.MissingTables().empty());
  EXPECT_EQ(db.Query("SELECT count(*) FROM AthensFoF2").rows.at(0).at(0),
            SqlValue{std::int64_t{1}});
  EXPECT_EQ(db.Query("SELECT count(*) FROM NameFileLast").rows.at(0).at(0),
            SqlValue{std::int64_t{1}});
  EXPECT_EQ(ColumnNames(db, "WarsawFoF2").back(), "2400");
  // A database file that does not exist makes the upgrade throw instead of creating one.
  EXPECT_THROW(UpgradeDatabase(sandbox / "missing.sqlite"), std::runtime_error);
}

TEST(Catalogue, NamesResolveWithoutRegardToCase) {
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {
      {"ItaliyaFoF2", "ItaliyafoF2"},
      {"WarsawfoEs", "WarsawFoEs"},
      {"warsawFOF1", "WarsawFoF1"},
      {"Moskowm3000daymcmi", "MoskowM3000dayMCMI"},
      {"storm", "STORM"},
      {"namefilelast", "NameFileLast"},
  };
  for (const auto& c : cases) {
    const TableDef* table = FindTable(c.asked);
    ASSERT_NE(table, nullptr) << c.asked;
    EXPECT_EQ(table->name, c.found);
  }
  // Lookup matches whole catalogue names only, so a name outside the catalogue or one with SQL
  // appended yields null.
  EXPECT_EQ(FindTable("MoscowFoF2"), nullptr);
  EXPECT_EQ(FindTable("STORM; DROP TABLE AK"), nullptr);
  EXPECT_NE(FindTable("AK")->FindColumn("24"), nullptr);
  // AK has a column "24", while BareHours day tables end at "24", so "25" is not found.
  EXPECT_EQ(FindTable("MoscowFoF2dayMCMI")->FindColumn("25"), nullptr);
}

TEST(Catalogue, HourColumnsByScheme) {
  // BareHours gives the bare hour number; QuarterHours gives the two-digit hour followed by "00".
  EXPECT_EQ(HourColumn(HourScheme::BareHours, 7), "7");
  EXPECT_EQ(HourColumn(HourScheme::BareHours, 13), "13");
  EXPECT_EQ(HourColumn(HourScheme::QuarterHours, 7), "0700");
  EXPECT_EQ(HourColumn(HourScheme::QuarterHours, 13), "1300");
}

}  // namespace
}  // namespace talver
