/*
 * Runs the SWPC space-weather walks of a cycle against local FTP and HTTPS servers serving files
 * from the sandbox, then checks the database tables, journal, status bar, labels and protocol
 * trace. The fixture writes a DSD file, an AK file, one list per world station and two
 * storm-correction files. Endpoints points the settings at the servers. Step begins a cycle and
 * runs every source except Parus and Digisonde. RunSources plans the cycle from the settings file,
 * so each test must write its endpoints and URLs before calling Step. Every test runs twice: with
 * the files taken in turn, and with them fetched ahead.
 */
#include "sources/swpc/SwpcKinds.h"

#include <gtest/gtest.h>

#include <map>

#include "common/Files.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "services/Settings.h"
#include "services/Trace.h"
#include "sources/swpc/Storm.h"
#include "sources/swpc/WorldLists.h"
#include "tests/support/AcquisitionTest.h"
#include "tests/support/DbAccess.h"
#include "tests/support/Sandbox.h"
#include "tests/support/Process.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

using testing::IonoLine;

// Each case runs with the FTP files taken in their turn (false) and fetched ahead (true).
class SwpcStep : public testing::AcquisitionTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The fixed clock reads 09:20 on the day of the last DSD and AK lines; this hour appears in the
  // lbAp label as "09 часов".
  SwpcStep() : AcquisitionTest(DateTime{{2019, 10, 7}, 9, 20, 0, 0}) {
    // The HTTPS server uses the test certificate, so the fetch options must trust it; the
    // untrusted-certificate test resets them.
    options_.caFile = certificate_.certificate;

    // Of the two DSD lines, only the last one, 68 and 0, is expected to reach the label and table.
    sandbox_.Write("ftp/pub/latest/DSD.txt",
                   testing::DsdText({{"2019 10 06", 67, 0}, {"2019 10 07", 68, 0}}));
    // Ap 6 with K "2", "3" and six missing gives Ap 6 and Ki 3 after the step.
    sandbox_.Write("ftp/pub/latest/AK.txt",
                   testing::AkText(6, {"2", "3", "-1", "-1", "-1", "-1", "-1", "-1"}));
    // Every world station first gets a "No data" list, so each list file exists on the server; the
    // three below are then overwritten with data.
    for (const Station* world : WorldListOrder()) {
      const std::string_view station = world->key;
      sandbox_.Write("ftp/pub/lists/iono_day/" + WorldListFile(*world),
                     testing::IonoNoDataText(std::string(station), "No data"));
    }
    // Warsaw's "0000" line is stored as "2400" of the day before, next to the real 23:45 line of
    // that day.
    sandbox_.Write("ftp/pub/lists/iono_day/Warsaw_iono.txt",
                   testing::IonoListText("Warsaw", {{"2019 10 06", "2345", "3.9"},
                                                    {"2019 10 07", "0000", "3.8"},
                                                    {"2019 10 07", "0915", "6.1"}}));
    // A sounding at minute 13 lands in the "0800" column.
    sandbox_.Write("ftp/pub/lists/iono_day/Juliusruh_iono.txt",
                   testing::IonoListText("Juliusruh", {{"2019 10 07", "0813", "5.5"}}));
    sandbox_.Write("ftp/pub/lists/iono_day/Niue_iono.txt",
                   testing::IonoListText("Niue", {{"2019 10 07", "0900", "7.2"}}));
    // Two yesterday rows plus three today rows make the five STORM rows the tests expect.
    sandbox_.Write("www/text/storm-corrections-yesterday.txt",
                   testing::StormText({{22, "5"}, {23, "6"}}));
    sandbox_.Write("www/text/storm-corrections-today.txt",
                   testing::StormText({{0, "9"}, {8, "18"}, {9, "35"}}, "\n"));
  }

  // The space-weather walks as a cycle runs them: in their turn, or their files fetched ahead.
  void Step() {
    // The cycle must begin with the fetch options before any walk runs.
    acquisition_.BeginCycle(options_);
    RunSources(
        [](const CycleSource& source) {
          // Only the space-weather sources run; Parus and Digisonde are left out.
          return source.kind != SourceKind::Parus && source.kind != SourceKind::Digisonde;
        },
        GetParam());
  }

  // The FTP server on `ftpPort`, the storm corrections from the HTTPS server.
  void Endpoints(int ftpPort) const {
    // These values are read when the cycle is planned, so they take effect only for a later Step.
    settings_.Write("FTP", "Host", "127.0.0.1");
    settings_.Write("FTP", "Port", std::to_string(ftpPort));
    // The storm-correction files are fetched from this base under the HTTPS server.
    settings_.Write("URL", "SwpcText", https_.Url("/text/"));
    testing::WriteFtpProducts(settings_, ftpPort);
  }

  FetchOptions options_;
  // Declared before https_, so the certificate already exists when the server is built from it.
  testing::TestCertificate certificate_ = testing::MakeTestCertificate(sandbox_.Path());
  testing::HttpServer https_{sandbox_ / "www", certificate_.certificate, certificate_.key};
};

// Runs two full steps to check that a repeat changes nothing it should not.
TEST_P(SwpcStep, StoresIndicesListsAndStormCorrections) {
  testing::FtpServer ftp(sandbox_ / "ftp");
  Endpoints(ftp.Port());
  Step();
  Step();  // a second run adds no STORM rows

  EXPECT_EQ(display_.Label("lbWolf").text, "W = 0; SFI = 68");
  // F107W stays at one row, while AK gains a second row from the same day's repeat.
  EXPECT_EQ(testing::RowCount(db_, "F107W"), 1);
  EXPECT_EQ(testing::RowCount(db_, "AK"), 2);
  EXPECT_EQ(acquisition_.ApText, "6");
  EXPECT_EQ(acquisition_.KiText, "3");

  EXPECT_EQ(testing::DayValue(db_, "WarsawFoF2", {2019, 10, 6}, "2345"), 3.9);
  // The 00:00 sounding of the fixed day appears as "2400" of the day before.
  EXPECT_EQ(testing::DayValue(db_, "WarsawFoF2", {2019, 10, 6}, "2400"), 3.8);
  EXPECT_EQ(testing::DayValue(db_, "WarsawFoF2", {2019, 10, 7}, "0915"), 6.1);
  // Juliusruh's 08:13 sounding is stored in the "0800" column.
  EXPECT_EQ(testing::DayValue(db_, "JuliusruhFoF2", {2019, 10, 7}, "0800"), 5.5);
  EXPECT_EQ(testing::DayValue(db_, "NiueFoF2", {2019, 10, 7}, "0900"), 7.2);
  // Athens served only "No data", so its table stays empty.
  EXPECT_EQ(testing::RowCount(db_, "AthensFoF2"), 0);
  const auto freshness =
      db_.Query("SELECT DataLastWarsaw, TimeLastWarsaw, DataLastNiue FROM NameFileLast").rows.at(0);
  // Freshness is stored as day.month.year and hour:minute, taken from Warsaw's last line, 09:15.
  EXPECT_EQ(AsText(freshness[0]), "07.10.2019");
  EXPECT_EQ(AsText(freshness[1]), "09:15");
  EXPECT_EQ(AsText(freshness[2]), "07.10.2019");
  const auto journal = JournalTexts();
  // Two steps accept Warsaw's list twice; Athens, with no data, is never journaled as accepted.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Warsaw_iono.txt принят."), 2);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Athens_iono.txt принят."), 0);
  EXPECT_TRUE(StatusShown("Нет данных"));
  EXPECT_TRUE(StatusShown("Загрузка WARSAW_IONO.TXT"));

  // Still five rows after two steps: the second run adds no duplicates.
  EXPECT_EQ(testing::RowCount(db_, "STORM"), 5);
  // The two rows from the yesterday file are dated the day before.
  EXPECT_EQ(testing::DayRowCount(db_, "STORM", {2019, 10, 6}), 2);
  EXPECT_EQ(display_.Label("lbAp").text,
            "Индекс геомагнитной активности на 09 часов 7.10.2019 Ар=6; Ki=3");
  EXPECT_EQ(display_.Label("lbApSost").text, "Состояние - СЛАБАЯ МАГНИТНАЯ БУРЯ");
  // Downloaded files do not stay in Tmp.
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "Tmp"));

  const auto trace = display_.TraceLines();
  // The trace records the anonymous login that was sent and a received reply starting with 230.
  const std::string user = std::string(kTraceSentPrefix) + "USER anonymous";
  EXPECT_NE(std::find(trace.begin(), trace.end(), user), trace.end());
  EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const std::string& line) {
    return line.rfind(std::string(kTraceReceivedPrefix) + "230", 0) == 0;
  }));
}

// Port 1 has no FTP server, so the FTP files fail while the storm corrections, fetched over HTTPS,
// still give five rows.
TEST_P(SwpcStep, WithoutTheFtpServerTheStormCorrectionsStillArrive) {
  Endpoints(1);
  Step();
  EXPECT_TRUE(StatusShown("Нет соединения с 127.0.0.1"));
  EXPECT_TRUE(StatusShown("Нет соединения с https://127.0.0.1:" + std::to_string(https_.Port())));
  EXPECT_EQ(testing::RowCount(db_, "STORM"), 5);
  EXPECT_EQ(testing::RowCount(db_, "F107W"), 0);
  // No AK arrived, so Ap and Ki are empty in the label.
  EXPECT_EQ(display_.Label("lbAp").text,
            "Индекс геомагнитной активности на 09 часов 7.10.2019 Ар=; Ki=");
}

// One step stores one row for each product.
TEST_P(SwpcStep, TakesTheFilesInTurnWithTheirProtocolTalk) {
  testing::FtpServer ftp(sandbox_ / "ftp");
  Endpoints(ftp.Port());
  Step();
  EXPECT_EQ(testing::RowCount(db_, "F107W"), 1);
  EXPECT_EQ(testing::RowCount(db_, "AK"), 1);
  EXPECT_EQ(testing::RowCount(db_, "WarsawFoF2"), 2);
  EXPECT_EQ(testing::RowCount(db_, "NiueFoF2"), 1);
  EXPECT_EQ(testing::RowCount(db_, "STORM"), 5);
  const auto journal = JournalTexts();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Warsaw_iono.txt принят."), 1);
  EXPECT_TRUE(StatusShown("Загрузка WARSAW_IONO.TXT"));
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "Tmp"));

  // The talk is shown as the step takes the files: one SIZE for each of the 20, no REST.
  std::map<std::string, int> commands;
  // Counts the sent commands by their first word, taken from the trace lines that carry the sent
  // prefix.
  for (const auto& line : display_.TraceLines()) {
    if (line.rfind(kTraceSentPrefix, 0) == 0) {
      const std::string command = line.substr(kTraceSentPrefix.size());
      ++commands[command.substr(0, command.find(' '))];
    }
  }
  EXPECT_EQ(commands["USER"], 1);
  // Twenty files, DSD, AK and eighteen lists, each take exactly one SIZE, EPSV and RETR; no REST
  // means no transfer was resumed.
  EXPECT_EQ(commands["SIZE"], 20);
  EXPECT_EQ(commands["RETR"], 20);
  EXPECT_EQ(commands["EPSV"], 20);
  EXPECT_EQ(commands["REST"], 0);
  EXPECT_EQ(commands["CWD"], 2);  // each directory once
}

// DSD and one list are removed from the server, so both downloads fail and an FTP error is shown.
TEST_P(SwpcStep, AMissingProductIsRefusedAndTheOthersGoOn) {
  std::filesystem::remove(sandbox_ / "ftp/pub/latest/DSD.txt");
  std::filesystem::remove(sandbox_ / "ftp/pub/lists/iono_day/Athens_iono.txt");
  testing::FtpServer ftp(sandbox_ / "ftp");
  Endpoints(ftp.Port());
  Step();
  EXPECT_TRUE(StatusShown("Ошибка ФТП"));
  const auto journal = JournalTexts();
  // Each missing file is journaled as not accepted exactly once.
  for (const char* file : {"DSD.txt", "Athens_iono.txt"}) {
    EXPECT_EQ(
        std::count(journal.begin(), journal.end(), " Файл " + std::string(file) + " не принят."), 1)
        << file;
  }
  // With no DSD there is no F107W row, but AK, taken separately, still stores its row.
  EXPECT_EQ(testing::RowCount(db_, "F107W"), 0);
  EXPECT_EQ(testing::RowCount(db_, "AK"), 1);
  EXPECT_EQ(testing::RowCount(db_, "WarsawFoF2"), 2);
  EXPECT_EQ(testing::RowCount(db_, "NiueFoF2"), 1);  // the lists after the missing one
  EXPECT_EQ(testing::RowCount(db_, "STORM"), 5);     // and the storm corrections
}

TEST_P(SwpcStep, AnUntrustedCertificateRefusesTheStormFiles) {
  // Default options do not trust the test certificate, so the HTTPS fetches are refused.
  options_ = FetchOptions{};
  Endpoints(1);
  Step();
  EXPECT_EQ(testing::RowCount(db_, "STORM"), 0);
  const auto journal = JournalTexts();
  // The today storm file is the last one journaled, and its refusal is that final entry.
  EXPECT_EQ(journal.back(),
            " Файл " + https_.Url("/text/") + "storm-corrections-today.txt не принят.");
}

// SWPC's FTP tree as its web server publishes it: every product over HTTPS, no FTP at all.
TEST_P(SwpcStep, EveryProductOverHttpsWithoutAnFtpConnection) {
  // Copies every FTP product into the HTTPS tree under ftpdir, keeping its relative path.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox_ / "ftp/pub")) {
    if (entry.is_regular_file()) {
      const auto relative = std::filesystem::relative(entry.path(), sandbox_ / "ftp/pub");
      sandbox_.Write("www/ftpdir/" + relative.string(), ReadFileText(entry.path()));
    }
  }
  // Athens is removed only from the HTTPS copy, so its fetch fails there.
  std::filesystem::remove(sandbox_ / "www/ftpdir/lists/iono_day/Athens_iono.txt");
  // Where the FTP server would be, a server that counts whoever connects.
  testing::HttpServer notFtp(sandbox_ / "nothing");
  Endpoints(notFtp.Port());
  // With these URLs set, DSD, AK and the lists are all fetched over HTTPS.
  settings_.Write("URL", "DSD", https_.Url("/ftpdir/latest/DSD.txt"));
  settings_.Write("URL", "AK", https_.Url("/ftpdir/latest/AK.txt"));
  settings_.Write("URL", "Lists", https_.Url("/ftpdir/lists/iono_day/"));
  Step();

  // No connection reached the FTP port, and no FTP talk was traced.
  EXPECT_EQ(notFtp.Connections(), 0);
  EXPECT_TRUE(display_.TraceLines().empty());  // no protocol talk
  EXPECT_EQ(display_.Label("lbWolf").text, "W = 0; SFI = 68");
  EXPECT_EQ(testing::RowCount(db_, "F107W"), 1);
  EXPECT_EQ(testing::RowCount(db_, "AK"), 1);
  EXPECT_EQ(acquisition_.KiText, "3");
  EXPECT_EQ(testing::DayValue(db_, "WarsawFoF2", {2019, 10, 7}, "0915"), 6.1);
  EXPECT_EQ(testing::DayValue(db_, "NiueFoF2", {2019, 10, 7}, "0900"), 7.2);
  EXPECT_EQ(testing::RowCount(db_, "STORM"), 5);
  const auto paths = https_.RequestedPaths();
  // Eighteen list requests: one per world station, including the missing Athens.
  EXPECT_EQ(std::count_if(paths.begin(), paths.end(),
                          [](const std::string& path) {
                            return path.rfind("/ftpdir/lists/iono_day/", 0) == 0;
                          }),
            18);
  // The journal and the status bar say what they say of the FTP files.
  const auto journal = JournalTexts();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Warsaw_iono.txt принят."), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Athens_iono.txt не принят."), 1);
  // The status bar names each file in upper case, as for FTP.
  EXPECT_TRUE(StatusShown("Загрузка DSD.TXT"));
  EXPECT_TRUE(StatusShown("Загрузка WARSAW_IONO.TXT"));
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "Tmp"));
}

// Some products moved, the others not: each comes from where it is, on one FTP connection.
TEST_P(SwpcStep, TheListsOverHttpsAndTheIndicesOverFtp) {
  // Only Warsaw's list is copied to the HTTPS lists directory.
  sandbox_.Write("www/lists/Warsaw_iono.txt",
                 ReadFileText(sandbox_ / "ftp/pub/lists/iono_day/Warsaw_iono.txt"));
  testing::FtpServer ftp(sandbox_ / "ftp");
  Endpoints(ftp.Port());
  // With the Lists URL set, every list goes over HTTPS, so Niue, which was not copied, is refused;
  // DSD and AK stay on FTP.
  settings_.Write("URL", "Lists", https_.Url("/lists/"));
  Step();
  EXPECT_EQ(testing::RowCount(db_, "F107W"), 1);
  EXPECT_EQ(testing::RowCount(db_, "AK"), 1);
  EXPECT_EQ(testing::RowCount(db_, "WarsawFoF2"), 2);
  const auto journal = JournalTexts();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Warsaw_iono.txt принят."), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), " Файл Niue_iono.txt не принят."), 1);
  std::map<std::string, int> commands;
  for (const auto& line : display_.TraceLines()) {
    if (line.rfind(kTraceSentPrefix, 0) == 0) {
      const std::string command = line.substr(kTraceSentPrefix.size());
      ++commands[command.substr(0, command.find(' '))];
    }
  }
  EXPECT_EQ(commands["RETR"], 2);  // DSD.txt and AK.txt only
}

// Names the two runs of each case InTurn and Ahead after the boolean parameter.
INSTANTIATE_TEST_SUITE_P(FtpFiles, SwpcStep, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ahead" : "InTurn"; });

}  // namespace
}  // namespace talver
