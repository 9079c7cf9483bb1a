/*
 * Checks two parts of the GIRO source. ParseGiroReply turns a text reply into timed soundings,
 * each with a confidence and characteristic values, and also collects warnings, left-out rows and
 * a no-data status. ChooseHours picks, for each whole hour, the index of one sounding. Replies
 * come from real samples on disk and from inline text. A reply that cannot be read must throw
 * GiroFormatError, and its message must contain a fragment naming the cause. The hour rule is
 * checked case by case against expected lists of (hour, index) pairs.
 */
#include "sources/giro/GiroReply.h"

#include <gtest/gtest.h>

#include "sources/HourChoice.h"
#include "tests/support/Sandbox.h"

namespace talver {
namespace {

std::string Sample(const std::string& name) {
  // Paths are relative to the source tree, so each named sample must exist there for its test to
  // run.
  return testing::ReadSourceFile("tests/data/real/giro_fastchar/" + name);
}

TEST(GiroReply, ReadsARealTableByItsColumnLine) {
  const GiroReply reply = ParseGiroReply(Sample("getbest_FF051_20261006_IP-REDACTED.txt"));
  EXPECT_TRUE(reply.noData.empty());
  EXPECT_TRUE(reply.warnings.empty());
  EXPECT_TRUE(reply.leftOut.empty());
  // The sample has seven rows, and every one must parse, because none may land in leftOut.
  ASSERT_EQ(reply.soundings.size(), 7u);
  const GiroSounding& first = reply.soundings.front();
  EXPECT_EQ(first.time, (DateTime{{2026, 10, 6}, 12, 30, 0, 0}));
  EXPECT_EQ(first.confidence, 90);
  EXPECT_EQ(first.values[kGiroFoF2], "5.713");
  EXPECT_EQ(first.values[kGiroMD], "3.26");
  EXPECT_EQ(first.values[kGiroFoE], "");  // not asked for: no column
  // The second row keeps its 30 seconds, so times are read to the second, not rounded to the
  // minute.
  EXPECT_EQ(reply.soundings[1].time, (DateTime{{2026, 10, 6}, 12, 37, 30, 0}));
  EXPECT_EQ(reply.soundings.back().values[kGiroFoF2], "5.713");
}

TEST(GiroReply, MissingValuesWarningsAndTheOldServlet) {
  // "---" is a missing value; the columns come in the order of the column line.
  const GiroReply wallops = ParseGiroReply(Sample("getbest_WP937_20160101_rows_EXCERPT.txt"));
  ASSERT_EQ(wallops.soundings.size(), 2u);
  EXPECT_EQ(wallops.soundings[0].time, (DateTime{{2016, 1, 1}, 0, 0, 8, 0}));
  EXPECT_EQ(wallops.soundings[0].values[kGiroFoF2], "3.000");
  EXPECT_EQ(wallops.soundings[0].values[kGiroFoE], "");

  // A warning is read out, and the table after it still counts.
  const std::string warned = "# STATUS: WARNING (Unknown characteristic name: MUFD)\n" +
                             Sample("getbest_WP937_20160101_rows_EXCERPT.txt");
  const GiroReply read = ParseGiroReply(warned);
  // The status line is stored without its leading "#", and the soundings after it are still read.
  EXPECT_EQ(read.warnings,
            std::vector<std::string>{"STATUS: WARNING (Unknown characteristic name: MUFD)"});
  EXPECT_EQ(read.soundings.size(), 2u);

  // The old DIDBGetValues writes "#Time" without a blank: read the same way.
  const GiroReply old = ParseGiroReply(Sample("DIDBGetValues_JR055_20230123_foF2.txt"));
  ASSERT_EQ(old.soundings.size(), 7u);
  // Only foF2 is checked here, since this reply's columns differ from the getbest samples.
  EXPECT_FALSE(old.soundings[0].values[kGiroFoF2].empty());
}

TEST(GiroReply, NoDataIsAnAnswerOtherErrorsAndPagesAreRefused) {
  // A no-data status is returned in noData with an empty sounding list, not thrown; the refused
  // cases below must throw instead.
  const GiroReply none = ParseGiroReply(Sample("getbest_RL052_20261006_no-data_IP-REDACTED.txt"));
  EXPECT_EQ(none.noData, "STATUS: ERROR (No measurement data could be found for requested time)");
  EXPECT_TRUE(none.soundings.empty());

  // Each entry pairs a reply with a fragment that the thrown message must contain; "what" only
  // labels failures.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } refused[] = {
      {"another error", Sample("getbest_WP937_20240511_MUFD-only_status_EXCERPT.txt"),
       "No known requested characteristic names"},
      {"a web page", "<!DOCTYPE html>\n<html><body>Maintenance</body></html>\n", "HTML"},
      {"a header without the column line",
       Sample("getbest_WP937_20240501_head16_IP-MASKED_EXCERPT.txt"), "# Time CS"},
      {"nothing", "", "пустой"},
  };
  for (const auto& c : refused) {
    try {
      ParseGiroReply(c.text);
      // ADD_FAILURE, not FAIL, so the loop goes on to check the remaining cases.
      ADD_FAILURE() << c.what << " was read";
    } catch (const GiroFormatError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
          << c.what << ": " << error.what();
    }
  }
}

TEST(GiroReply, RowsThatDoNotReadAreLeftOutAndNamed) {
  // Row 2 has a broken time, and row 3 has three fields where the column line names four; both go
  // to leftOut. The 999 row is kept as is, so the parser does not limit confidence to a range.
  const std::string text =
      "# Time                    CS   foF2 QD\n"
      "2026-10-06T12:30:00.000Z  90  5.713 //\n"
      "2026-10-06T12:3 garbled\n"
      "2026-10-06T13:00:00.000Z  95  5.613\n"
      "2026-10-06T14:00:00.000Z 999  5.500 //\n";
  const GiroReply reply = ParseGiroReply(text);
  ASSERT_EQ(reply.soundings.size(), 2u);
  EXPECT_EQ(reply.soundings[1].confidence, 999);
  EXPECT_EQ(reply.leftOut.size(), 2u);
}

DateTime At(int hour, int minute, int second = 0, int day = 7) {
  // Year and month are fixed and the day defaults to 7, so the midnight case can put a sounding on
  // the 6th.
  return DateTime{{2019, 10, day}, hour, minute, second, 0};
}

// The one hour rule: the sounding nearest to HH:00 within 15 minutes either side; a tie goes to
// the earlier.
TEST(HourChoice, TheNearestSoundingWithinAQuarterOfAnHour) {
  // Each case lists soundings in file order and the (hour, index) pairs expected, in ascending
  // hour order.
  const struct {
    const char* what;
    std::vector<DateTime> soundings;
    std::vector<std::pair<DateTime, std::size_t>> hours;
  } cases[] = {
      {"on the hour", {At(10, 0)}, {{At(10, 0), 0}}},
      {"seconds off the hour", {At(10, 7, 38), At(9, 57, 30)}, {{At(10, 0), 1}}},
      {"a tie goes to the earlier", {At(10, 5), At(9, 55)}, {{At(10, 0), 1}}},
      {"fifteen minutes is within", {At(10, 15), At(10, 45)}, {{At(10, 0), 0}, {At(11, 0), 1}}},
      {"a second more is not", {At(10, 15, 1), At(10, 44, 59)}, {}},
      {"half past stands for no hour", {At(10, 30)}, {}},
      {"across midnight", {At(23, 50, 0, 6)}, {{At(0, 0), 0}}},
      {"every five minutes", {At(9, 53), At(9, 58), At(10, 3), At(10, 8)}, {{At(10, 0), 1}}},
      {"the first of two at one moment", {At(12, 0), At(12, 0)}, {{At(12, 0), 0}}},
  };
  // Every case runs ChooseHours with no filter, so every sounding may be chosen.
  for (const auto& c : cases) {
    std::vector<std::pair<DateTime, std::size_t>> hours;
    for (const ChosenHour& chosen : ChooseHours(c.soundings)) {
      hours.emplace_back(chosen.hour, chosen.index);
    }
    EXPECT_EQ(hours, c.hours) << c.what;
  }
  // A sounding that does not count leaves its hour to the next nearest.
  const auto counted = ChooseHours({At(10, 1), At(10, 9)}, [](std::size_t i) { return i == 1; });
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].index, 1u);
}

}  // namespace
}  // namespace talver
