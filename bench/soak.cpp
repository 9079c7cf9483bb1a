// Ninety days of unattended running in a few minutes: the real engine, in this process, on a
// simulated clock, against real local HTTP(S) servers that publish a file every hour; one
// cycle per simulated hour, 2,160 in all. Every ten simulated days it prints what grows with
// uptime when something is wrong, each figure beside its target.
//
//   build/talver_soak [DAYS]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Files.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "db/Purge.h"
#include "db/Schema.h"
#include "engine/Engine.h"
#include "services/Journal.h"
#include "tests/support/DbAccess.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Sandbox.h"
#include "tests/support/SaoFixture.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/SwpcFixture.h"

namespace {

using namespace talver;

// Scans /proc/self/status for the first line starting with name and returns its first token after
// the name. "VmRSS:" gives the number without its "kB" unit. Returns "0" when the field is absent.
std::string StatusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) {
      std::istringstream fields(line.substr(std::string(name).size()));
      std::string value;
      fields >> value;
      return value;
    }
  }
  return "0";
}

// Counts the entries of /proc/self/fd, one per descriptor the process has open.
long OpenDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// User plus system CPU time of the whole process, in seconds, with the microsecond parts added in.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Sorts a copy of the values. For an even count it returns the upper middle; for none it returns
// 0.
double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Two(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

// Returns 0 for a missing or unreadable file, so an absent Log.txt or WAL file counts as empty.
std::int64_t SizeOf(const std::filesystem::path& file) {
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file, ignored);
  return ignored ? 0 : static_cast<std::int64_t>(size);
}

// What the servers publish at an hour: the Parus files of the three stations, the growing SAO
// day file of Prague, and the GIRO replica's soundings of the last eleven days.
class Publisher {
 public:
  explicit Publisher(const std::filesystem::path& root) : root_(root) {}

  // Publishes one hour: three identical Parus files, the SAO day file grown by one record, and the
  // GIRO JSON rewritten whole.
  void Hour(const DateTime& at) {
    testing::ParusFields fields;
    fields.year = std::to_string(at.date.year);
    fields.month = Two(at.date.month);
    fields.day = Two(at.date.day);
    fields.hour = Two(at.hour);
    // foF2 cycles through 4.10 to 8.10 with hour % 5; hour 13 gives "7.10".
    fields.foF2 = std::to_string(4 + at.hour % 5) + ".10";
    const std::string text = testing::ParusFileText(fields);
    const int day = at.date.DayOfYear();
    // The parus/38502 folder uses the unpadded day number, so day 45 is "45" there and "045" for
    // the other two.
    const std::string year2 = Two(at.date.year % 100);
    const std::string letter = HourToLetter(at.hour);
    Write("www/Moscow/data/" + year2 + DayNumber3(day) + letter + "00.txt", text);
    Write("www/Roma/data/" + year2 + DayNumber3(day) + letter + "00.txt", text);
    Write("www/parus/38502/" + year2 + std::to_string(day) + letter + "00.txt", text);

    // At hour 0 the day text starts over. Each SAO file then holds only its own day's records,
    // from hour 0 up to the current hour.
    if (at.hour == 0) {
      sao_.clear();
    }
    testing::SaoRecord record;
    record.year = at.date.year;
    record.dayOfYear = day;
    record.month = at.date.month;
    record.day = at.date.day;
    record.hour = at.hour;
    record.fields[testing::kFieldFoF2] = "5.500";
    sao_ += testing::SaoRecordText(record);
    // The name carries the four-digit year and three-digit day. The file is rewritten whole each
    // hour.
    Write("www/OneDaySecure/PQ052_" + std::to_string(at.date.year) + DayNumber3(day) + ".SAO",
          sao_);

    std::string soundings;
    // 265 hourly soundings, from 264 hours back up to the current hour inclusive. Every station
    // gets the same list.
    for (int back = 11 * 24; back >= 0; --back) {
      const DateTime sounded = at.AddMilliseconds(-std::int64_t{back} * 3600000);
      soundings += (soundings.empty() ? "" : ", ") + std::string("[\"") + sounded.date.Iso() + "T" +
                   Two(sounded.hour) +
                   ":00:00.000Z\", 90, {\"foF2\": " + "\"6.100\", \"M(D)\": \"3.10\"}]";
    }
    // The object is keyed by ursiCode. json starts as "{", so a size above 1 tells a later entry,
    // which needs a ", ", from the first.
    std::string json = "{";
    for (const Station* station : WorldListOrder()) {
      json += (json.size() > 1 ? ", " : "") + std::string("\"") + station->ursiCode +
              "\": {\"soundings\": [" + soundings + "]}";
    }
    Write("www/fastchar.json", json + "}");
  }

 private:
  // Creates folders as needed and replaces each file whole through WriteFileText.
  void Write(const std::string& relative, const std::string& text) {
    const auto file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    WriteFileText(file, text);
  }

  std::filesystem::path root_;
  // Text of the current day's SAO file, kept between calls so that each hour appends one record.
  std::string sao_;
};

}  // namespace

int main(int argc, char** argv) {
  // Number of days comes from the first argument, 90 by default; the run is days × 24 cycles.
  const int days = argc > 1 ? std::atoi(argv[1]) : 90;
  testing::Sandbox sandbox;
  const auto database = sandbox.CreateDatabaseFile();
  Publisher publish(sandbox.Path());
  // Cycles fall at minute 15 of each simulated hour.
  const DateTime start{{2019, 10, 7}, 0, 15, 0, 0};
  // Hour 0's files are published before the engine starts, so its first cycle, the catch-up, finds
  // them. The loop skips hour 0 for this reason.
  publish.Hour(start);
  sandbox.Write(
      "www/text/daily-solar-indices.txt",
      testing::ReadSourceFile("tests/data/real/swpc_dsd/daily-solar-indices_issued_20260902.txt"));
  sandbox.Write("www/text/daily-geomagnetic-indices.txt",
                testing::ReadSourceFile(
                    "tests/data/real/swpc_dgd/daily-geomagnetic-indices_issued_20231008.txt"));
  // The storm files are written once and stay the same for the whole run.
  sandbox.Write("www/text/storm-corrections-yesterday.txt", testing::StormText({{23, "6"}}));
  sandbox.Write("www/text/storm-corrections-today.txt", testing::StormText({{9, "10"}}));
  // The HTTPS server uses a test certificate; CAFile in the INI points the engine at it.
  const auto certificate = testing::MakeTestCertificate(sandbox.Path());
  testing::HttpServer http(sandbox / "www");
  testing::HttpServer https(sandbox / "www", certificate.certificate, certificate.key);
  const std::string base = http.Url("");
  const std::string secure = https.Url("");
  // Maps each source key to the local servers: the Parus and SAO sources over plain HTTP, the SWPC
  // and GIRO sources over HTTPS.
  sandbox.Write("talver.INI",
                "[INET]\nOnline=1\nCAFile=" + certificate.certificate.string() +
                    "\n[URL]\nMoscow=" + base + "/Moscow/data/\nRim=" + base +
                    "/Roma/data/\nNovosibirsk=" + base + "/parus/38502/\nPraga=" + base +
                    "/OneDaySecure/\nSwpcText=" + secure + "/text/\nDSD=" + secure +
                    "/text/daily-solar-indices.txt\nAK=" + secure +
                    "/text/daily-geomagnetic-indices.txt\nGiro=" + secure + "/fastchar/getbest\n");

  // The clock moves only when the loop calls Set, so each cycle sees exactly its simulated hour.
  FixedClock clock(start);
  NullDisplay display;  // a recorder would itself grow with the run
  NoTimers timers;
  EngineOptions options;
  options.programFolder = sandbox.Path();
  // Zero waits, so startup and the first cycle do not sleep in real time.
  options.startupWait = std::chrono::milliseconds(0);
  options.firstCycleWait = std::chrono::milliseconds(0);
  Engine engine(options, display, clock, timers);
  // Any result other than Ready ends the soak before the first cycle.
  if (engine.FormCreate() != StartUp::Ready) {
    std::cerr << "soak: the engine did not start\n";
    return 1;
  }

  // The purged tables, by family: the oldest row of each family is what retention bounds.
  struct Family {
    const char* name;
    std::vector<std::string> tables;
  };
  // Index 0 is Parus, 1 is world, 2 is SAO; any station kind other than Parus or Digisonde falls
  // under world.
  std::vector<Family> families{{"Parus", {}}, {"world", {}}, {"SAO", {}}};
  // Only tables that the purge covers are checked, as retention bounds only those.
  const std::vector<std::string> purged = PurgedTables();
  for (const Station& station : Stations()) {
    Family& family = station.kind == SourceKind::Parus       ? families[0]
                     : station.kind == SourceKind::Digisonde ? families[2]
                                                             : families[1];
    for (const StationTable& table : station.tables) {
      if (std::find(purged.begin(), purged.end(), table.name) != purged.end()) {
        family.tables.push_back(table.name);
      }
    }
  }

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("soak: %d days, one cycle an hour at HH:15 (simulated), real local servers\n", days);
  std::printf("%-4s %-13s %-9s %-9s %-17s %-11s %-38s %-13s %-9s\n", "day", "RSS KiB", "fds",
              "threads", "Log.txt bytes", "database", "oldest row Parus/world/SAO", "cycle ms",
              "CPU ms");
  std::printf("%-4s %-13s %-9s %-9s %-17s %-11s %-38s %-13s %-9s\n", "goal", "day 10 +1024",
              "day 10", "day 10", "<=2000000+cycle", "-", ">= cut-off - 1 day", "<=1.5x day 10",
              "-");
  long firstRss = 0;
  long firstFds = 0;
  long firstThreads = 0;
  double firstMedian = 0;
  bool ok = true;
  std::vector<double> walls;
  std::vector<double> cpus;
  std::int64_t largestLog = 0;
  std::int64_t largestCycleLog = 0;  // the most one cycle adds to Log.txt
  // One iteration per simulated hour, with a report after every 240 cycles.
  for (int hour = 0; hour < days * 24; ++hour) {
    const DateTime at = start.AddMilliseconds(std::int64_t{hour} * 3600000);
    clock.Set(at);
    if (hour > 0) {
      publish.Hour(at);
    }
    const std::int64_t logBefore = SizeOf(sandbox / "Log.txt");
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    // Each LoadINI call is the cycle being measured; the journal size is taken just before and
    // just after it.
    engine.LoadINI();
    const std::int64_t logAfter = SizeOf(sandbox / "Log.txt");
    if (hour > 0) {  // the first cycle is the ten-day catch-up
      walls.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart)
              .count());
      cpus.push_back((CpuSeconds() - cpuStart) * 1000);
      // A cycle after which the journal is no larger, as at a reset, adds no figure.
      if (logAfter > logBefore) {
        largestCycleLog = std::max(largestCycleLog, logAfter - logBefore);
      }
    }
    largestLog = std::max(largestLog, logAfter);
    // Reports come at hours 239, 479 and so on, the ends of days 10, 20 and onward.
    if ((hour + 1) % (24 * 10) != 0) {
      continue;
    }
    // Hour 239 gives (239 + 1) / 24 = day 10.
    const int day = (hour + 1) / 24;
    // The bound is one day looser than PurgeCutOff for the simulated date, as the goal line
    // states.
    const std::string cutOff = PurgeCutOff(at.date).AddDays(-1).Iso();
    std::string oldestRows;
    bool retained = true;
    {
      // The reader connection exists only inside this block.
      Database db(database);
      for (const Family& family : families) {
        std::string oldest = "-";
        for (const auto& table : family.tables) {
          // min(Data) is compared as text against the ISO cut-off string.
          const auto rows = db.Query("SELECT min(Data) FROM " + QuoteIdentifier(table)).rows;
          const std::string first = rows.empty() ? std::string() : AsText(rows[0][0]);
          // Empty tables give no value and are skipped; a family with no rows at all shows "-".
          if (!first.empty() && (oldest == "-" || first < oldest)) {
            oldest = first;
          }
        }
        oldestRows += (oldestRows.empty() ? "" : " ") + oldest;
        // Until day 31 nothing is old enough to purge yet.
        retained = retained && (day <= 31 || oldest == "-" || oldest >= cutOff);
      }
    }
    // Counted after the query above: SQLite keeps the closed reader's descriptor open (closing
    // it would drop the engine connection's locks) and reuses it at the next open.
    const long rss = std::atol(StatusField("VmRSS:").c_str());
    const long fds = OpenDescriptors();
    const long threads = std::atol(StatusField("Threads:").c_str());
    const double wall = Median(walls);
    const double cpu = Median(cpus);
    // Day 10's figures are the baseline that every later report is compared against; a run shorter
    // than 10 days prints no report rows.
    if (day == 10) {
      firstRss = rss;
      firstFds = fds;
      firstThreads = threads;
      firstMedian = wall;
    }
    // Targets: RSS at most 1024 KiB above day 10; the same descriptor and thread counts; a median
    // cycle within 1.5 times day 10's; every family retained; Log.txt no larger than the reset
    // size plus the most one cycle wrote.
    const bool rowOk = rss - firstRss <= 1024 && fds == firstFds && threads == firstThreads &&
                       wall <= 1.5 * firstMedian && retained &&
                       logAfter <= kJournalResetBytes + largestCycleLog;
    ok = ok && rowOk;
    const auto mark = [](bool met) { return met ? "ok" : "NO"; };
    char rssText[32];
    std::snprintf(rssText, sizeof rssText, "%ld %s", rss, mark(rss - firstRss <= 1024));
    char fdsText[32];
    std::snprintf(fdsText, sizeof fdsText, "%ld %s", fds, mark(fds == firstFds));
    char threadsText[32];
    std::snprintf(threadsText, sizeof threadsText, "%ld %s", threads,
                  mark(threads == firstThreads));
    char logText[32];
    std::snprintf(logText, sizeof logText, "%lld %s", static_cast<long long>(logAfter),
                  mark(logAfter <= kJournalResetBytes + largestCycleLog));
    char wallText[32];
    std::snprintf(wallText, sizeof wallText, "%.1f %s", wall, mark(wall <= 1.5 * firstMedian));
    // The database column is the SQLite file plus its WAL file.
    std::printf("%-4d %-13s %-9s %-9s %-17s %-11lld %-38s %-13s %-9.1f\n", day, rssText, fdsText,
                threadsText, logText,
                static_cast<long long>(SizeOf(database) + SizeOf(sandbox / "dbPrognoz.sqlite-wal")),
                (oldestRows + " (>= " + cutOff + ") " + mark(retained)).c_str(), wallText, cpu);
    // Medians cover only the cycles since the previous report.
    walls.clear();
    cpus.clear();
  }
  std::printf("largest Log.txt seen %lld bytes; the most one cycle wrote %lld bytes\n",
              static_cast<long long>(largestLog), static_cast<long long>(largestCycleLog));
  // Checked again at the end, because largestLog covers every cycle, not only the report points.
  ok = ok && largestLog <= kJournalResetBytes + largestCycleLog;
  std::printf("met: %s\n", ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
