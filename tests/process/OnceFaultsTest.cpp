// talver --once against servers and a database that misbehave: every file ends with an honest
// outcome, and what was not taken is asked for again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "sources/swpc/WorldLists.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

// Pads to two digits: Two(7) gives "07" and Two(12) gives "12", the form used in the Parus hour
// and foF2 fields and in the SAO values below.
std::string Two(int number) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", number);
  return buffer;
}

// Moscow's hours 0 … 12 of 7 October 2019, Prague's day file of the same day, the SWPC
// products and a settings file whose stations are up to date but for Moscow's last three hours
// and Prague's day: one cycle at 12:20 UT asks for little.
struct Scene {
  // Builds everything except the servers, so a case can still change files under www or ftp before
  // calling Start, and Start must come before Run, Url or anything that touches http.
  Scene() {
    std::filesystem::create_directories(data);
    CreateDatabase(data / "dbPrognoz.sqlite");
    for (int hour = 0; hour <= 12; ++hour) {
      PublishMoscow(hour);
    }
    {
      // The day's rows, made when its 00 UT file was taken.
      Database db(data / "dbPrognoz.sqlite");
      db.InsertFile(StationByKey(kMoscowKey), {2019, 10, 7});
    }
    std::string sao;
    for (int hour = 0; hour <= 12; ++hour) {
      testing::SaoRecord record;
      record.hour = hour;
      // Hour 11 gets "5." + "11" + "0" = "5.110", which the SAO case reads back as PragaFoF2day
      // 5.11.
      record.fields[testing::kFieldFoF2] = "5." + Two(hour) + "0";
      sao += testing::SaoRecordText(record);
    }
    sandbox.Write("www/OneDaySecure/PQ052_2019280.SAO", sao);
    // The DSD case expects F107W to stay empty, so this one line is the only source of that
    // table's rows.
    sandbox.Write("ftp/pub/latest/DSD.txt", testing::DsdText({{"2019 10 07", 68, 11}}));
    sandbox.Write("ftp/pub/latest/AK.txt",
                  testing::AkText(4, {"1", "2", "2", "3", "-1", "-1", "-1", "-1"}));
    // Every world-list station gets one value, 6.1 at 1100, so a refused list shows as zero rows
    // while its neighbours still read 6.1.
    for (const Station* station : WorldListOrder()) {
      sandbox.Write("ftp/pub/lists/iono_day/" + WorldListFile(*station),
                    testing::IonoListText(station->key, {{"2019 10 07", "1100", "6.1"}}));
    }
    // One correction yesterday and three today make the four STORM rows that the DSD case expects.
    sandbox.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
    sandbox.Write("www/text/storm-corrections-today.txt",
                  testing::StormText({{0, "6"}, {11, "9"}, {12, "8"}}));
  }

  // Hour 12 gives foF2 "04.12", which the checks read back as 4.12; calling this again rewrites
  // the same file.
  void PublishMoscow(int hour) {
    testing::ParusFields fields;
    fields.hour = Two(hour);
    fields.foF2 = "04." + Two(hour);
    sandbox.Write("www/Moscow/data/19280" + HourToLetter(hour) + "00.txt",
                  testing::ParusFileText(fields));
  }

  // Servers up and the settings pointing at them; `ftp` false leaves the FTP step out.
  void Start(bool ftp = true) {
    http = std::make_unique<testing::HttpServer>(sandbox / "www");
    // Cases that change the FTP server's behaviour write ftp-behaviour.json before calling Start.
    if (ftp) {
      this->ftp = std::make_unique<testing::FtpServer>(sandbox / "ftp", true,
                                                       sandbox / "ftp-behaviour.json");
    }
    // The parameter `ftp` shadows the member, so the server is reached through this->; without
    // FTP, port 1 is written in its place.
    testing::WriteLocalSettings(data, http->Port(), ftp ? this->ftp->Port() : 1);
    // FileName at hour 9 (J) leaves K, L and M, hours 10 to 12, for Moscow to fetch; Novosibirsk
    // and Rome already stand at M.
    settings.Write("FILE", {{"FileName", "19280J00.txt"},
                            {"FileNameNovosibirsk", "19280M00.txt"},
                            {"FileNameRim", "19280M00.txt"},
                            {"FileNamePraga", "PQ052_2019280.SAO"}});
  }

  // A failed ASSERT here ends only this helper, not the case that called it.
  void Run(const std::string& time = "2019-10-07 12:20:00") {
    const auto run = testing::RunOnce(data, time);
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  // Re-reads Log.txt on each call, so it reflects whatever the latest Run wrote.
  std::vector<std::string> Journal() const {
    std::vector<std::string> texts;
    for (const auto& record : ParseJournalFile(ReadFileText(data / "Log.txt"))) {
      texts.push_back(record.text);
    }
    return texts;
  }
  // Matches a whole record text exactly, including its leading space.
  bool Journaled(const std::string& text) const {
    const auto texts = Journal();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  std::string Url(const std::string& path) const { return http->Url(path); }
  // Opens its own connection and closes it on return, so no handle stays open across the next Run;
  // hour 10 is looked up as the column "10".
  std::optional<double> Value(const std::string& table, int hour) {
    Database db(data / "dbPrognoz.sqlite");
    return testing::DayValue(db, table, {2019, 10, 7}, std::to_string(hour));
  }
  int Rows(const std::string& table) {
    Database db(data / "dbPrognoz.sqlite");
    return testing::RowCount(db, table);
  }

  // Members are built in declaration order, so sandbox must come before data, and data before
  // settings.
  testing::Sandbox sandbox;
  std::filesystem::path data = sandbox / "data";
  Settings settings{data / "talver.INI"};
  std::unique_ptr<testing::HttpServer> http;
  std::unique_ptr<testing::FtpServer> ftp;
};

// Each case gets a fresh Scene, so nothing one case does can leak into the next.
TEST(OnceFaults, EveryFileEndsWithAnHonestOutcome) {
  const struct {
    const char* name;
    std::function<void(Scene&)> play;
  } cases[] = {
      {"the write lock held past the busy timeout, then released",
       [](Scene& s) {
         s.Start(false);
         // A short busy timeout makes the program give up on the held lock within the cycle.
         s.settings.Write("BDIONO", "BusyTimeout", "1");
         {
           // Another program holds the write lock through the whole cycle.
           testing::ServerProcess lock("hold_lock.py",
                                       {"--database", (s.data / "dbPrognoz.sqlite").string()});
           // The run happens while `lock` is alive; leaving the block destroys it before the
           // second Run.
           s.Run();
         }
         const std::string moscow = s.Url("/Moscow/data/");
         EXPECT_TRUE(s.Journaled(" Файл " + moscow +
                                 "19280K00.txt не принят. Причина: database is locked"));
         // After K failed, L was not journaled as taken, so FileName stays at J.
         EXPECT_FALSE(s.Journaled(" Файл " + moscow + "19280L00.txt принят."));
         EXPECT_EQ(s.settings.Read("FILE", "FileName"), "19280J00.txt");
         EXPECT_EQ(s.Value("MoscowFoF2dayMCMI", 10), std::nullopt);
         s.Run();  // the lock is gone: the same files come again
         EXPECT_TRUE(s.Journaled(" Файл " + moscow + "19280K00.txt принят."));
         // With the lock gone, K, L and M are taken and FileName advances to M; K's "04.10" reads
         // back as 4.1.
         EXPECT_EQ(s.settings.Read("FILE", "FileName"), "19280M00.txt");
         EXPECT_EQ(s.Value("MoscowFoF2dayMCMI", 10), 4.1);
         EXPECT_EQ(s.Value("MoscowFoF2dayMCMI", 12), 4.12);
       }},
      {"an HTML page for the newest hour, status 200",
       [](Scene& s) {
         s.sandbox.Write("www/Moscow/data/19280M00.txt",
                         "<html><body>Not yet available</body></html>\n");
         s.Start(false);
         s.Run();
         const std::string moscow = s.Url("/Moscow/data/");
         // L is taken, but the HTML reply for M is refused by its first line despite status 200,
         // so FileName stops at L and the 12:40 run asks for M again.
         EXPECT_TRUE(s.Journaled(" Файл " + moscow + "19280L00.txt принят."));
         EXPECT_TRUE(s.Journaled(" Файл " + moscow +
                                 "19280M00.txt не принят. Причина: в первой строке нет "
                                 "\"DATE:\" и \"(UT):\""));
         EXPECT_EQ(s.settings.Read("FILE", "FileName"), "19280L00.txt");
         s.PublishMoscow(12);  // the real file, minutes later
         s.Run("2019-10-07 12:40:00");
         EXPECT_TRUE(s.Journaled(" Файл " + moscow + "19280M00.txt принят."));
         EXPECT_EQ(s.Value("MoscowFoF2dayMCMI", 12), 4.12);
       }},
      {"a SAO day file whose last record is cut short",
       [](Scene& s) {
         std::string sao = ReadFileText(s.sandbox / "www/OneDaySecure/PQ052_2019280.SAO");
         const std::size_t last = sao.find("FF201928010071200");
         // Keeps everything up to and including the CRLF that ends the stamp line (hence +2), so
         // the last record stops right after its stamp.
         sao = sao.substr(0, sao.find("\r\n", last) + 2);  // the time stamp, nothing after it
         s.sandbox.Write("www/OneDaySecure/PQ052_2019280.SAO", sao);
         s.Start(false);
         s.Run();
         EXPECT_TRUE(s.Journaled(" Файл " + s.Url("/OneDaySecure/") +
                                 "PQ052_2019280.SAO принят. Пропущены записи: "
                                 "FF201928010071200 (оборвана)"));
         // Hour 11 still lands, while the cut-short record for hour 12 leaves no value.
         EXPECT_EQ(s.Value("PragaFoF2day", 11), 5.11);
         EXPECT_EQ(s.Value("PragaFoF2day", 12), std::nullopt);
       }},
      {"SIZE too small for one list and too large for the next",
       [](Scene& s) {
         // Warsaw's reported size is too small and Athens' too large; only Athens is refused, and
         // Boulder's list is still taken.
         s.sandbox.Write(
             "ftp-behaviour.json",
             R"({"Warsaw_iono.txt": {"size": 10}, "Athens_iono.txt": {"size": 99999}})");
         s.Start();
         s.Run();
         EXPECT_TRUE(s.Journaled(" Файл Warsaw_iono.txt принят."));
         EXPECT_EQ(s.Value("WarsawFoF2", 1100), 6.1);
         EXPECT_TRUE(s.Journaled(" Файл Athens_iono.txt не принят."));
         EXPECT_EQ(s.Rows("AthensFoF2"), 0);
         EXPECT_EQ(s.Value("BoulderFoF2", 1100), 6.1);
       }},
      {"a 550 on the 11th list",
       [](Scene& s) {
         // The refused list stores nothing, yet the lists after it, such as San_Vito and Niue, are
         // still taken.
         s.sandbox.Write("ftp-behaviour.json", R"({"Jeju_iono.txt": {"refuse": true}})");
         s.Start();
         s.Run();
         EXPECT_TRUE(s.Journaled(" Файл Jeju_iono.txt не принят."));
         EXPECT_EQ(s.Rows("JejuFoF2"), 0);
         EXPECT_EQ(s.Value("San_VitoFoF2", 1100), 6.1);
         EXPECT_EQ(s.Value("NiueFoF2", 1100), 6.1);
       }},
      {"DSD.txt failing",
       [](Scene& s) {
         // Only the F107W rows are lost; AK still gets its one row, and the iono lists are still
         // taken.
         s.sandbox.Write("ftp-behaviour.json", R"({"DSD.txt": {"refuse": true}})");
         s.Start();
         s.Run();
         EXPECT_TRUE(s.Journaled(" Файл DSD.txt не принят."));
         EXPECT_EQ(s.Rows("F107W"), 0);
         EXPECT_EQ(s.Rows("AK"), 1);
         EXPECT_EQ(s.Value("NiueFoF2", 1100), 6.1);
         EXPECT_EQ(s.Rows("STORM"), 4);  // the storm corrections came all the same
       }},
      {"a December walk from a late-December name of the year before",
       [](Scene& s) {
         s.Start(false);
         // Last names from December 2019, and from day 355 of 2020, a year later.
         s.settings.Write("FILE", {{"FileName", "19360K00.txt"},
                                   {"FileNameNovosibirsk", "20355K00.txt"},
                                   {"FileNameRim", "20355K00.txt"},
                                   {"FileNamePraga", "PQ052_2019360.SAO"}});
         s.Run("2020-12-20 10:20:00");
         std::vector<std::string> moscow;
         std::vector<std::string> prague;
         for (const auto& path : s.http->RequestedPaths()) {
           if (path.rfind("/Moscow/data/", 0) == 0) {
             // 13 and 14 are the lengths of "/Moscow/data/" and "/OneDaySecure/", so only the file
             // names remain.
             moscow.push_back(path.substr(13));
           } else if (path.rfind("/OneDaySecure/", 0) == 0) {
             prague.push_back(path.substr(14));
           }
         }
         // All names share one length and form, so sorting puts them in time order and front and
         // back give the earliest and latest asked for.
         std::sort(moscow.begin(), moscow.end());
         // Ten days back from the hour after K, not since December 2019.
         ASSERT_EQ(moscow.size(), 13u + 9u * 24u + 11u);
         // Day 345 from hour 11 gives 13 files, days 346 to 354 give 9 × 24, and day 355 up to
         // hour 10 gives 11: 240 in all.
         EXPECT_EQ(moscow.front(), "20345L00.txt");
         EXPECT_EQ(moscow.back(), "20355K00.txt");
         EXPECT_EQ(prague.size(), 11u);
       }},
  };
  for (const auto& c : cases) {
    // Labels any failure inside the case with its name.
    SCOPED_TRACE(c.name);
    Scene scene;
    c.play(scene);
  }
}

}  // namespace
}  // namespace talver
