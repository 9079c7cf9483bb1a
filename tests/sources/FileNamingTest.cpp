/*
 * Tests FileNameTemplate, which fills placeholders for year, day of year and, in hourly templates,
 * hour to build a file name, and parses a name back into those parts. Construction refuses
 * templates that could not name files, with NamingError. The templates written for the stations
 * are compared byte for byte with ParusFileName and SaoFileName over a span that crosses a year
 * end.
 */
#include "sources/FileNaming.h"

#include <gtest/gtest.h>

#include "sources/parus/ParusKind.h"
#include "sources/sao/SaoKind.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

TEST(FileNameTemplate, EachPlaceholderBuildsAndReadsBack) {
  const CalendarDate day{2020, 2, 3};  // day 34
  // {L} writes the hour as a letter (hour 7 is H, 23 is X), {d} writes the day unpadded, {ddd}
  // pads it to three digits, and {HH} writes two digits.
  const struct {
    const char* text;
    int hour;
    const char* name;
  } cases[] = {
      {"{yy}{ddd}{L}00.txt", 7, "20034H00.txt"},
      {"{yy}{d}{L}00.txt", 7, "2034H00.txt"},
      {"RM041_{yyyy}{ddd}{HH}0000.txt", 22, "RM041_2020034220000.txt"},
      {"st-{d}.{HH}.{yyyy}", 0, "st-34.00.2020"},
      {"[{yyyy}]({ddd}){L}+", 23, "[2020](034)X+"},  // pattern characters are plain text
  };
  for (const auto& c : cases) {
    const FileNameTemplate naming(c.text, true);
    EXPECT_EQ(naming.Name(day, c.hour), c.name) << c.text;
    const auto read = naming.Read(c.name);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(read->year, 2020) << c.text;
    EXPECT_EQ(read->dayOfYear, 34) << c.text;
    EXPECT_EQ(read->hour, c.hour) << c.text;
  }
  const FileNameTemplate sao("DS_{yyyy}_{ddd}.sao", false);
  EXPECT_EQ(sao.Name(day), "DS_2020_034.sao");
  EXPECT_EQ(sao.Read("DS_2020_034.sao")->dayOfYear, 34);
}

TEST(FileNameTemplate, NamesOfAnotherShapeDoNotMatch) {
  // Reading rejects an extension in another case, an hour of 24, literal text that differs, day
  // 367, day 366 of the non-leap 2019, and an extra leading character.
  const FileNameTemplate naming("RM041_{yyyy}{ddd}{HH}0000.txt", true);
  for (const char* name : {"", "20034H00.txt", "RM041_2020034220000.TXT", "RM041_2020034241500.txt",
                           "RM041_2020034221500.txt", "RM041_2020367220000.txt",
                           "RM041_2019366220000.txt", "xRM041_2020034220000.txt"}) {
    EXPECT_FALSE(naming.Read(name)) << name;
  }
  EXPECT_TRUE(naming.Read("RM041_2020366220000.txt"));  // 2020 is a leap year
}

TEST(FileNameTemplate, TemplatesThatCannotNameFilesAreRefused) {
  // Refused: unknown placeholders such as {mm} or {YY}, an hourly template with no hour, one
  // lacking a year or a day, unbalanced braces, and an hour in a daily template.
  const struct {
    const char* text;
    bool hourly;
  } cases[] = {{"{yy}{ddd}{mm}.txt", true},    {"{yy}{ddd}.txt", true}, {"{ddd}{L}.txt", true},
               {"{yyyy}{L}.txt", true},        {"{yy}{ddd}{L", true},   {"{yy}}{ddd}{L}", true},
               {"{yyyy}{ddd}{HH}.SAO", false}, {"{YY}{ddd}{L}", true}};
  for (const auto& c : cases) {
    EXPECT_THROW(FileNameTemplate(c.text, c.hourly), NamingError) << c.text;
  }
}

// The stations' own rules written as templates give their names byte for byte, across a year
// end and through the days of one and two digits.
TEST(FileNameTemplate, TheStationsOwnRulesAsTemplates) {
  const struct {
    const Station& station;
    const char* text;
  } rules[] = {{testing::Moscow(), "{yy}{ddd}{L}00.txt"},
               {testing::Rome(), "{yy}{ddd}{L}00.txt"},
               {testing::Novosibirsk(), "{yy}{d}{L}00.txt"},
               {testing::Prague(), "PQ052_{yyyy}{ddd}.SAO"}};
  for (const auto& rule : rules) {
    const bool hourly = rule.station.kind == SourceKind::Parus;
    const FileNameTemplate naming(rule.text, hourly);
    for (CalendarDate day{2019, 12, 29}; day <= CalendarDate{2020, 4, 12}; day = day.AddDays(1)) {
      for (const int hour : {0, 9, 23}) {
        const std::string own =
            hourly ? ParusFileName(rule.station, day, hour) : SaoFileName(rule.station, day);
        // Daily templates get hour 0, and the parsed year and day must give back the same
        // CalendarDate.
        ASSERT_EQ(naming.Name(day, hourly ? hour : 0), own) << rule.text;
        const auto read = naming.Read(own);
        ASSERT_TRUE(read) << own;
        EXPECT_EQ(CalendarDate::FromDayOfYear(read->year, read->dayOfYear), day) << own;
      }
    }
  }
}

}  // namespace
}  // namespace talver
