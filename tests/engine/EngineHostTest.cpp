/*
 * Runs the engine host against a local HTTP server and a sandbox program folder. The test checks
 * that a cycle request arriving while a cycle runs is refused with a status text and starts no
 * second fetch. Every source but Moscow points at an empty path, and FTP points at port 1, so the
 * Moscow download is the one slow step.
 */
#include "engine/EngineHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "services/Settings.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/RecordingDisplay.h"
#include "tests/support/Sandbox.h"
#include "tests/support/Process.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

// Polls the condition every 20 milliseconds. It returns true as soon as the condition holds, and
// false once the limit, 20 seconds by default, has passed.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

TEST(EngineHost, ASecondCycleIsRefusedWhileOneRuns) {
  testing::Sandbox sandbox;
  sandbox.CreateDatabaseFile();
  sandbox.Write("www/Moscow/data/19280F00.txt", testing::ParusFileText({}));
  // The server stalls two seconds on this file, which keeps the first cycle running long enough
  // for the second request to arrive during it.
  sandbox.Write("www/behaviour.json", R"({"/Moscow/data/19280F00.txt": {"stall_seconds": 2}})");
  testing::HttpServer server(sandbox / "www");
  const Settings settings(sandbox / "talver.INI");
  settings.Write("INET", "Online", "1");
  settings.Write("FILE", "FileName", "19280E00.txt");
  settings.Write("URL", "Moscow", server.Url("/Moscow/data/"));
  for (const char* key : {"Novosibirsk", "Rim", "Praga", "SwpcText"}) {
    settings.Write("URL", key, server.Url("/none/"));
  }
  settings.Write("FTP", "Host", "127.0.0.1");
  settings.Write("FTP", "Port", "1");
  testing::WriteFtpProducts(settings, 1);

  testing::RecordingDisplay display;
  // The fixed clock pins the date the cycle works from, and a zero startup wait lets Start begin
  // at once.
  const FixedClock clock(DateTime{{2019, 10, 7}, 5, 20, 0, 0});
  EngineOptions options;
  options.programFolder = sandbox.Path();
  options.startupWait = std::chrono::milliseconds(0);
  {
    EngineHost host(options, display, clock);
    host.Start();
    host.RequestCycle();
    ASSERT_TRUE(WaitFor([&] { return host.CycleRunning(); }));
    host.RequestCycle();
    const auto statuses = display.Statuses();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), kCycleRefusedText), statuses.end());
    ASSERT_TRUE(WaitFor([&] { return !host.CycleRunning(); }));
  }
  // The sources are fetched side by side, so the order of arrival says nothing; the refused
  // cycle must not have asked for the file a second time.
  const auto requested = server.RequestedPaths();
  EXPECT_EQ(std::count(requested.begin(), requested.end(), "/Moscow/data/19280F00.txt"), 1);
  // After the cycle, the FileName setting holds the name of the file that was downloaded.
  EXPECT_EQ(settings.Read("FILE", "FileName"), "19280F00.txt");
}

}  // namespace
}  // namespace talver
