/*
 * Exercises Settings, which reads and writes an INI file on disk rather than a copy kept in
 * memory, and Config, which turns those settings into typed values with defaults and limits. Each
 * test builds its file in a Sandbox directory and works through a Settings bound to one path. It
 * then checks both the returned values and the raw bytes that ReadFileText finds on disk. The
 * write tests expect a rewrite that either lands whole or leaves the old file untouched, with no
 * extra file beside it.
 */
#include "services/Settings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "common/Files.h"
#include "services/Config.h"
#include "tests/support/Sandbox.h"

namespace talver {
namespace {

// The Settings is built before its file exists. A missing file, a missing section and a missing
// key all read as empty text, and ReadOr returns its fallback when the key is missing.
TEST(Settings, MissingFileSectionOrKeyReadsEmpty) {
  testing::Sandbox sandbox;
  const Settings settings(sandbox / "talver.INI");
  EXPECT_EQ(settings.Read("FILE", "FileName"), "");
  sandbox.Write("talver.INI", "[INET]\r\nPassive=1\r\n");
  EXPECT_EQ(settings.Read("FILE", "FileName"), "");
  EXPECT_EQ(settings.Read("INET", "Other"), "");
  EXPECT_EQ(settings.ReadOr("INET", "Other", "fallback"), "fallback");
  EXPECT_FALSE(std::filesystem::exists(sandbox / "Tmp"));
}

TEST(Settings, SectionsAndKeysMatchWithoutCase) {
  testing::Sandbox sandbox;
  sandbox.Write("talver.INI", "[file]\r\nfilename=19280F00.txt\r\n");
  const Settings settings(sandbox / "talver.INI");
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280F00.txt");
  settings.Write("File", "FILENAME", "19280G00.txt");
  EXPECT_EQ(settings.Read("file", "filename"), "19280G00.txt");
  const std::string content = ReadFileText(sandbox / "talver.INI");
  // The old value is gone and find and rfind of "filename=" agree, so at most one such line
  // remains: the write changed the existing entry rather than adding a second one under another
  // spelling.
  EXPECT_EQ(content.find("19280F00"), std::string::npos);
  EXPECT_EQ(content.find("filename="), content.rfind("filename=")) << content;
}

TEST(Settings, EveryUseGoesToTheFile) {
  testing::Sandbox sandbox;
  const Settings settings(sandbox / "talver.INI");
  settings.Write("BDIONO", "IstDan", "5");
  EXPECT_EQ(Settings(sandbox / "talver.INI").Read("BDIONO", "IstDan"), "5");
  // A change made behind the program's back is seen at the next read.
  sandbox.Write("talver.INI", "[BDIONO]\nIstDan=7\n");
  EXPECT_EQ(settings.Read("BDIONO", "IstDan"), "7");
  // Writing another section after the outside edit keeps IstDan=7, so a write starts from the
  // file's current content and not from anything remembered.
  settings.Write("FILE", "FileName", "19280A00.txt");
  EXPECT_EQ(settings.Read("BDIONO", "IstDan"), "7");
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280A00.txt");
}

TEST(Settings, WriteToReadOnlyFileRaisesAndChangesNothing) {
  testing::Sandbox sandbox;
  const auto file = sandbox.Write("talver.INI", "[FILE]\r\nFileName=19280F00.txt\r\n");
  // Read permission alone for owner, group and others, so opening the file for writing is refused.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  const Settings settings(file);
  try {
    settings.Write("FILE", "FileName", "19280G00.txt");
    ADD_FAILURE() << "no error";
  } catch (const SettingsWriteError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Файл настроек " + file.string() + " недоступен для записи");
  }
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280F00.txt");
}

TEST(Settings, AFileThatDoesNotReadWholeIsNeverRewrittenFromAPart) {
  testing::Sandbox sandbox;
  // The two lines before the NUL take 6 and 22 bytes, which puts the NUL at offset 28, the figure
  // each error must name.
  const std::string content = std::string("[URL]\nMoscow=http://mirror/\n") + '\0' +
                              "junk\n[FILE]\nFileName=19280F00.txt\n";
  const auto file = sandbox.Write("talver.INI", content);
  const Settings settings(file);
  // Read, ReadOr and the two-key Write each raise SettingsReadError instead of working on the part
  // before the NUL, and ReadOr gives no default here.
  for (const auto& use : std::vector<std::function<void()>>{
           [&] { settings.Read("FILE", "FileName"); },
           [&] { settings.ReadOr("URL", "Rim", "http://default/"); },
           [&] {
             settings.Write("FILE", {{"FileName", "x"}, {"DataFile", "y"}});
           }}) {
    try {
      use();
      ADD_FAILURE() << "no error";
    } catch (const SettingsReadError& error) {
      EXPECT_NE(std::string(error.what()).find("смещении 28"), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(ReadFileText(file), content);
}

TEST(Settings, BothKeysOfATakenFileInOneRewrite) {
  testing::Sandbox sandbox;
  const auto file = sandbox.Write("talver.INI", "[URL]\nMoscow=http://mirror/\n");
  const Settings settings(file);
  settings.Write("FILE", {{"FileName", "19280F00.txt"}, {"DataFile", "07.10.2019 05:20:00"}});
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280F00.txt");
  EXPECT_EQ(settings.Read("FILE", "DataFile"), "07.10.2019 05:20:00");
  EXPECT_EQ(settings.Read("URL", "Moscow"), "http://mirror/");
  // A single entry in the directory means any temporary file used for the rewrite did not stay
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.Path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left beside it
}

// A real write error in the middle of the rewrite (the process may write no file past a size,
// as on a disk that fills up): the write fails, and the old file stays whole beside nothing.
TEST(Settings, AWriteThatFailsMidwayLeavesTheOldFileWhole) {
  testing::Sandbox sandbox;
  const std::string old = "[URL]\nMoscow=http://mirror/\n[FILE]\nFileName=19280F00.txt\n";
  const auto file = sandbox.Write("talver.INI", old);
  const Settings settings(file);
  const std::string huge(64 * 1024, 'x');
  // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of the signal
  // ending the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // write() fails instead
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  // Only the soft limit drops to 16 KiB, below the 64 KiB value; the hard limit is kept so the old
  // limit can be set back.
  const rlimit small{16 * 1024, limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  bool refused = false;
  try {
    settings.Write("FILE", {{"FileName", huge}, {"DataFile", "07.10.2019 05:20:00"}});
  } catch (const SettingsWriteError&) {
    refused = true;
  }
  // Limit and handler are restored before the checks, so the reads below and later tests in the
  // process run without the cap.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(refused);
  // The old bytes remain and the directory holds one file, so the partly written copy neither
  // replaced the INI nor was left beside it.
  EXPECT_EQ(ReadFileText(file), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sandbox.Path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280F00.txt");
}

TEST(Config, EveryKeyTypedWithItsDefaultAndItsLimits) {
  testing::Sandbox sandbox;
  const Settings settings(sandbox / "talver.INI");
  const Config defaults = ReadConfig(settings);  // no file at all
  EXPECT_EQ(defaults.inet.online, Config::Inet::Online::Auto);
  EXPECT_EQ(defaults.inet.connections, 4);
  EXPECT_EQ(defaults.inet.transferTimeoutSeconds, 120);
  EXPECT_EQ(defaults.bdiono.busyTimeoutSeconds, 60);
  EXPECT_EQ(defaults.ftp.host, "ftp.swpc.noaa.gov");
  EXPECT_EQ(defaults.ftp.port, 21);
  EXPECT_EQ(defaults.url.swpcText, "https://services.swpc.noaa.gov/text/");
  // With the key absent, Station returns the given default with a trailing slash added: "…/x"
  // becomes "…/x/".
  EXPECT_EQ(defaults.url.Station("Moscow", "http://default/x"), "http://default/x/");
  EXPECT_TRUE(defaults.outOfLimits.empty());

  const struct {
    const char* section;
    const char* key;
    const char* value;
    std::function<int(const Config&)> read;
    int expected;
    bool named;
  } cases[] = {
      {"INET", "Connections", "1", [](const Config& c) { return c.inet.connections; }, 1, false},
      {"INET", "Connections", "16", [](const Config& c) { return c.inet.connections; }, 16, false},
      {"INET", "Connections", "17", [](const Config& c) { return c.inet.connections; }, 4, true},
      {"INET", "Connections", "0", [](const Config& c) { return c.inet.connections; }, 4, true},
      {"INET", "Connections", " ", [](const Config& c) { return c.inet.connections; }, 4, false},
      {"inet", "connections", " 8 ", [](const Config& c) { return c.inet.connections; }, 8, false},
      {"INET", "TransferTimeout", "many",
       [](const Config& c) { return c.inet.transferTimeoutSeconds; }, 120, true},
      {"BDIONO", "BusyTimeout", "0", [](const Config& c) { return c.bdiono.busyTimeoutSeconds; }, 0,
       false},
      {"BDIONO", "BusyTimeout", "-1", [](const Config& c) { return c.bdiono.busyTimeoutSeconds; },
       60, true},
      {"FTP", "Port", "65536", [](const Config& c) { return c.ftp.port; }, 21, true},
      {"BDIONO", "IstDan", "x", [](const Config& c) { return c.bdiono.istDan; }, 0, false},
  };
  // Connections takes 1 and 16, while 17 and 0 revert to 4 and are reported. A blank value reverts
  // without a report, and " 8 " is trimmed and found under lower-case names. BusyTimeout takes 0
  // but not -1, Port 65536 reverts to 21, and IstDan "x" gives 0 with no report.
  for (const auto& c : cases) {
    std::filesystem::remove(sandbox / "talver.INI");
    settings.Write(c.section, c.key, c.value);
    const Config config = ReadConfig(settings);
    EXPECT_EQ(c.read(config), c.expected) << c.key << "=" << c.value;
    ASSERT_EQ(config.outOfLimits.size(), c.named ? 1u : 0u) << c.key << "=" << c.value;
    if (c.named) {
      // rfind from position 0 checks that the report begins with "[SECTION] Key=".
      EXPECT_EQ(config.outOfLimits[0].rfind("[" + std::string(c.section) + "] " + c.key + "=", 0),
                0u)
          << config.outOfLimits[0];
    }
  }
}

TEST(Config, PositionsTemplatesAndStationAddressesByTheirKeys) {
  testing::Sandbox sandbox;
  const Settings settings(
      sandbox.Write("talver.INI",
                    "[url]\nmoscow= http://mirror/data \n[Names]\nRIM= {yy}{ddd}{L}00.txt\n"
                    "[File]\nfilenamepraga=PQ052_2019280.SAO\n[INET]\nOnline=0\n"));
  const Config config = ReadConfig(settings);
  EXPECT_EQ(config.url.Station("Moscow", "http://default/"), "http://mirror/data/");
  EXPECT_EQ(config.url.Station("Rim", "http://default/"), "http://default/");
  EXPECT_EQ(config.NameTemplate("Rim"), "{yy}{ddd}{L}00.txt");
  EXPECT_EQ(config.LastFile("FileNamePraga"), "PQ052_2019280.SAO");
  EXPECT_EQ(config.LastFile("FileName"), "");
  EXPECT_EQ(config.inet.online, Config::Inet::Online::Never);
}

}  // namespace
}  // namespace talver
