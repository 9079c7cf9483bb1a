// How long the standby takes to carry on when the active collector dies: two talver --headless
// on one PostgreSQL database, the active one killed (SIGKILL) in the middle of a catch-up, ten
// times; the figure is from the kill to the first file the new active one takes.
//
//   build/talver_failover [KILLS]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/Files.h"
#include "db/Schema.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Postgres.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace {

using namespace talver;
using Steady = std::chrono::steady_clock;

// Returns the data folder's journal lines, or none when reading throws. This lets the polls below
// run before any journal exists.
std::vector<std::string> Lines(const std::filesystem::path& data) {
  try {
    return testing::JournalLines(data);
  } catch (const std::exception&) {
    return {};
  }
}

// Journal lines of Moscow files taken.
int Taken(const std::filesystem::path& data) {
  int count = 0;
  for (const auto& line : Lines(data)) {
    // The condition adds 0 or 1 per line. A line with "не принят" also contains " принят.", so it
    // has to be excluded explicitly.
    count += line.find("/Moscow/data/") != std::string::npos &&
             line.find(" принят.") != std::string::npos &&
             line.find("не принят") == std::string::npos;
  }
  return count;
}

// True when any journal line contains the text. Each call rereads the whole journal.
bool Has(const std::filesystem::path& data, const std::string& text) {
  const auto lines = Lines(data);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace

int main(int argc, char** argv) {
  // Number of kills comes from the first argument, 10 by default.
  const int kills = argc > 1 ? std::atoi(argv[1]) : 10;
  // Line-buffered stdout, so each round's line appears at once even when the output is piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  testing::Sandbox sandbox;
  // Both web folders publish the same Moscow catch-up. Each gets a behaviour file with
  // delay_max_ms 60.
  testing::PublishMoscowCatchUp(sandbox.Path(), {"wwwA", "wwwB"});
  sandbox.Write("wwwA/behaviour.json", R"({"*": {"delay_max_ms": 60}})");
  sandbox.Write("wwwB/behaviour.json", R"({"*": {"delay_max_ms": 60}})");
  testing::PostgresCluster cluster;
  testing::HttpServer serverA(sandbox / "wwwA");
  testing::HttpServer serverB(sandbox / "wwwB");

  std::printf("failover: two collectors on one PostgreSQL, the active one killed in a catch-up\n");
  std::vector<double> seconds;
  for (int kill = 1; kill <= kills; ++kill) {
    // Each round gets a new database and new data folders (a1 and b1, then a2 and b2, and so on).
    // Journals from earlier rounds therefore never count.
    const std::string uri = cluster.NewDatabase();
    CreateDatabase(uri);
    std::vector<std::filesystem::path> folders;
    // Collector a talks to server A and collector b to server B, and both point at the same
    // database URI. The order in folders decides which one starts first.
    for (const auto& [name, server] : {std::pair{"a", &serverA}, std::pair{"b", &serverB}}) {
      const auto data = sandbox / (name + std::to_string(kill));
      std::filesystem::create_directories(data);
      testing::WriteLocalSettings(data, server->Port());
      const Settings settings(data / "talver.INI");
      settings.Write("BDIONO", "Database", uri);
      settings.Write("INET", "Connections", "1");
      folders.push_back(data);
    }
    testing::BackgroundTalver first({"--headless", "--data-dir", folders[0].string()},
                                    folders[0] / "out.log", "2019-10-07 10:20:00");
    // The first collector must report itself active within 60 s before the second starts, so the
    // second finds that role already taken.
    if (!testing::Eventually([&] { return Has(folders[0], "Сборщик активен"); }, 60)) {
      std::printf("kill %2d: the first collector did not become active\n", kill);
      return 1;
    }
    testing::BackgroundTalver second({"--headless", "--data-dir", folders[1].string()},
                                     folders[1] / "out.log", "2019-10-07 10:20:00");
    // The round goes on only when the second collector is standing by, the first has taken at
    // least 20 Moscow files and the second none. The kill then falls in the middle of the
    // catch-up.
    if (!testing::Eventually([&] { return Has(folders[1], "Сборщик в резерве"); }, 60) ||
        !testing::Eventually([&] { return Taken(folders[0]) >= 20; }, 60) ||
        Taken(folders[1]) != 0) {
      std::printf("kill %2d: the second collector did not stand by\n", kill);
      return 1;
    }
    // The kill falls anywhere in the standby's second between two tries, as it would.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500 + 150 * kill));
    // The pause grows by 150 ms a round: 1.65 s in round 1, 3.0 s in round 10. Timing starts just
    // before the kill.
    const auto killed = Steady::now();
    first.Stop(SIGKILL);
    // The takeover counts as done at the first Moscow file in the survivor's own journal.
    if (!testing::Eventually([&] { return Taken(folders[1]) >= 1; }, 120)) {
      std::printf("kill %2d: the standby took no file within 120 s\n", kill);
      return 1;
    }
    seconds.push_back(std::chrono::duration<double>(Steady::now() - killed).count());
    std::printf("kill %2d: first file taken by the new active one %.2f s after the kill\n", kill,
                seconds.back());
    // The survivor is stopped normally before the next round starts.
    second.Stop(SIGTERM);
  }
  std::sort(seconds.begin(), seconds.end());
  // For an even count this is the upper middle: with 10 results it is index 5, the sixth smallest.
  const double median = seconds[seconds.size() / 2];
  std::printf(
      "takeover over %zu kills: median %.2f s, longest %.2f s (bound: 60 s; the standby "
      "tries every second)\n",
      seconds.size(), median, seconds.back());
  // The run passes only if the slowest takeover is within 60 s, and the exit status follows that.
  std::printf("met: %s\n", seconds.back() <= 60 ? "yes" : "NO");
  return seconds.back() <= 60 ? 0 : 1;
}
