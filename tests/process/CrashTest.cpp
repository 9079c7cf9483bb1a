// A catch-up killed at random moments, then run to its end, leaves what one uninterrupted run
// leaves; the settings file is a whole file whenever it is killed.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Database.h"
#include "services/Settings.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

// The clock every run is given; Publish stops the Parus hours at 12 on day 280, which is 7 October
// 2019, so no published file lies after this moment.
constexpr const char* kNow = "2019-10-07 12:20:00";

// Zero-pads to two digits, e.g. 7 gives "07"; the eight-byte buffer leaves snprintf room for any
// value passed here.
std::string Two(int number) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", number);
  return buffer;
}

// Writes the same Parus hours into all three station folders, one SAO file per day, and the two
// storm correction files, so both runs read identical sources.
void Publish(const testing::Sandbox& sandbox) {
  for (const char* folder : {"www/Moscow/data/", "www/parus/38502/", "www/Roma/data/"}) {
    for (int day = 279; day <= 280; ++day) {
      const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
      // Day 279 takes hours 0 to 23 and day 280 only 0 to 12, matching kNow.
      for (int hour = 0; hour <= (day == 280 ? 12 : 23); ++hour) {
        testing::ParusFields fields;
        fields.month = Two(date.month);
        fields.day = Two(date.day);
        fields.hour = Two(hour);
        // The value carries its day and hour, e.g. day 280 at hour 5 gives "05.05", so every
        // stored value differs and a wrong or duplicated hour shows up when the databases are
        // compared.
        fields.foF2 = Two(day - 275) + "." + Two(hour);
        sandbox.Write(folder + ("19" + std::to_string(day) + HourToLetter(hour) + "00.txt"),
                      testing::ParusFileText(fields));
      }
    }
  }
  // SAO days start one day earlier than the Parus ones, at 278, and each file holds all 24 hourly
  // records of its day.
  for (int day = 278; day <= 280; ++day) {
    const CalendarDate date = CalendarDate::FromDayOfYear(2019, day);
    std::string text;
    for (int hour = 0; hour < 24; ++hour) {
      testing::SaoRecord record;
      record.dayOfYear = day;
      record.month = date.month;
      record.day = date.day;
      record.hour = hour;
      // Hour 9 gives "6.090", again one distinct value per hour.
      record.fields[testing::kFieldFoF2] = "6." + Two(hour) + "0";
      text += testing::SaoRecordText(record);
    }
    sandbox.Write("www/OneDaySecure/PQ052_2019" + std::to_string(day) + ".SAO", text);
  }
  sandbox.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
  sandbox.Write("www/text/storm-corrections-today.txt", testing::StormText({{0, "6"}, {12, "8"}}));
}

// Builds an independent data folder: a new database, settings pointing at the local server, and
// the same starting FILE positions, so the reference and the killed folder begin identically.
std::filesystem::path DataFolder(const testing::Sandbox& sandbox, const std::string& name,
                                 int port) {
  const auto data = sandbox / name;
  std::filesystem::create_directories(data);
  CreateDatabase(data / "dbPrognoz.sqlite");
  testing::WriteLocalSettings(data, port);
  Settings(data / "talver.INI")
      .Write("FILE", {{"FileName", "19278X00.txt"},
                      {"FileNameNovosibirsk", "19278X00.txt"},
                      {"FileNameRim", "19278X00.txt"},
                      {"FileNamePraga", "PQ052_2019278.SAO"}});
  return data;
}

// The four FILE keys as "key=value" lines, the positions a catch-up advances, joined into one
// string for a single comparison.
std::string Positions(const std::filesystem::path& data) {
  const Settings settings(data / "talver.INI");
  std::string text;
  for (const char* key : {"FileName", "FileNameNovosibirsk", "FileNameRim", "FileNamePraga"}) {
    text += std::string(key) + "=" + settings.Read("FILE", key) + "\n";
  }
  return text;
}

TEST(Crash, KilledCatchUpsEndAsOneUninterruptedRun) {
  testing::Sandbox sandbox;
  Publish(sandbox);
  // Answers a little slow, so that the kills fall in the middle of the work.
  sandbox.Write("www/behaviour.json", R"({"*": {"delay_max_ms": 30}})");
  testing::HttpServer server(sandbox / "www");
  const auto reference = DataFolder(sandbox, "reference", server.Port());
  // The uninterrupted run is timed; its duration sets the range of kill moments below.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(testing::RunOnce(reference, kNow).exitCode, 0);
  const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();

  const auto data = DataFolder(sandbox, "killed", server.Port());
  // Kept to prove later that at least one killed run got far enough to rewrite the settings.
  const std::string settingsBefore = ReadFileText(data / "talver.INI");
  // A fresh seed each time; SCOPED_TRACE puts it in every failure message so a failing order of
  // kills can be rerun.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  // Each killed run gets through a part of what is left, so that the kills are spread over the
  // whole catch-up; a run needs some of that time to start at all (more under the sanitizers).
  std::uniform_int_distribution<long> moment(duration / 10, duration / 3);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (int kill = 0; kill < 12; ++kill) {
    testing::BackgroundTalver run({"--once", "--data-dir", data.string()}, sandbox / "out.log",
                                  kNow);
    std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
    // SIGKILL cannot be caught, so the process gets no chance to finish a write in progress; the
    // checks below see the file exactly as it was left.
    run.Stop(SIGKILL);
    // Whatever the moment, the settings file is whole: every key it held is still there.
    const Settings settings(data / "talver.INI");
    // An assertion, so a file that no longer parses ends the test before the value comparisons.
    ASSERT_NO_THROW(settings.Read("URL", "Moscow")) << kill;
    EXPECT_EQ(settings.Read("URL", "Moscow"), server.Url("/Moscow/data/")) << kill;
    EXPECT_EQ(settings.Read("INET", "Online"), "1") << kill;
    EXPECT_FALSE(settings.Read("FILE", "FileNamePraga").empty()) << kill;
  }
  // If every kill came before any progress, the test would only compare two uninterrupted runs.
  ASSERT_NE(ReadFileText(data / "talver.INI"), settingsBefore) << "no run got far enough";
  // This last run, left to finish, completes the catch-up the killed runs began.
  ASSERT_EQ(testing::RunOnce(data, kNow).exitCode, 0);

  EXPECT_EQ(Positions(data), Positions(reference));
  Database killed(data / "dbPrognoz.sqlite");
  Database whole(reference / "dbPrognoz.sqlite");
  // The whole databases must match, not only the positions.
  EXPECT_EQ(testing::DatabaseText(killed, true), testing::DatabaseText(whole, true));
}

}  // namespace
}  // namespace talver
