// A station that changed how it names its files, followed by a template in talver.INI: the
// Rome station's files named by code, four-digit year, day of the year and time.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/Files.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

std::vector<std::string> JournalTexts(const std::filesystem::path& data) {
  std::vector<std::string> texts;
  for (const auto& record : ParseJournalFile(ReadFileText(data / "Log.txt"))) {
    texts.push_back(record.text);
  }
  return texts;
}

TEST(Names, RomeCatchesUpWithATemplateAndABadOneSkipsItKeepingItsPlace) {
  testing::Sandbox sandbox;
  for (const int hour : {8, 9, 10}) {
    testing::ParusFields fields;
    fields.station = "Rome (lat: +41.8, lon: 012.5)";
    fields.hour = (hour < 10 ? "0" : "") + std::to_string(hour);
    fields.foF2 = "06." + std::to_string(hour);
    sandbox.Write("www/Roma/data/RM041_2019280" + fields.hour + "0000.txt",
                  testing::ParusFileText(fields));
  }
  testing::HttpServer server(sandbox / "www");
  const auto data = sandbox / "data";
  std::filesystem::create_directories(data);
  CreateDatabase(data / "dbPrognoz.sqlite");
  {
    // The day's rows came with its 00 UT file, long before.
    Database db(data / "dbPrognoz.sqlite");
    db.InsertFile(StationByKey(kRomeKey), {2019, 10, 7});
  }
  testing::WriteLocalSettings(data, server.Port());
  const Settings settings(data / "talver.INI");
  settings.Write("NAMES", "Rim", "RM041_{yyyy}{ddd}{HH}0000.txt");
  settings.Write("FILE", "FileNameRim", "RM041_2019280070000.txt");
  // The others have nothing to fetch.
  settings.Write("FILE", "FileName", "19280K00.txt");
  settings.Write("FILE", "FileNameNovosibirsk", "19280K00.txt");

  ASSERT_EQ(testing::RunOnce(data, "2019-10-07 10:20:00").exitCode, 0);
  {
    Database db(data / "dbPrognoz.sqlite");
    EXPECT_EQ(testing::DayValue(db, "ItaliyafoF2", {2019, 10, 7}, "8"), 6.8);
    EXPECT_EQ(testing::DayValue(db, "ItaliyafoF2", {2019, 10, 7}, "10"), 6.1);
  }
  EXPECT_EQ(settings.Read("FILE", "FileNameRim"), "RM041_2019280100000.txt");
  const auto journal = JournalTexts(data);
  const std::string base = " Файл " + server.Url("/Roma/data/");
  for (const char* file :
       {"RM041_2019280080000.txt", "RM041_2019280090000.txt", "RM041_2019280100000.txt"}) {
    EXPECT_EQ(std::count(journal.begin(), journal.end(), base + file + " принят."), 1) << file;
  }

  // A template the server cannot use: one journal line, and Rome keeps its place.
  const std::size_t asked = server.RequestedPaths().size();
  settings.Write("NAMES", "Rim", "RM041_{yyyy}{ddd}{mm}.txt");
  ASSERT_EQ(testing::RunOnce(data, "2019-10-07 11:20:00").exitCode, 0);
  const auto after = JournalTexts(data);
  EXPECT_EQ(std::count(after.begin(), after.end(),
                       " Шаблон имён файлов [NAMES] Rim=RM041_{yyyy}{ddd}{mm}.txt не принят: "
                       "неизвестная подстановка {mm}. Станция пропущена."),
            1);
  EXPECT_EQ(settings.Read("FILE", "FileNameRim"), "RM041_2019280100000.txt");
  const auto paths = server.RequestedPaths();
  EXPECT_EQ(std::count_if(paths.begin() + static_cast<long>(asked), paths.end(),
                          [](const std::string& path) { return path.rfind("/Roma/", 0) == 0; }),
            0);
  EXPECT_GT(paths.size(), asked);  // the others went on
}

}  // namespace
}  // namespace talver
