/*
 * Tests the ionosphere assessment. MedianOf, Classify and PercentText are checked against their
 * bounds, and FreshnessColour against hours and dates. In a sandbox database, SostoyanieIONO,
 * ReadFof2Profile and LastData are checked through what they show on a RecordingDisplay. Values
 * are stored with the fixture's Store, which creates the day row before writing, and the clock is
 * always a FixedClock.
 */
#include <gtest/gtest.h>

#include "assessment/Disturbance.h"
#include "assessment/Freshness.h"
#include "assessment/Median.h"
#include "assessment/Profile.h"
#include "assessment/SourceList.h"
#include "common/Text.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/Sandbox.h"

namespace talver {
namespace {

// Missing values are dropped before the median is taken. An even count averages the two middle
// values, so the first case gives (4.4 + 4.5) / 2. Zeros count as values, and an empty set gives
// 0.
TEST(MedianOf, MiddleValueOrMeanOfTheTwo) {
  using Values = std::vector<std::optional<double>>;
  const struct {
    Values values;
    double median;
  } cases[] = {
      {{4.1, 4.3, 4.0, 4.8, 4.5, 4.2, 4.6, 4.4, 4.7, 4.9}, 4.45},
      {{4.1, 4.3, 4.0, 4.8, std::nullopt, 4.2, 4.6, 4.4, 4.7, 4.9}, 4.4},
      {{std::nullopt, 6.2}, 6.2},
      {{std::nullopt, std::nullopt}, 0},
      {{}, 0},
      {{3.0, 5.0}, 4.0},
      {{0.0, 5.0, 0.0}, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(MedianOf(c.values), c.median);
  }
}

// q is the deviation from the median m = 5.0. The bounds are ±20 % for the calm state, then 25 %
// and 35 %, with each bound belonging to the milder class. For example, 3.75 gives −25 % and is
// still weak, while 3.7 gives −26 % and is already moderate.
TEST(Classify, EveryBoundOfTheSevenClasses) {
  const double m = 5.0;
  const struct {
    double c;
    const char* text;
    Colour colour;
    const char* percent;
  } cases[] = {
      {5.5, " Спокойное ", colours::kGreen, "10.0"},
      {4.0, " Спокойное ", colours::kGreen, "-20.0"},
      {6.0, " Спокойное ", colours::kGreen, "20.0"},
      {3.9, " Слабое отрицательное возмущение ", colours::kFuchsia, "-22.0"},
      {3.75, " Слабое отрицательное возмущение ", colours::kFuchsia, "-25.0"},
      {3.7, " Умеренное отрицательное возмущение ", colours::kPurple, "-26.0"},
      {3.25, " Умеренное отрицательное возмущение ", colours::kPurple, "-35.0"},
      {3.0, " Сильное отрицательное возмущение ", colours::kRed, "-40.0"},
      {6.05, " Слабое положительное возмущение ", colours::kFuchsia, "21.0"},
      {6.25, " Слабое положительное возмущение ", colours::kFuchsia, "25.0"},
      {6.75, " Умеренное положительное возмущение ", colours::kPurple, "35.0"},
      {7.0, " Сильное положительное возмущение ", colours::kRed, "40.0"},
  };
  for (const auto& c : cases) {
    const double q = (c.c - m) / m;
    EXPECT_EQ(Classify(q).text, c.text) << c.c;
    EXPECT_EQ(Classify(q).colour, c.colour) << c.c;
    EXPECT_EQ(PercentText(q), c.percent) << c.c;
  }
  // PercentText rounds to one decimal: −22.46 % becomes "−22.5".
  EXPECT_EQ(PercentText(-0.2246), "-22.5");
  EXPECT_EQ(PercentText(0.03), "3.0");
}

TEST(FreshnessColour, ByHourAndByDate) {
  const auto at = [](int hour, int minute) { return DateTime{{2019, 10, 7}, hour, minute, 0, 0}; };
  // Data stamped at 13 h is green at 13:40, fuchsia at 14:05 and red at 15:00. Data from the
  // previous day is always red, and an hour later than the clock gives no colour.
  EXPECT_EQ(FreshnessColour(13, "7.10.2019", at(13, 40)), colours::kGreen);
  EXPECT_EQ(FreshnessColour(13, "7.10.2019", at(14, 5)), colours::kFuchsia);
  EXPECT_EQ(FreshnessColour(13, "07.10.2019", at(15, 0)), colours::kRed);
  EXPECT_EQ(FreshnessColour(23, "6.10.2019", at(0, 30)), colours::kRed);  // only 90 min old
  EXPECT_EQ(FreshnessColour(13, "6.10.2019", at(13, 40)), colours::kRed);
  EXPECT_EQ(FreshnessColour(16, "7.10.2019", at(13, 40)), std::nullopt);
  EXPECT_THROW(FreshnessColour(13, "7/10/2019", at(13, 40)), std::invalid_argument);
  EXPECT_EQ(FreshnessColour(3, "garbage", at(13, 40)), colours::kRed);  // the date is not read
}

class Assessment : public ::testing::Test {
 protected:
  // Writes the value with '.' as the decimal separator into the given column, after making sure
  // the day's row exists.
  void Store(const std::string& table, const CalendarDate& day, const std::string& column,
             double value) {
    db_.EnsureDayRow(table, day);
    db_.VvodDanBD(table, day.year, day.month, day.day, column, FloatToStrSep('.', value));
  }
  void SetFreshness(const std::string& date, const std::string& time) {
    // Updates every row of NameFileLast, so the test at the end first sets both rows and then
    // changes only one.
    db_.Execute("UPDATE NameFileLast SET DataLast = ?, TimeLast = ?", {date, time});
  }

  testing::Sandbox sandbox_;
  Database db_{sandbox_.CreateDatabaseFile()};
  testing::RecordingDisplay display_;
};

// Source 0 keeps bare-hour columns such as "7". The window holds 2–11 March with 5.0 each, giving
// a median of 5.0, and today's 5.5 is +10 %, which is calm. The 50.0 values on 1 and 13 March lie
// outside the window.
TEST_F(Assessment, TheWindowIsTheTenDaysBeforeTodayAndTheHourItsColumn) {
  const CalendarDate today{2020, 3, 12};
  // 2 … 11 March carry 5.0 at 07 UT; 1 March and today carry values that must not count.
  for (int day = 2; day <= 11; ++day) {
    Store("MoscowFoF2dayMCMI", {2020, 3, day}, "7", 5.0);
  }
  Store("MoscowFoF2dayMCMI", {2020, 3, 1}, "7", 50.0);
  Store("MoscowFoF2dayMCMI", {2020, 3, 13}, "7", 50.0);
  Store("MoscowFoF2dayMCMI", today, "7", 5.5);
  Store("MoscowFoF2dayMCMI", today, "0700", 1.0);  // no such column in a bare-hour table
  const FixedClock clock(DateTime{today, 7, 40, 0, 0});
  SostoyanieIONO(db_, display_, 0, clock);
  EXPECT_EQ(display_.Label("Label16").text,
            "Текущее состояние ионосферы по выбранному зонду на 7 ч.");
  EXPECT_EQ(display_.Label("lbSostIono").text, " Спокойное 10.0%");
  EXPECT_EQ(display_.Label("lbSostIono").colour, colours::kGreen);
  EXPECT_EQ(display_.Label("lbSostIono").visible, true);
  ASSERT_TRUE(display_.IndicatorState("shSost"));
  EXPECT_TRUE(display_.IndicatorState("shSost")->visible);
  EXPECT_EQ(display_.IndicatorState("shSost")->fill, colours::kGreen);

  // Source 1 uses "0700"-style columns: today's 3.0 against a median of 5.0 is −40 %, which is
  // strong.
  for (int day = 2; day <= 11; ++day) {
    Store("MO155FoF2", {2020, 3, day}, "0700", 5.0);
  }
  Store("MO155FoF2", today, "0700", 3.0);
  SostoyanieIONO(db_, display_, 1, clock);
  EXPECT_EQ(display_.Label("lbSostIono").text, " Сильное отрицательное возмущение -40.0%");
}

TEST_F(Assessment, NoMedianOrNoCurrentValueIsNoData) {
  const CalendarDate today{2019, 10, 7};
  const FixedClock clock(DateTime{today, 9, 10, 0, 0});
  SostoyanieIONO(db_, display_, 6, clock);  // nothing stored at all
  EXPECT_EQ(display_.Label("lbSostIono").text, "Нет данных");
  EXPECT_EQ(display_.Label("lbSostIono").colour, colours::kBlack);
  EXPECT_FALSE(display_.IndicatorState("shSost")->visible);

  Store("WarsawFoF2", {2019, 10, 3}, "0900", 0.0);
  Store("WarsawFoF2", {2019, 10, 4}, "0900", 0.0);
  Store("WarsawFoF2", {2019, 10, 5}, "0900", 5.0);
  Store("WarsawFoF2", today, "0900", 4.0);
  SostoyanieIONO(db_, display_, 6, clock);  // the median of 0, 0 and 5 is 0
  EXPECT_EQ(display_.Label("lbSostIono").text, "Нет данных");
  // A zero median is treated as no data without any message, unlike an unreadable cell.
  EXPECT_TRUE(display_.Messages().empty());
}

TEST_F(Assessment, AMedianThatCannotBeFormedShowsItsMessage) {
  // A text cell in the window makes the median impossible to form, and SostoyanieIONO reports that
  // as a message with its code.
  db_.EnsureDayRow("PragaFoF2day", {2019, 10, 5});
  db_.Execute("UPDATE PragaFoF2day SET \"9\" = 'x'");
  const FixedClock clock(DateTime{{2019, 10, 7}, 9, 10, 0, 0});
  SostoyanieIONO(db_, display_, 3, clock);
  ASSERT_EQ(display_.Messages().size(), 1u);
  EXPECT_EQ(display_.Messages()[0].text.rfind("7430F3F3: Ошибка при обработки данных.\r\n\r\n", 0),
            0u);
  EXPECT_EQ(display_.Label("lbSostIono").text, "Нет данных");
}

// The chart and the state panel read one profile: per scheme, with its gaps, over its window.
TEST_F(Assessment, TheDaysProfileIsWhatTheStatePanelJudges) {
  const CalendarDate today{2020, 3, 12};
  const struct {
    int source;
    const char* foreignColumn;  // a column of the table that is no hour of the profile
  } cases[] = {{0, ""}, {3, ""}, {6, "0915"}, {1, "1145"}};
  // Each source has its own column scheme. The foreign column is a time that is not one of the
  // profile's hours, and its 90.0 values must not enter the profile.
  for (const auto& c : cases) {
    const Station& station = *SourceAt(c.source);
    const std::string table = station.Table(Parameter::FoF2).name;
    for (int hour = 0; hour < 24; ++hour) {
      const std::string column = HourColumn(station.scheme, hour);
      for (int day = 2; day <= 11; ++day) {
        if (hour != 5) {  // no median at 05 UT
          // Days 2–11 hold 4.2 … 5.1, so every median is the mean of the middle values 4.6 and
          // 4.7, which is 4.65.
          Store(table, {2020, 3, day}, column, 4.0 + day * 0.1);
        }
      }
      Store(table, {2020, 3, 1}, column, 50.0);  // the day before the window
      if (hour != 7) {                           // no value today at 07 UT
        Store(table, today, column, 5.0 + hour * 0.01);
      }
    }
    if (*c.foreignColumn) {
      Store(table, {2020, 3, 4}, c.foreignColumn, 90.0);
      Store(table, today, c.foreignColumn, 90.0);
    }
    const Fof2Profile profile = ReadFof2Profile(db_, station, today);
    for (int hour = 0; hour < 24; ++hour) {
      const auto at = static_cast<std::size_t>(hour);
      if (hour == 5) {
        EXPECT_EQ(profile.medians[at], std::nullopt) << table << " " << hour;
      } else {
        EXPECT_NEAR(profile.medians[at].value_or(0), 4.65, 1e-9) << table << " " << hour;
      }
      if (hour == 7) {
        EXPECT_EQ(profile.values[at], std::nullopt) << table << " " << hour;
      } else {
        EXPECT_NEAR(profile.values[at].value_or(0), 5.0 + hour * 0.01, 1e-9) << table << hour;
      }
      EXPECT_TRUE(profile.medianErrors[at].empty());
    }
    // The state panel says what the profile says, at an hour with both and at the gaps.
    for (const int hour : {9, 5, 7}) {
      testing::RecordingDisplay display;
      SostoyanieIONO(db_, display, c.source, FixedClock(DateTime{today, hour, 30, 0, 0}));
      const auto at = static_cast<std::size_t>(hour);
      const std::string expected =
          profile.values[at] && profile.medians[at]
              ? Classify((*profile.values[at] - *profile.medians[at]) / *profile.medians[at]).text +
                    PercentText((*profile.values[at] - *profile.medians[at]) /
                                *profile.medians[at]) +
                    "%"
              : "Нет данных";
      EXPECT_EQ(display.Label("lbSostIono").text, expected) << table << " " << hour;
    }
  }
}

// The lone value on 4 October makes the median at 8 h equal 5.0. The text cell spoils only hour 9
// and records its reason in medianErrors.
TEST_F(Assessment, ATextCellSpoilsOnlyTheMedianOfItsHour) {
  Store("PragaFoF2day", {2019, 10, 4}, "8", 5.0);
  db_.EnsureDayRow("PragaFoF2day", {2019, 10, 5});
  db_.Execute("UPDATE PragaFoF2day SET \"9\" = 'x' WHERE Day = 5");
  const Fof2Profile profile = ReadFof2Profile(db_, *SourceAt(3), {2019, 10, 7});
  EXPECT_EQ(profile.medians[8], 5.0);
  EXPECT_EQ(profile.medians[9], std::nullopt);
  EXPECT_EQ(profile.medianErrors[9], "значение \"x\" не число");
  EXPECT_TRUE(profile.medianErrors[8].empty());
}

// With no freshness stamp stored, the label is red "Нет данных." and the state is still assessed.
TEST_F(Assessment, FreshnessTextColourAndThenTheState) {
  const FixedClock clock(DateTime{{2019, 10, 7}, 13, 40, 0, 0});
  LastData(db_, display_, 0, clock);
  EXPECT_EQ(display_.Label("lbDanny").text, "Нет данных.");
  EXPECT_EQ(display_.Label("lbDanny").colour, colours::kRed);
  EXPECT_EQ(display_.Label("lbSostIono").text, "Нет данных");  // the state still ran

  SetFreshness("7.10.2019", "13:00");
  LastData(db_, display_, 0, clock);
  EXPECT_EQ(display_.Label("lbDanny").text, "Данные актуальны на 13:00 7.10.2019");
  EXPECT_EQ(display_.Label("lbDanny").colour, colours::kGreen);

  // A time without a two-digit hour: the text is shown, the state is not assessed.
  SetFreshness("7.10.2019", "1:00");
  testing::RecordingDisplay fresh;
  LastData(db_, fresh, 0, clock);
  EXPECT_EQ(fresh.Label("lbDanny").text, "Данные актуальны на 1:00 7.10.2019");
  EXPECT_FALSE(fresh.HasLabel("lbSostIono"));

  // The chart follows the source whatever its freshness.
  ASSERT_TRUE(fresh.Chart());
  EXPECT_EQ(fresh.Chart()->caption, SourceAt(0)->caption);
  EXPECT_EQ(fresh.Chart()->currentHour, 13);
  EXPECT_EQ(fresh.Chart()->day, (CalendarDate{2019, 10, 7}));

  // A blank entry changes nothing.
  testing::RecordingDisplay blank;
  LastData(db_, blank, 23, clock);
  EXPECT_FALSE(blank.HasLabel("lbDanny"));
  EXPECT_FALSE(blank.HasLabel("lbSostIono"));
  EXPECT_FALSE(blank.Chart());
}

// After both rows are set to 6.10.2019 10:00, only rowid 2 is changed to 7.10, so the shown text
// proves that the last row is the one read.
TEST_F(Assessment, TheLastRowOfTheFreshnessTableIsShown) {
  db_.Execute("INSERT INTO NameFileLast (DataLast, TimeLast) VALUES ('7.10.2019', '12:00')");
  SetFreshness("6.10.2019", "10:00");
  db_.Execute("UPDATE NameFileLast SET DataLast = '7.10.2019' WHERE rowid = 2");
  const FixedClock clock(DateTime{{2019, 10, 7}, 10, 40, 0, 0});
  LastData(db_, display_, 0, clock);
  EXPECT_EQ(display_.Label("lbDanny").text, "Данные актуальны на 10:00 7.10.2019");
}

}  // namespace
}  // namespace talver
