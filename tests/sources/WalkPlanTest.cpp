// The walks of every kind in one table: the stored position and the settings, the clock, and the
// files the walk asks for, in order. The rows sit on both sides of each bound: the restart
// window, the late-December rule, the 20-day bound, and the template rules.
#include <gtest/gtest.h>

#include "common/Files.h"
#include "services/Config.h"
#include "sources/Kind.h"
#include "sources/parus/ParusKind.h"
#include "sources/sao/SaoKind.h"
#include "tests/support/Sandbox.h"
#include "tests/support/Stations.h"

namespace talver {
namespace {

// A clock reading on the given day and hour; the minute defaults to 20 and the seconds are 0.
DateTime At(int year, int month, int day, int hour, int minute = 20) {
  return DateTime{{year, month, day}, hour, minute, 0, 0};
}

CalendarDate Day(int year, int dayOfYear) {
  return CalendarDate::FromDayOfYear(year, dayOfYear);
}

// The hourly files of a station from one hour to another, both included.
std::vector<std::string> Hours(const Station& station, CalendarDate from, int firstHour,
                               CalendarDate to, int lastHour) {
  std::vector<std::string> names;
  for (CalendarDate day = from; day <= to; day = day.AddDays(1)) {
    // On the first day the hours start at firstHour and on the last day they stop at lastHour; the
    // days between give hours 0 to 23.
    for (int hour = day == from ? firstHour : 0; hour <= (day == to ? lastHour : 23); ++hour) {
      names.push_back(ParusFileName(station, day, hour));
    }
  }
  return names;
}

// Daily SAO names of the Prague station, both ends included.
std::vector<std::string> Days(CalendarDate from, CalendarDate to) {
  std::vector<std::string> names;
  for (CalendarDate day = from; day <= to; day = day.AddDays(1)) {
    names.push_back(SaoFileName(testing::Prague(), day));
  }
  return names;
}

// What Plan gives back: the names in the order the walk asks for them, and the walk's refusal
// text.
struct Planned {
  std::vector<std::string> names;  // the file names, or for the products their URLs
  std::string refused;
};

// Each call writes its own INI into a fresh sandbox, so the cases share no settings. The source is
// looked up by key in CycleSources, and its kind, set up by For, plans the walk.
Planned Plan(std::string_view key, const std::string& settings, const DateTime& now) {
  testing::Sandbox sandbox;
  const Settings file(sandbox.Write("talver.INI", settings));
  const Config config = ReadConfig(file);
  for (const CycleSource& source : CycleSources()) {
    if (source.key == key) {
      const Walk walk = KindOf(source.kind).For(config).Plan(source, PlanContext{config, now});
      Planned planned{{}, walk.refused};
      for (const WalkFile& wanted : walk.files) {
        // Station sources are compared by file name, while world-list sources and the products are
        // compared by URL.
        planned.names.push_back(source.station && source.kind != SourceKind::WorldList
                                    ? wanted.request.fileName
                                    : wanted.request.url);
      }
      return planned;
    }
  }
  // An unknown key fails the test and yields an empty plan.
  ADD_FAILURE() << "no source " << key;
  return {};
}

using Names = std::vector<std::string>;

TEST(WalkPlan, EveryKindFromItsPositionAndTheClock) {
  const Station& moscow = testing::Moscow();
  const std::string novosibirsk = "[FILE]\nFileNameNovosibirsk=";
  const std::string stored = "[FILE]\nFileName=";
  const std::string prague = "[FILE]\nFileNamePraga=";
  const std::string romeTemplate =
      "[NAMES]\nRim=RM041_{yyyy}{ddd}{HH}0000.txt\n[FILE]\nFileNameRim=";
  // Parus worked through: at hour 1 of day 280, a stored 19270K00 (day 270, hour K = 10) is ten
  // days back, so the walk goes on from hour 11 of day 270. A stored 19269K00 is eleven days back,
  // so the walk restarts ten days back at day 270, still from the stored hour plus one. A day
  // still to come, or a name of no rule, restarts ten days back at the current hour.
  const struct {
    const char* what;
    std::string_view key;
    std::string settings;
    DateTime now;
    // For the products the entries are URLs. An FTP address gains the port from [FTP] (21 by
    // default), its host in lower case and a path starting with %2F, the encoded leading slash.
    // The GIRO query runs from 00:00 ten days back up to the clock's minute.
    Names names;
  } cases[] = {
      // Parus: from the hour after the stored file up to the current hour.
      {"the current hour is stored", "Moscow", stored + "19280F00.txt", At(2019, 10, 7, 5, 40), {}},
      {"the same day",
       "Moscow",
       stored + "19280C00.txt",
       At(2019, 10, 7, 5),
       {"19280D00.txt", "19280E00.txt", "19280F00.txt"}},
      {"over midnight", "Moscow", stored + "19278X00.txt", At(2019, 10, 7, 0),
       Hours(moscow, Day(2019, 279), 0, Day(2019, 280), 0)},
      {"nothing stored", "Moscow", "", At(2020, 1, 5, 2),
       Hours(moscow, {2019, 12, 26}, 0, {2020, 1, 5}, 2)},
      {"the last hour of today", "Moscow", stored + "19280X00.txt", At(2019, 10, 7, 23), {}},
      {"Novosibirsk's short names",
       "Novosibirsk",
       novosibirsk + "195A00.txt",
       At(2019, 1, 5, 3),
       {"195B00.txt", "195C00.txt", "195D00.txt"}},
      // The restart window: ten days back carries on, eleven restart (at the stored hour + 1).
      {"ten days back", "Moscow", stored + "19270K00.txt", At(2019, 10, 7, 1),
       Hours(moscow, Day(2019, 270), 11, Day(2019, 280), 1)},
      {"eleven days back", "Moscow", stored + "19269K00.txt", At(2019, 10, 7, 1),
       Hours(moscow, Day(2019, 270), 11, Day(2019, 280), 1)},
      {"a day still to come", "Moscow", stored + "19290A00.txt", At(2019, 10, 7, 1),
       Hours(moscow, Day(2019, 270), 1, Day(2019, 280), 1)},
      {"a name of no rule", "Moscow", stored + "garbage", At(2020, 1, 10, 1),
       Hours(moscow, {2019, 12, 31}, 1, {2020, 1, 10}, 1)},
      // Late December carries on into January from day 357 on.
      {"day 356 of last year", "Moscow", stored + "19356K00.txt", At(2020, 1, 3, 1),
       Hours(moscow, {2019, 12, 24}, 11, {2020, 1, 3}, 1)},
      {"day 357 of last year", "Moscow", stored + "19357K00.txt", At(2020, 1, 3, 1),
       Hours(moscow, Day(2019, 357), 11, {2020, 1, 3}, 1)},
      {"day 360 of last year", "Moscow", stored + "19360K00.txt", At(2020, 1, 3, 1),
       Hours(moscow, Day(2019, 360), 11, {2020, 1, 3}, 1)},
      // A walk that carries on reaches 20 days back, never 21.
      {"twenty days back", "Moscow", stored + "19357K00.txt", At(2020, 1, 12, 1),
       Hours(moscow, Day(2019, 357), 11, {2020, 1, 12}, 1)},
      {"twenty-one days back", "Moscow", stored + "19357K00.txt", At(2020, 1, 13, 1),
       Hours(moscow, {2020, 1, 3}, 11, {2020, 1, 13}, 1)},
      // A template names the files and reads the stored name back.
      {"a template across the year end",
       "Rome",
       romeTemplate + "RM041_2019365220000.txt",
       At(2020, 1, 1, 2),
       {"RM041_2019365230000.txt", "RM041_2020001000000.txt", "RM041_2020001010000.txt",
        "RM041_2020001020000.txt"}},
      {"a template's current hour",
       "Rome",
       romeTemplate + "RM041_2020001020000.txt",
       At(2020, 1, 1, 2),
       {}},
      // SAO: every day from the stored one up to today; a stored today comes again alone.
      {"today stored", "Prague", prague + "PQ052_2019280.SAO", At(2019, 10, 7, 10),
       Days(Day(2019, 280), Day(2019, 280))},
      {"ten days back", "Prague", prague + "PQ052_2019270.SAO", At(2019, 10, 7, 10),
       Days(Day(2019, 270), Day(2019, 280))},
      {"eleven days back", "Prague", prague + "PQ052_2019269.SAO", At(2019, 10, 7, 10),
       Days(Day(2019, 270), Day(2019, 280))},
      {"over the year end", "Prague", prague + "PQ052_2018362.SAO", At(2019, 1, 3, 10),
       Days(Day(2018, 362), Day(2019, 3))},
      {"nothing stored", "Prague", "", At(2019, 1, 3, 10), Days(Day(2018, 358), Day(2019, 3))},
      {"nothing stored, day 10", "Prague", "", At(2019, 1, 10, 10),
       Days(Day(2018, 365), Day(2019, 10))},
      {"day 356 of last year", "Prague", prague + "PQ052_2018356.SAO", At(2019, 1, 3, 10),
       Days(Day(2018, 358), Day(2019, 3))},
      {"day 357 of last year", "Prague", prague + "PQ052_2018357.SAO", At(2019, 1, 3, 10),
       Days(Day(2018, 357), Day(2019, 3))},
      {"twenty days back", "Prague", prague + "PQ052_2018357.SAO", At(2019, 1, 12, 10),
       Days(Day(2018, 357), Day(2019, 12))},
      {"twenty-one days back", "Prague", prague + "PQ052_2018357.SAO", At(2019, 1, 13, 10),
       Days(Day(2019, 3), Day(2019, 13))},
      {"a year before last", "Prague", prague + "PQ052_2017362.SAO", At(2019, 1, 3, 10),
       Days(Day(2018, 358), Day(2019, 3))},
      {"an early day of last year", "Prague", prague + "PQ052_2018003.SAO", At(2019, 1, 3, 10),
       Days(Day(2018, 358), Day(2019, 3))},
      {"a day still to come", "Prague", prague + "PQ052_2019290.SAO", At(2019, 10, 7, 10),
       Days(Day(2019, 270), Day(2019, 280))},
      {"rubbish", "Prague", prague + "rubbish", At(2019, 10, 7, 10),
       Days(Day(2019, 270), Day(2019, 280))},
      {"a template",
       "Prague",
       "[NAMES]\nPraga=DS_{yyyy}_{ddd}.sao\n" + prague + "DS_2019_364.sao",
       At(2020, 1, 1, 10),
       {"DS_2019_364.sao", "DS_2019_365.sao", "DS_2020_001.sao"}},
      // The products: one file each, from where the settings say.
      {"DSD as SWPC publishes it today", "DSD", "", At(2019, 10, 7, 10),
       {"https://services.swpc.noaa.gov/text/daily-solar-indices.txt"}},
      {"AK as SWPC publishes it today", "AK", "", At(2019, 10, 7, 10),
       {"https://services.swpc.noaa.gov/text/daily-geomagnetic-indices.txt"}},
      {"DSD from SWPC's FTP server", "DSD",
       "[URL]\nDSD=ftp://ftp.swpc.noaa.gov/pub/latest/DSD.txt", At(2019, 10, 7, 10),
       {"ftp://ftp.swpc.noaa.gov:21/%2Fpub/latest/DSD.txt"}},
      {"AK elsewhere on the FTP server",
       "AK",
       "[FTP]\nHost=ftp.example\nPort=2121\n[URL]\nAK=ftp://FTP.example:2121/pub/new/AK.txt",
       At(2019, 10, 7, 10),
       {"ftp://ftp.example:2121/%2Fpub/new/AK.txt"}},
      {"a list over FTP", "Warsaw", "[URL]\nLists=ftp://ftp.swpc.noaa.gov/pub/lists/iono_day",
       At(2019, 10, 7, 10), {"ftp://ftp.swpc.noaa.gov:21/%2Fpub/lists/iono_day/Warsaw_iono.txt"}},
      // A world station from the GIRO database: nothing stored, so from 00 UT ten days back.
      {"a world station from GIRO", "Warsaw", "", At(2019, 10, 7, 10, 20),
       {"https://lgdc.uml.edu/fastchar/getbest?ursiCode=MZ152&charName=foF2%2CfoF1%2CfoE%2CfoEs"
        "%2CM%28D%29&DMUF=3000&fromDate=2019%2F09%2F27%2000%3A00%3A00&toDate=2019%2F10%2F07%20"
        "10%3A20%3A00"}},
      {"a list over HTTPS",
       "Niue",
       "[URL]\nLists=https://s.example/lists",
       At(2019, 10, 7, 10),
       {"https://s.example/lists/Niue_iono.txt"}},
      {"the storm corrections",
       "Storm",
       "[URL]\nSwpcText=https://s.example/text",
       At(2019, 10, 7, 10),
       {"https://s.example/text/storm-corrections-yesterday.txt",
        "https://s.example/text/storm-corrections-today.txt"}},
  };
  // Late December worked through for 2020: day 356 of 2019 is twelve days before day 3, so the
  // walk restarts at day 358, while day 357 carries on. From day 357 it still carries on at day
  // 12, twenty days later, and restarts at day 3 on day 13. SAO starts at the stored day itself,
  // and with nothing stored it starts ten days back, at day 358 of 2018 on day 3 of 2019.
  for (const auto& c : cases) {
    const Planned planned = Plan(c.key, c.settings, c.now);
    EXPECT_EQ(planned.names, c.names) << c.key << ": " << c.what;
    // Each row must also plan without any refusal text.
    EXPECT_EQ(planned.refused, "") << c.key << ": " << c.what;
  }
  // A stored name of the old rule under a template, or of no rule: ten days back.
  for (const char* name : {"19365X00.txt", "rubbish"}) {
    // A stored name the Rome template cannot read, of the letter rule or rubbish, restarts ten
    // days back: 240 hours of days 356 to 365 of 2019, plus hours 0 to 2 of day 1, gives 243 names
    // from hour 0 of day 356.
    const Planned restarted = Plan("Rome", romeTemplate + name, At(2020, 1, 1, 2));
    ASSERT_EQ(restarted.names.size(), 10u * 24 + 3) << name;
    EXPECT_EQ(restarted.names.front(), "RM041_2019356000000.txt") << name;
  }
}

TEST(WalkPlan, AProductOrATemplateThatCannotBeUsedIsRefusedNotFetched) {
  // The unknown {mm} placeholder makes the Rome kind plan no files and return a refusal naming the
  // section, key and template.
  const Planned rome = Plan("Rome", "[NAMES]\nRim={yy}{ddd}{mm}.txt", At(2019, 10, 7, 10));
  EXPECT_TRUE(rome.names.empty());
  EXPECT_EQ(rome.refused.rfind("Шаблон имён файлов [NAMES] Rim={yy}{ddd}{mm}.txt не принят: ", 0),
            0u)
      << rome.refused;

  testing::Sandbox sandbox;
  const Config config = ReadConfig(
      Settings(sandbox.Write("talver.INI",
                             "[FTP]\nHost=ftp.example\n[URL]\nAK=ftp://other.example/pub/AK.txt\n"
                             "Lists=gopher://s.example/lists/\nDSD= https://s.example/DSD.txt ")));
  // AK points at a host other than [FTP] Host and the list base is a gopher address, so each
  // yields its file already settled as Refused. DSD, trimmed of its spaces, stays unsettled to be
  // fetched.
  const struct {
    std::string_view key;
    const char* file;
    bool refused;
  } cases[] = {
      {"AK", "AK.txt", true}, {"Warsaw", "Warsaw_iono.txt", true}, {"DSD", "DSD.txt", false}};
  for (const auto& c : cases) {
    for (const CycleSource& source : CycleSources()) {
      if (source.key == c.key) {
        const Walk walk =
            KindOf(source.kind).Plan(source, PlanContext{config, At(2019, 10, 7, 10)});
        // A refused product still appears as one planned file, carrying its outcome in settled
        // instead of being left out.
        ASSERT_EQ(walk.files.size(), 1u);
        EXPECT_EQ(walk.files[0].request.fileName, c.file);
        EXPECT_EQ(walk.files[0].settled.has_value(), c.refused) << c.key;
        if (c.refused) {
          EXPECT_EQ(walk.files[0].settled->kind, OutcomeKind::Refused);
        }
      }
    }
  }
}

}  // namespace
}  // namespace talver
