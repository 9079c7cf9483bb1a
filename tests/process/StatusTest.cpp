// talver --status after a cycle against local servers: one row per source with its last file,
// freshness word and last outcome, the same as JSON, and an exit status a monitoring check can
// use; it only reads, so it runs beside a working server.
#include <gtest/gtest.h>
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "services/Settings.h"
#include "services/SourceStatus.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

// Writes one Parus file into the served folder, named from day 19280 and the hour's letter from
// HourToLetter, with the hour field padded to two digits.
void PublishHour(const testing::Sandbox& sandbox, const std::string& folder, int hour) {
  testing::ParusFields fields;
  // The hour field always has two digits: 9 gives "09" and 10 stays "10".
  fields.hour = hour < 10 ? "0" + std::to_string(hour) : std::to_string(hour);
  sandbox.Write(folder + "19280" + HourToLetter(hour) + "00.txt", testing::ParusFileText(fields));
}

// The line of the table that starts with a caption.
std::string RowOf(const std::string& table, const std::string& caption) {
  // The prefix test `rfind(caption, 0) == 0` takes only lines that begin with the caption; the
  // first such line wins.
  for (const auto line : SplitLines(table)) {
    if (line.rfind(caption, 0) == 0) {
      return std::string(line);
    }
  }
  // An empty string means no row has the caption; the tests assert on it before they compare
  // columns.
  return "";
}

// Code points before `text` in a line: where its column starts on a terminal.
std::size_t ColumnOf(const std::string& line, const std::string& text) {
  // Returns npos when the text is absent; otherwise the count below is in code points, not bytes.
  const std::size_t at = line.find(text);
  if (at == std::string::npos) {
    return std::string::npos;
  }
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so only lead bytes are counted.
  // Example: in "Ид x" the text "x" starts at byte 5, but only 'И', 'д' and the space are counted,
  // giving column 3.
  return static_cast<std::size_t>(std::count_if(line.begin(), line.begin() + static_cast<long>(at),
                                                [](char c) { return (c & 0xC0) != 0x80; }));
}

// Each test gets a fresh sandbox whose www folder a local HTTP server serves, plus a database and
// settings that point the sources at that server.
class Status : public ::testing::Test {
 protected:
  // The settings are written last, after WriteLocalSettings, so these entries add to or replace
  // the local ones. The FILE entries are the last file recorded for each source; a source that
  // takes nothing keeps its entry in the table, as Novosibirsk still shows 19280J00.txt.
  Status() {
    // Moscow publishes its files; Rome has not yet published 10 UT; Prague serves a web page;
    // Novosibirsk and the FTP server do not answer at all.
    PublishHour(sandbox_, "www/Moscow/data/", 9);
    PublishHour(sandbox_, "www/Moscow/data/", 10);
    PublishHour(sandbox_, "www/Roma/data/", 9);
    // An HTML page in place of the sounding file is refused, which shows as "не принят" with a
    // non-empty reason.
    sandbox_.Write("www/OneDaySecure/PQ052_2019280.SAO", "<html>busy</html>\n");
    CreateDatabase(data_ / "dbPrognoz.sqlite");
    testing::WriteLocalSettings(data_, server_.Port());
    const Settings settings(data_ / "talver.INI");
    // Nothing listens on port 1 of the loopback address, so Novosibirsk ends as "сервер не
    // отвечает".
    settings.Write("URL", "Novosibirsk", "http://127.0.0.1:1/parus/38502/");
    settings.Write("FILE", "FileName", "19280I00.txt");
    settings.Write("FILE", "FileNameNovosibirsk", "19280J00.txt");
    settings.Write("FILE", "FileNameRim", "19280I00.txt");
    settings.Write("FILE", "FileNamePraga", "PQ052_2019280.SAO");
  }

  // Runs `talver --status` at the given clock time. With `--json` it goes through RunTalverOutput,
  // and callers parse that output as one JSON document.
  testing::ProcessResult StatusAt(const std::string& time, bool json = false) const {
    std::vector<std::string> arguments{"--status", "--data-dir", data_.string()};
    if (json) {
      arguments.push_back("--json");
      return testing::RunTalverOutput(arguments, time);
    }
    return testing::RunTalver(arguments, time);
  }

  // Declaration order matters: data_ and server_ are built from sandbox_, so sandbox_ must stay
  // first.
  testing::Sandbox sandbox_;
  std::filesystem::path data_ = sandbox_.Path();
  testing::HttpServer server_{sandbox_ / "www"};
};

TEST_F(Status, EverySourceWithItsFileFreshnessAndLastOutcome) {
  // One real cycle at 10:20 must succeed first, so that status has outcomes to read five minutes
  // later.
  ASSERT_EQ(testing::RunOnce(data_, "2019-10-07 10:20:00").exitCode, 0);

  const auto run = StatusAt("2019-10-07 10:25:00");
  EXPECT_EQ(run.exitCode, 1) << run.output;  // most sources have no data
  const std::string& table = run.output;
  // Each row has a caption, the last-file cell ("-" when there is none), a freshness word and a
  // fragment of the outcome text.
  const struct {
    const char* caption;
    const char* lastFile;
    const char* word;
    std::string outcome;
  } rows[] = {
      {"Московский центр мониторинга ионосферы (Парус)", "19280K00.txt", "fresh",
       "принят 19280K00.txt"},
      {"ИЗМИРАН (дигизонд МО155)", "-", "no data", "не загружается"},
      {"Новосибирск (Коченево - Парус)", "19280J00.txt", "no data",
       "сервер не отвечает: 19280K00.txt"},
      {"Чехия (Прага, дигизонд PQ052)", "PQ052_2019280.SAO", "no data",
       "не принят PQ052_2019280.SAO: "},
      {"Италия (ионозонд AIS-INGV)", "19280J00.txt", "hour old",
       "не опубликован 19280K00.txt (HTTP 404)"},
      {"Польша (дигизонд MZ152)", "-", "no data", "сервер не отвечает: Warsaw_iono.txt"},
  };
  const std::string header = RowOf(table, "Источник");
  ASSERT_FALSE(header.empty()) << table;
  for (const auto& row : rows) {
    const std::string line = RowOf(table, row.caption);
    ASSERT_FALSE(line.empty()) << row.caption << "\n" << table;
    // The cells line up: the last file must start in the same code-point column as the header's
    // "Последний файл".
    EXPECT_EQ(ColumnOf(line, row.lastFile), ColumnOf(header, "Последний файл")) << line;
    // Two spaces on each side match the word as a whole cell; +2 skips the leading spaces. For
    // example, "  fresh  " found at column 60 puts the word at 62, which must be the column of
    // "Актуальность".
    EXPECT_EQ(ColumnOf(line, std::string("  ") + row.word + "  ") + 2,
              ColumnOf(header, "Актуальность"))
        << line;
    EXPECT_NE(line.find(row.outcome), std::string::npos) << line;
  }
  // There are exactly 24 lines: the header plus one row per source, 23 in all.
  EXPECT_EQ(SplitLines(table).size(), 1u + 23u);

  const auto json = StatusAt("2019-10-07 10:25:00", true);
  EXPECT_EQ(json.exitCode, 1);
  const QJsonObject document =
      QJsonDocument::fromJson(QByteArray::fromStdString(json.output)).object();
  // allFresh is false, which agrees with exit code 1.
  EXPECT_FALSE(document.value("allFresh").toBool());
  const QJsonArray sources = document.value("sources").toArray();
  ASSERT_EQ(sources.size(), 23) << json.output;
  // Looks a source up by its key. An unknown key gives an empty object, so every comparison on it
  // fails instead of crashing.
  const auto source = [&](const std::string& key) {
    for (const auto& value : sources) {
      if (value.toObject().value("key").toString().toStdString() == key) {
        return value.toObject();
      }
    }
    return QJsonObject{};
  };
  EXPECT_EQ(source("Moscow").value("freshness").toString(), "fresh");
  EXPECT_EQ(source("Moscow").value("lastFile").toString(), "19280K00.txt");
  EXPECT_EQ(source("Moscow").value("outcome").toObject().value("kind").toString(), "taken");
  // Two files counts the 9 and 10 UT files that the constructor published for Moscow.
  EXPECT_EQ(source("Moscow").value("outcome").toObject().value("taken").toInt(), 2);
  EXPECT_EQ(source("Novosibirsk").value("outcome").toObject().value("kind").toString(),
            "not-answering");
  EXPECT_EQ(source("Rome").value("outcome").toObject().value("kind").toString(), "not-published");
  EXPECT_EQ(source("Prague").value("outcome").toObject().value("kind").toString(), "refused");
  EXPECT_FALSE(source("Prague").value("outcome").toObject().value("reason").toString().isEmpty());
  EXPECT_EQ(source("MO155").value("acquired").toBool(), false);
  EXPECT_EQ(source("Niue").value("freshness").toString(), "no data");

  // The status file the engine keeps is the same, and whole.
  const auto outcomes = ReadStatusFile(data_ / "status.json");
  EXPECT_EQ(outcomes.size(), 3u + 1u + 18u);  // the stations, Prague and every world list
}

TEST_F(Status, ExitsZeroOnlyWhenEveryAcquiredSourceIsFresh) {
  {
    Database db(data_ / "dbPrognoz.sqlite");
    // Marks every station as holding data up to 10:00 on 7 October. The block closes the database
    // before talver opens it.
    for (const Station& station : Stations()) {
      db.Execute("UPDATE NameFileLast SET \"" + station.freshness.date + "\" = '7.10.2019', \"" +
                 station.freshness.time + "\" = '10:00'");
    }
  }
  // The freshness word follows the age: 25 minutes after 10:00 is fresh (exit 0), 1 h 25 min is
  // "hour old" and 2 h 25 min is "stale", both with exit 1.
  const struct {
    const char* time;
    int exitCode;
    const char* word;
  } cases[] = {
      {"2019-10-07 10:25:00", 0, "fresh"},
      {"2019-10-07 11:25:00", 1, "hour old"},
      {"2019-10-07 12:25:00", 1, "stale"},
  };
  for (const auto& c : cases) {
    const auto run = StatusAt(c.time, true);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.time << run.output;
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromStdString(run.output)).object();
    EXPECT_EQ(document.value("allFresh").toBool(), c.exitCode == 0) << c.time;
    // Only the first entry of the sources array is checked against the expected word.
    EXPECT_EQ(document.value("sources").toArray().at(0).toObject().value("freshness").toString(),
              c.word)
        << c.time;
  }
}

TEST_F(Status, ReadsBesideARunningServer) {
  // The server runs its first cycle at 10:20. "Размер журнала " in its output marks that the cycle
  // has finished, and the test waits up to 60 s for it.
  testing::BackgroundTalver server({"--headless", "--data-dir", data_.string()},
                                   sandbox_ / "out.log", "2019-10-07 10:20:00");
  ASSERT_TRUE(server.WaitForOutput("Размер журнала ", 60)) << server.Output();
  const auto run = StatusAt("2019-10-07 10:25:00");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(RowOf(run.output, "Московский центр мониторинга ионосферы (Парус)")
                .find("принят 19280K00.txt"),
            std::string::npos)
      << run.output;
  // The status run must leave the server running, and a SIGTERM must end it with exit code 0.
  EXPECT_TRUE(server.Running());
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Output();
}

}  // namespace
}  // namespace talver
