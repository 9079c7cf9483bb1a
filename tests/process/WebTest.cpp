// The web page and the metrics of a running `talver --headless`, over real HTTP: what each
// address answers, what it refuses, texts from outside escaped, a crowd of clients during a
// cycle, the token, a taken port, and the pages as a real browser renders them.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Database.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace talver {
namespace {

// status stays 0 when the transfer itself fails, because the response code is read only on
// CURLE_OK.
struct Reply {
  long status = 0;
  std::string headers;
  std::string body;
};

// Serves as both the libcurl body callback and the header callback. Returning exactly size*count
// tells libcurl that every byte was taken; any other value would abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
  static_cast<std::string*>(into)->append(data, size * count);
  return size * count;
}

// One request as a client sends it: the path as it is (no "/../" folded away), no proxy.
Reply Request(const std::string& url, const std::vector<std::string>& headers = {},
              const std::string& method = "GET") {
  Reply reply;
  CURL* curl = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& header : headers) {
    list = curl_slist_append(list, header.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // "*" makes libcurl skip any proxy taken from the environment, so requests reach the local
  // server directly.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Without PATH_AS_IS libcurl would collapse "/source/../journal" into "/journal" before sending
  // it, and the traversal cases would test nothing.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  // Headers are gathered separately so that Allow and WWW-Authenticate can be checked.
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    // Any other method is sent as a custom request carrying a small form body.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "x=1");
  }
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return reply;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one byte after each match, so overlapping matches count: "aa" appears twice
  // in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The output of a command, standard output alone.
std::string CommandOutput(const std::string& command) {
  std::string output;
  // Only standard output is read. Callers redirect stderr themselves, and an empty string comes
  // back when popen fails.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      output.append(buffer, read);
    }
    pclose(pipe);
  }
  return output;
}

// Markup plus single quotes, to check that texts from outside are escaped, apostrophes included.
constexpr const char* kHostile = "<script>alert('x')</script>";

// A headless server at 10:20 on 7 October 2019 with ten days of Moscow's foF2 stored, its
// 10 UT file published, and a GIRO station whose service answers with a hostile error.
class Web : public ::testing::Test {
 protected:
  Web() {
    const auto database = sandbox_.CreateDatabaseFile();
    Database db(database);
    // Stores eleven days, from 27 September to 7 October. Today has only hours 0–9, the others
    // have 24.
    for (int back = 10; back >= 0; --back) {
      const CalendarDate date = CalendarDate{2019, 10, 7}.AddDays(-back);
      db.EnsureDayRow("MoscowFoF2dayMCMI", date);
      for (int hour = 0; hour < (back == 0 ? 10 : 24); ++hour) {
        // A quiet night and a disturbed afternoon today.
        const double median = 4.0 + 3.0 * (hour >= 6 && hour <= 16 ? 1 : 0.2);
        // Today's hours 8 and 9 are stored at 72% of the median, e.g. 7.0 × 0.72 = 5.04.
        const double value = back == 0 && hour >= 8 ? median * 0.72 : median;
        db.VvodDanBD("MoscowFoF2dayMCMI", date.year, date.month, date.day, std::to_string(hour),
                     FloatToStrSep('.', value));
      }
    }
    testing::ParusFields fields;
    fields.hour = "10";
    fields.foF2 = "05.10";
    sandbox_.Write("www/Moscow/data/19280K00.txt", testing::ParusFileText(fields));
    // The GIRO answer for MZ152 is an error whose text carries the hostile markup.
    sandbox_.Write("www/fastchar.json", std::string(R"({"MZ152": {"error": ")") +
                                            "Unknown station " + kHostile + R"("}})");
  }

  // Settings that point every source here and the page at `listen`.
  void WriteSettings(const std::string& listen, const std::string& token = "",
                     const std::string& romeLastFile = kHostile) {
    // Every source points at the local server. FileName 19280J00.txt is Moscow's recorded last
    // file, and Rome's defaults to the hostile string, which then shows in the page's table.
    const std::string base = http_.Url("");
    sandbox_.Write("talver.INI",
                   "[INET]\nOnline=1\n[URL]\nMoscow=" + base +
                       "/Moscow/data/\nNovosibirsk=" + base + "/parus/38502/\nRim=" + base +
                       "/Roma/data/\nPraga=" + base + "/OneDaySecure/\nSwpcText=" + base +
                       "/text/\nDSD=" + base + "/text/daily-solar-indices.txt\nAK=" + base +
                       "/text/daily-geomagnetic-indices.txt\nGiro=" + base +
                       "/fastchar/getbest\n[FILE]\nFileName=19280J00.txt\nFileNameRim=" +
                       romeLastFile + "\n[HTTP]\nListen=" + listen + "\nToken=" + token + "\n");
  }

  // Starts the server and waits for its web page's journal line; the page's base URL, or
  // empty when the line says it did not start.
  std::string Start() {
    // The line of this start, after those of the runs before it.
    const auto webLines = [this] {
      // JournalLines may throw before any journal exists; an empty list is then returned, so
      // polling simply goes on.
      std::vector<std::string> lines;
      try {
        for (const std::string& text : testing::JournalLines(sandbox_.Path())) {
          if (text.find("Веб-страница") != std::string::npos) {
            lines.push_back(text);
          }
        }
      } catch (const std::exception&) {
      }
      return lines;
    };
    // Journal lines from earlier starts are counted first, so that only a line written after this
    // start is taken.
    const std::size_t before = webLines().size();
    server_ = std::make_unique<testing::BackgroundTalver>(
        std::vector<std::string>{"--headless", "--data-dir", sandbox_.Path().string()},
        sandbox_ / ("out" + std::to_string(++starts_) + ".log"), "2019-10-07 10:20:00");
    std::string line;
    testing::Eventually(
        [&] {
          const auto lines = webLines();
          if (lines.size() > before) {
            line = lines.back();
          }
          return !line.empty();
        },
        30);
    webLine_ = line;
    const std::size_t at = line.find("http://");
    // A line with "не запущена" or with no URL means the page is off; an empty base is returned,
    // and webLine_ keeps the text for the asserts.
    if (line.find("не запущена") != std::string::npos || at == std::string::npos) {
      return "";
    }
    const std::size_t end = line.find('/', at + 7);
    return line.substr(at, end - at);
  }

  // The same end-of-cycle marker in the server's output that the status test waits for.
  bool CycleDone() const { return server_->Output().find("Размер журнала ") != std::string::npos; }

  testing::Sandbox sandbox_;
  testing::HttpServer http_{sandbox_ / "www"};
  std::unique_ptr<testing::BackgroundTalver> server_;
  std::string webLine_;
  int starts_ = 0;
};

TEST_F(Web, EachAddressAnswersOrRefusesAndEscapesWhatComesFromOutside) {
  // Port 0 lets the system pick a free port; Start reads the real one back from the journal line.
  WriteSettings("127.0.0.1:0");
  const std::string base = Start();
  ASSERT_FALSE(base.empty()) << webLine_;
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(); }, 60)) << server_->Output();

  struct Case {
    std::string path;
    std::string method;
    long status;
    std::string contains;
  };
  // An empty `contains` matches any body, because find("") returns 0.
  const Case cases[] = {
      {"/", "GET", 200, "<table id=\"sources\">"},
      {"/", "HEAD", 200, ""},
      {"/journal", "GET", 200, "<table id=\"journal\">"},
      {"/status.json", "GET", 200, "\"allFresh\""},
      {"/metrics", "GET", 200, "talver_build_info{version=\"5.0.0.10\"} 1"},
      {"/source/0", "GET", 200, "<svg id=\"chart\""},
      {"/source/23", "GET", 404, "Нет источника"},  // a blank entry of the list
      {"/source/99", "GET", 404, "Нет источника"},
      {"/source/x", "GET", 404, ""},
      {"/source/../journal", "GET", 404, ""},
      {"/%2e%2e/%2e%2e/etc/passwd", "GET", 404, ""},
      {"/etc/passwd", "GET", 404, ""},
      {"/", "POST", 405, "GET и HEAD"},
      {"/metrics", "DELETE", 405, ""},
  };
  for (const Case& c : cases) {
    const Reply reply = Request(base + c.path, {}, c.method);
    EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path;
    EXPECT_NE(reply.body.find(c.contains), std::string::npos) << c.path << reply.body;
    // No reply, whatever its status, may carry file contents such as the "root:" of /etc/passwd.
    EXPECT_EQ(reply.body.find("root:"), std::string::npos) << c.path;
    if (c.method == "HEAD") {
      EXPECT_TRUE(reply.body.empty());
    }
    if (c.status == 405) {
      // Every 405 must name the allowed methods in its Allow header.
      EXPECT_NE(reply.headers.find("Allow: GET, HEAD"), std::string::npos) << reply.headers;
    }
  }
  // The journal's last lines, the newest last.
  const auto journal = testing::JournalLines(sandbox_.Path());
  ASSERT_GT(journal.size(), 200u);  // Rome's unreadable position sent it ten days back
  const std::string lines = Request(base + "/journal").body;
  // The journal page shows only the last 200 records.
  EXPECT_EQ(Count(lines, "<tr><td>"), 200u);
  // The newest journal text, taken after the first '>', must close the table body, so the newest
  // record is the last row.
  EXPECT_NE(
      lines.find(journal.back().substr(journal.back().find('>') + 1) + "</td></tr>\n</tbody>"),
      std::string::npos)
      << lines;

  // A request whose headers do not fit is turned away, and the server goes on.
  const Reply huge = Request(base + "/", {"X-Padding: " + std::string(64 * 1024, 'a')});
  EXPECT_EQ(huge.status, 431);
  EXPECT_EQ(Request(base + "/").status, 200);

  // A GIRO service's own words and a settings value, both hostile, arrive as text.
  const std::string page = Request(base + "/").body;
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The GIRO error text arrives escaped, the apostrophes as &#39;.
  EXPECT_NE(page.find("Unknown station &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td>&lt;script&gt;"), std::string::npos);  // Rome's last file
  EXPECT_EQ(Count(page, "<tr><td><a href=\"/source/"), 23u);
  EXPECT_NE(page.find("принят 19280K00.txt"), std::string::npos);

  // /status.json is what `talver --status --json` prints.
  const auto status = testing::RunTalverOutput(
      {"--status", "--json", "--data-dir", sandbox_.Path().string()}, "2019-10-07 10:20:30");
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(Request(base + "/status.json").body)),
            QJsonDocument::fromJson(QByteArray::fromStdString(status.output)))
      << status.exitCode << status.output;

  // The metrics read as the Prometheus text format, by Prometheus's own checker.
  const std::string metrics = Request(base + "/metrics").body;
  const auto file = sandbox_.Write("metrics.txt", metrics);
  // promtool must be on PATH; std::system returns 0 when it accepts the text.
  EXPECT_EQ(std::system(("promtool check metrics < " + file.string()).c_str()), 0) << metrics;
  EXPECT_NE(metrics.find("talver_files_taken_total{source=\"Moscow\"} 1"), std::string::npos);
  EXPECT_NE(metrics.find("talver_files_not_taken_total{source=\"Warsaw\",reason=\"refused\"} 1"),
            std::string::npos)
      << metrics;
  // The newest Moscow value is the 10 UT one, exposed in seconds: the millisecond count divided by
  // 1000.
  EXPECT_NE(metrics.find("talver_source_newest_value_timestamp_seconds{source=\"Moscow\"} " +
                         std::to_string(
                             DateTime{{2019, 10, 7}, 10, 0, 0, 0}.MillisecondsSinceEpoch() / 1000)),
            std::string::npos);
  // Exactly one finished cycle has been observed, and no cycle is running now.
  EXPECT_NE(metrics.find("talver_cycle_duration_seconds_count 1"), std::string::npos);
  EXPECT_NE(metrics.find("talver_cycle_running 0"), std::string::npos);
  EXPECT_EQ(server_->Stop(SIGTERM), 0) << server_->Output();
}

// A hundred clients at once while a cycle waits on a slow server: every one gets its page, and
// the cycle takes its file all the same.
TEST_F(Web, AHundredClientsAtOnceWhileACycleRuns) {
  // The local server holds Moscow's 10 UT file for 3 s, so the cycle is still running while the
  // clients arrive.
  sandbox_.Write("www/behaviour.json", R"({"/Moscow/data/19280K00.txt": {"stall_seconds": 3}})");
  WriteSettings("127.0.0.1:0");
  const std::string base = Start();
  ASSERT_FALSE(base.empty()) << webLine_;
  // The crowd starts only once the metrics report a running cycle.
  ASSERT_TRUE(testing::Eventually(
      [&] {
        return Request(base + "/metrics").body.find("talver_cycle_running 1") != std::string::npos;
      },
      30));
  // Atomic because all hundred threads may increment it at once.
  std::atomic<int> pages{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 100; ++i) {
    clients.emplace_back([&, i] {
      // Odd i asks for the index page and even i for source 0, fifty each.
      const Reply reply = Request(base + (i % 2 ? "/" : "/source/0"));
      if (reply.status == 200 && reply.body.find("</html>") != std::string::npos) {
        ++pages;
      }
    });
  }
  for (auto& client : clients) {
    client.join();
  }
  EXPECT_EQ(pages, 100);
  // The crowd was served before the stalled download ended.
  EXPECT_FALSE(CycleDone());  // the crowd came while the cycle ran
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(); }, 60)) << server_->Output();
  const auto journal = testing::JournalLines(sandbox_.Path());
  // The stalled file must be taken exactly once, neither lost nor fetched twice because of the
  // crowd.
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& line) {
                            return line.find("/Moscow/data/19280K00.txt принят.") !=
                                   std::string::npos;
                          }),
            1)
      << server_->Output();
  EXPECT_NE(Request(base + "/").body.find("принят 19280K00.txt"), std::string::npos);
  EXPECT_EQ(server_->Stop(SIGTERM), 0);
}

TEST_F(Web, APageOpenToOtherMachinesNeedsItsToken) {
  // An address open to other machines with no token: the page must not start.
  WriteSettings("0.0.0.0:0");
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(webLine_,
            " -> Веб-страница не запущена: адрес 0.0.0.0:0 доступен с других машин, а [HTTP] "
            "Token не задан.");
  // Without the page, the cycle still runs to its end.
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(); }, 60));  // the server works without it
  EXPECT_EQ(server_->Stop(SIGTERM), 0);

  WriteSettings("0.0.0.0:0", "s3cret-token");
  const std::string base = Start();
  ASSERT_FALSE(base.empty()) << webLine_;
  const std::string local = "http://127.0.0.1" + base.substr(base.rfind(':'));
  // These requests are refused: no header, a wrong token, the token with an extra suffix, and the
  // right token without the Bearer scheme.
  for (const std::vector<std::string>& headers : {std::vector<std::string>{},
                                                  {"Authorization: Bearer wrong"},
                                                  {"Authorization: Bearer s3cret-token2"},
                                                  {"Authorization: s3cret-token"}}) {
    const Reply reply = Request(local + "/metrics", headers);
    EXPECT_EQ(reply.status, 401) << (headers.empty() ? "" : headers[0]);
    EXPECT_NE(reply.headers.find("WWW-Authenticate: Bearer"), std::string::npos);
    EXPECT_EQ(reply.body.find("talver_"), std::string::npos);
  }
  EXPECT_EQ(Request(local + "/metrics", {"Authorization: Bearer s3cret-token"}).status, 200);
  // Even with the right token, a POST is still refused by the method check.
  EXPECT_EQ(Request(local + "/", {"Authorization: Bearer s3cret-token"}, "POST").status, 405);
  EXPECT_EQ(server_->Stop(SIGTERM), 0);
}

TEST_F(Web, ATakenPortIsNamedAndTheServerGoesOnWithoutThePage) {
  // Holds a loopback port so that the server's bind fails on it.
  const int taken = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  socklen_t length = sizeof address;
  // Port 0 was bound, so getsockname supplies the port the system actually assigned.
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string listen = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  WriteSettings(listen);
  EXPECT_EQ(Start(), "");
  EXPECT_EQ(webLine_,
            " -> Веб-страница не запущена: адрес " + listen + " занят (Address already in use).");
  // The cycle still completes and the process keeps running; the socket is closed only after the
  // server has stopped.
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(); }, 60)) << server_->Output();
  EXPECT_TRUE(server_->Running());
  EXPECT_EQ(server_->Stop(SIGTERM), 0);
  close(taken);
}

// Chromium, headless, loads the sources and the chart: the rows and the chart's paths are in
// the page it built, and its screenshots are kept beside the window's.
TEST_F(Web, ABrowserShowsTheSourcesAndTheChart) {
  // Nothing hostile here: the screenshots show an ordinary hour.
  std::string soundings;
  // Eleven soundings, 0 to 10 UT, with foF2 rising from 4.0 to 7.0 in steps of 0.3.
  for (int hour = 0; hour <= 10; ++hour) {
    soundings += std::string(soundings.empty() ? "" : ", ") + "[\"2019-10-07T" +
                 (hour < 10 ? "0" : "") + std::to_string(hour) +
                 ":00:00.000Z\", 90, {\"foF2\": \"" + FloatToStrSep('.', 4.0 + 0.3 * hour) + "\"}]";
  }
  sandbox_.Write("www/fastchar.json", "{\"MZ152\": {\"soundings\": [" + soundings +
                                          "]}, \"JR055\": {\"soundings\": [" + soundings + "]}}");
  sandbox_.Write(
      "www/text/daily-solar-indices.txt",
      testing::ReadSourceFile("tests/data/real/swpc_dsd/daily-solar-indices_issued_20260902.txt"));
  sandbox_.Write("www/text/daily-geomagnetic-indices.txt",
                 testing::ReadSourceFile(
                     "tests/data/real/swpc_dgd/daily-geomagnetic-indices_issued_20231008.txt"));
  sandbox_.Write("www/text/storm-corrections-today.txt", testing::StormText({{9, "10"}}));
  // Rome gets an ordinary last file, so nothing hostile reaches the screenshots.
  WriteSettings("127.0.0.1:0", "", "19280J00.txt");
  const std::string base = Start();
  ASSERT_FALSE(base.empty()) << webLine_;
  ASSERT_TRUE(testing::Eventually([&] { return CycleDone(); }, 60)) << server_->Output();
  // timeout ends a hung browser after 120 s. A user-data directory inside the sandbox keeps runs
  // apart.
  const std::string chromium =
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
      "--no-first-run --user-data-dir=" +
      (sandbox_ / "chromium").string() + " ";
  ASSERT_EQ(std::system("command -v chromium > /dev/null"), 0) << "chromium is not installed";

  // --dump-dom prints the DOM after the page's scripts have run, so these counts check what the
  // browser built.
  const std::string index = CommandOutput(chromium + "--dump-dom " + base + "/ 2>/dev/null");
  EXPECT_EQ(Count(index, "<tr><td><a href=\"/source/"), 23u) << index;
  EXPECT_NE(index.find("Московский центр мониторинга ионосферы (Парус)"), std::string::npos);
  const std::string source =
      CommandOutput(chromium + "--dump-dom " + base + "/source/0 2>/dev/null");
  EXPECT_EQ(Count(source, "<path class=\"band\""), 5u) << source;
  EXPECT_EQ(Count(source, "<path class=\"median\""), 1u);
  EXPECT_EQ(Count(source, "<path class=\"foF2Line\""), 1u);
  // One circle per sounding, 11 in all.
  EXPECT_EQ(Count(source, "<circle class=\"foF2\""), 11u);  // 0 … 10 UT
  EXPECT_NE(source.find("Данные актуальны на 10:00 07.10.2019"), std::string::npos) << source;

  const std::filesystem::path output = TALVER_TEST_OUTPUT;
  std::filesystem::create_directories(output);
  for (const auto& [path, name] :
       {std::pair{"/", "web-sources.png"}, std::pair{"/source/0", "web-source-0.png"}}) {
    const auto png = output / name;
    // An old screenshot is removed first, so a failed run cannot pass on a stale file.
    std::filesystem::remove(png);
    std::system((chromium + "--window-size=1280,1200 --screenshot=" + png.string() + " " + base +
                 path + " > /dev/null 2>&1")
                    .c_str());
    // Over 10 000 bytes is taken to mean that a real page was rendered, not an empty image.
    EXPECT_GT(FileSizeBytes(png), 10000) << png;
  }
  EXPECT_EQ(server_->Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace talver
