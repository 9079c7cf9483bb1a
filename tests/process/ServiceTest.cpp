// talver-server as systemd runs it: log lines with their levels when standard error is the
// journal, READY=1, a status line and the watchdog on the notification socket, and a Log.txt
// that logrotate truncated is followed rather than written back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "common/Files.h"
#include "common/Text.h"
#include "db/Schema.h"
#include "services/Journal.h"
#include "services/Settings.h"
#include "tests/support/ParusFixture.h"
#include "tests/support/Process.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

// The notification socket a unit gives its service, as a datagram socket the test reads.
class NotifySocket {
 public:
  explicit NotifySocket(const std::filesystem::path& path) : path_(path.string()) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ~NotifySocket() { close(fd_); }
  const std::string& Path() const { return path_; }

  // Every message that came, until one of each start given came or `seconds` passed.
  std::vector<std::string> Collect(const std::vector<std::string>& starts, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    const auto complete = [&] {
      for (const auto& start : starts) {
        bool seen = false;
        for (const auto& message : messages_) {
          seen = seen || message.rfind(start, 0) == 0;
        }
        if (!seen) {
          return false;
        }
      }
      return true;
    };
    while (!complete() && std::chrono::steady_clock::now() < end) {
      char buffer[4096];
      const ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        messages_.emplace_back(buffer, static_cast<std::size_t>(got));
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return messages_;
  }

 private:
  std::string path_;
  int fd_ = -1;
  std::vector<std::string> messages_;
};

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& start) {
  for (const auto& line : lines) {
    if (line.rfind(start, 0) == 0) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (const auto line : SplitLines(text)) {
    lines.emplace_back(line);
  }
  return lines;
}

class Service : public ::testing::Test {
 protected:
  Service() {
    testing::ParusFields fields;
    fields.hour = "09";
    sandbox_.Write("www/Moscow/data/19280J00.txt", testing::ParusFileText(fields));
  }

  std::filesystem::path DataWithDatabase() {
    CreateDatabase(sandbox_ / "dbPrognoz.sqlite");
    testing::WriteLocalSettings(sandbox_.Path(), http_.Port());
    Settings(sandbox_ / "talver.INI").Write("FILE", "FileName", "19280I00.txt");
    return sandbox_.Path();
  }

  testing::ChildSetup UnderSystemd(const NotifySocket& notify) const {
    testing::ChildSetup setup;
    setup.executable = TALVER_SERVER_EXECUTABLE;
    setup.journalStream = true;
    setup.environment = {{"NOTIFY_SOCKET", notify.Path()}, {"WATCHDOG_USEC", "2000000"}};
    return setup;
  }

  testing::Sandbox sandbox_;
  testing::HttpServer http_{sandbox_ / "www"};
};

TEST_F(Service, LevelsReadinessStatusAndWatchdogReachTheSupervisor) {
  const auto data = DataWithDatabase();
  NotifySocket notify(sandbox_ / "notify");
  testing::BackgroundTalver server({"--headless", "--data-dir", data.string()},
                                   sandbox_ / "out.log", "2019-10-07 10:20:00",
                                   UnderSystemd(notify));
  ASSERT_TRUE(server.WaitForOutput("Размер журнала ", 60)) << server.Output();
  const std::string status =
      "STATUS=Свежие данные: 0 из 22 источников; последний цикл: принято файлов 1";
  const auto messages = notify.Collect({"READY=1", status, "WATCHDOG=1"}, 20);
  EXPECT_EQ(server.Stop(SIGTERM), 0);

  EXPECT_TRUE(AnyStartsWith(messages, "READY=1"));
  EXPECT_TRUE(AnyStartsWith(messages, status)) << ::testing::PrintToString(messages);
  EXPECT_TRUE(AnyStartsWith(messages, "WATCHDOG=1"));
  const auto lines = Lines(server.Output());
  for (const auto& line : lines) {
    EXPECT_TRUE(line.rfind("<3>", 0) == 0 || line.rfind("<4>", 0) == 0 ||
                line.rfind("<6>", 0) == 0 || line.rfind("<7>", 0) == 0)
        << line;
  }
  EXPECT_TRUE(AnyStartsWith(lines, "<6>Интернет подключен"));
  EXPECT_TRUE(AnyStartsWith(lines, "<6>Данные актуальны на 09:00"));
  EXPECT_TRUE(AnyStartsWith(lines, "<4>Файл 19280K00.txt не принят."));  // not yet published
  EXPECT_TRUE(AnyStartsWith(lines, "<7>  " + http_.Url("/Moscow/data/19280K00.txt")));
}

TEST_F(Service, AStartUpThatCannotWorkIsAnErrorAndNeverReady) {
  testing::WriteLocalSettings(sandbox_.Path(), http_.Port());  // no database
  NotifySocket notify(sandbox_ / "notify");
  testing::BackgroundTalver server({"--headless", "--data-dir", sandbox_.Path().string()},
                                   sandbox_ / "out.log", "", UnderSystemd(notify));
  for (int i = 0; i < 200 && server.Running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(server.Stop(SIGKILL), 1) << server.Output();
  const auto lines = Lines(server.Output());
  EXPECT_TRUE(
      AnyStartsWith(lines, "<3>D0CCAE0C: Ошибка при подключении к базе ионосферных данных."))
      << server.Output();
  EXPECT_TRUE(AnyStartsWith(lines, "<3>talver: запуск не удался: база данных не открывается"));
  EXPECT_FALSE(AnyStartsWith(notify.Collect({"READY=1"}, 1), "READY=1"));
}

TEST_F(Service, ALogTruncatedByLogrotateStartsShortAndTheOldLinesStayAway) {
  const auto data = DataWithDatabase();
  // The first cycle runs at start-up, the next one at 10:15:00.
  testing::BackgroundTalver server({"--headless", "--data-dir", data.string()},
                                   sandbox_ / "out.log", "2019-10-07 10:14:40");
  ASSERT_TRUE(server.WaitForOutput("Размер журнала ", 60)) << server.Output();
  const std::string before = ReadFileText(data / "Log.txt");
  ASSERT_NE(before.find("ОТКРЫТИЕ  ПРОГРАММЫ."), std::string::npos);
  // What copytruncate does: copy the file away, then cut it to nothing in place.
  WriteFileText(data / "Log.txt.1", before);
  std::filesystem::resize_file(data / "Log.txt", 0);

  const auto cycles = [&] {
    const std::string output = server.Output();
    std::size_t count = 0;
    for (std::size_t at = output.find("Размер журнала "); at != std::string::npos;
         at = output.find("Размер журнала ", at + 1)) {
      ++count;
    }
    return count;
  };
  for (int i = 0; i < 400 && cycles() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(cycles(), 2u) << server.Output();
  EXPECT_EQ(server.Stop(SIGTERM), 0);

  const std::string after = ReadFileText(data / "Log.txt");
  EXPECT_EQ(after.find("ОТКРЫТИЕ  ПРОГРАММЫ."), std::string::npos) << after;
  EXPECT_NE(after.find("19280K00.txt не принят."), std::string::npos) << after;
  EXPECT_NE(after.find("ЗАКРЫТИЕ ПРОГРАММЫ."), std::string::npos);
  EXPECT_LT(after.size(), before.size() + 400);
  EXPECT_EQ(ParseJournalFile(after).front().text, "");  // the second cycle's separator
}

}  // namespace
}  // namespace talver
