/*
 * Checks the purge: the cut-off date thirty days before a given local date, and the deletion of
 * rows older than the cut-off from every day table except two. Rows dated on the cut-off itself
 * are kept.
 */
#include "db/Purge.h"

#include <gtest/gtest.h>

#include <set>

#include "db/Database.h"
#include "tests/support/DbAccess.h"
#include "tests/support/Sandbox.h"

namespace talver {
namespace {

TEST(Purge, CutOffIsThirtyDaysBeforeTheLocalDate) {
  EXPECT_EQ(PurgeCutOff({2019, 10, 7}), (CalendarDate{2019, 9, 7}));
  // The count runs back across a month end in a leap year: 30 March 2020 gives 29 February.
  EXPECT_EQ(PurgeCutOff({2020, 3, 30}), (CalendarDate{2020, 2, 29}));
  EXPECT_EQ(PurgeCutOff({2020, 1, 15}), (CalendarDate{2019, 12, 16}));
}

TEST(Purge, DeletesOldRowsOfEveryStationTableButTwo) {
  testing::Sandbox sandbox;
  Database db(sandbox.CreateDatabaseFile());
  const CalendarDate old{2019, 9, 6};
  const CalendarDate kept{2019, 9, 7};
  for (const auto& table : Tables()) {
    if (table.kind == TableKind::Day) {
      db.EnsureDayRow(table.name, old);
      db.EnsureDayRow(table.name, kept);
    }
  }
  // The cut-off for 7 October is 7 September, so the rows for old (the 6th) are deleted and the
  // rows for kept survive.
  btnClearDanClick(db, {2019, 10, 7});

  const std::set<std::string> keepsEverything{"PragafoEday", "PragaFminday"};
  for (const auto& table : Tables()) {
    if (table.kind != TableKind::Day) {
      continue;
    }
    EXPECT_EQ(testing::DayRowCount(db, table.name, kept), 1) << table.name;
    // count() gives 1 for the two tables the purge leaves alone and 0 for every other day table.
    EXPECT_EQ(testing::DayRowCount(db, table.name, old), keepsEverything.count(table.name))
        << table.name;
  }
}

}  // namespace
}  // namespace talver
