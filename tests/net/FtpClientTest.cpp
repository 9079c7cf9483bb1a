/*
 * Tests FtpClient on its own against a local FTP server process, going through Connect (which logs
 * in), ChangeDir, Get into a local file, and Disconnect. Recording turns each event callback into
 * strings in a Recorded, so the tests can count the commands sent and the replies received and can
 * read the progress reports of a transfer. Failures are raised as FtpError. Its ConnectionLost
 * tells a refused file, after which the same connection keeps serving, apart from a lost
 * connection.
 */
#include "net/FtpClient.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/Files.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

struct Recorded {
  std::vector<std::string> sent;
  std::vector<std::string> received;
  std::vector<std::string> status;
  std::vector<std::string> work;  // "begin", "<bytes>", "end"
};

// The lambdas capture r by reference, so the Recorded must outlive every client that uses these
// events.
FtpEvents Recording(Recorded& r) {
  FtpEvents events;
  events.sent = [&r](std::string_view d) { r.sent.emplace_back(d); };
  events.received = [&r](std::string_view d) { r.received.emplace_back(d); };
  events.status = [&r](std::string_view t) { r.status.emplace_back(t); };
  events.workBegin = [&r](std::int64_t) { r.work.emplace_back("begin"); };
  // Each progress report is stored as bytes read so far and the announced size, for example
  // "3018/3018".
  events.work = [&r](std::int64_t bytes, std::int64_t announced) {
    r.work.push_back(std::to_string(bytes) + "/" + std::to_string(announced));
  };
  events.workEnd = [&r] { r.work.emplace_back("end"); };
  return events;
}

class FtpClientTest : public ::testing::Test {
 protected:
  FtpClientTest() {
    sandbox_.Write("ftp/pub/latest/DSD.txt", content_);
    std::filesystem::create_directories(sandbox_ / "Tmp");
  }
  testing::Sandbox sandbox_;
  const std::string content_ = std::string(3000, 'x') + "\r\n2019 10 07  68\r\n";
};

TEST_F(FtpClientTest, OneConnectionForDirectoryAndTransfer) {
  testing::FtpServer server(sandbox_ / "ftp");
  Recorded recorded;
  FtpClient client(Recording(recorded));
  client.Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(client.Connected());
  client.ChangeDir("/pub/latest");
  // Written after ChangeDir and before Get; it is longer than nothing, so the comparison shows the
  // old file was replaced whole.
  sandbox_.Write("Tmp/DSD.txt", "an older copy that is longer than nothing at all");
  client.Get("DSD.txt", sandbox_ / "Tmp/DSD.txt");
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/DSD.txt"), content_);
  client.Disconnect();
  EXPECT_FALSE(client.Connected());

  // Counts the lines that start with start, using the same prefix test as Count in the fetcher
  // tests.
  const auto count = [](const std::vector<std::string>& lines, const std::string& start) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  };
  EXPECT_EQ(count(recorded.sent, "USER anonymous\r\n"), 1);  // logged in once for everything
  EXPECT_EQ(count(recorded.sent, "CWD /pub/latest"), 1);
  EXPECT_EQ(count(recorded.sent, "SIZE DSD.txt"), 1);
  EXPECT_EQ(count(recorded.sent, "RETR DSD.txt"), 1);
  EXPECT_EQ(count(recorded.sent, "REST"), 0);  // never resumes
  EXPECT_GE(count(recorded.received, "230"), 1);
  EXPECT_FALSE(recorded.status.empty());
  ASSERT_GE(recorded.work.size(), 3u);
  EXPECT_EQ(recorded.work.front(), "begin");
  const std::string size = std::to_string(content_.size());
  // The last report before "end" must show all 3018 bytes read out of 3018 announced.
  EXPECT_EQ(recorded.work[recorded.work.size() - 2], size + "/" + size);
  EXPECT_EQ(recorded.work.back(), "end");
}

TEST_F(FtpClientTest, ErrorsOfTheServerRaiseAndLeaveNoFile) {
  testing::FtpServer server(sandbox_ / "ftp", false);
  Recorded recorded;
  FtpClient client(Recording(recorded));
  client.Connect("127.0.0.1", server.Port());
  EXPECT_THROW(client.ChangeDir("/pub/nowhere"), FtpError);
  client.ChangeDir("/pub/latest");
  // The fixture puts only DSD.txt on the server, so this Get fails and must leave Tmp empty.
  EXPECT_THROW(client.Get("AK.txt", sandbox_ / "Tmp/AK.txt"), FtpError);
  EXPECT_TRUE(std::filesystem::is_empty(sandbox_ / "Tmp"));
  client.Get("DSD.txt", sandbox_ / "Tmp/DSD.txt");              // the connection is still good
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/DSD.txt"), content_);  // without a size from SIZE
}

TEST_F(FtpClientTest, TheAnnouncedSizeIsCheckedNotObeyed) {
  for (const char* name : {"short.txt", "long.txt", "refused.txt", "big.txt", "gone.txt"}) {
    sandbox_.Write(std::string("ftp/pub/latest/") + name, content_);
  }
  sandbox_.Write("ftp/pub/latest/small.txt", "2019 10 07\n");
  sandbox_.Write("ftp-behaviour.json", R"({"short.txt": {"size": 100},
      "long.txt": {"size": 999999}, "refused.txt": {"refuse": true}, "gone.txt": {"drop": true}})");
  testing::FtpServer server(sandbox_ / "ftp", true, sandbox_ / "ftp-behaviour.json");
  FtpOptions options;
  // 2000 bytes is below the 3018 of content_, so this client refuses big.txt, while roomy, at 64
  // MiB, takes any of these files.
  options.maxBodyBytes = 2000;
  Recorded recorded;
  FtpClient client(Recording(recorded), options);
  client.Connect("127.0.0.1", server.Port());
  client.ChangeDir("/pub/latest");
  options.maxBodyBytes = 64 * 1024 * 1024;
  // Both clients record into the same Recorded; the test reads only the exceptions and files.
  FtpClient roomy(Recording(recorded), options);
  roomy.Connect("127.0.0.1", server.Port());
  roomy.ChangeDir("/pub/latest");

  // Announced short: read to the end all the same.
  roomy.Get("short.txt", sandbox_ / "Tmp/short.txt");
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/short.txt"), content_);
  const struct {
    FtpClient& client;
    const char* file;
    bool connectionLost;
  } refused[] = {
      {roomy, "long.txt", false},     // fewer bytes than announced
      {roomy, "refused.txt", false},  // 550
      {roomy, "missing.txt", false},  // 550, no such file
      {client, "big.txt", false},     // over the body cap
      {roomy, "gone.txt", true},      // the server hangs up
  };
  for (const auto& c : refused) {
    try {
      c.client.Get(c.file, sandbox_ / "Tmp" / c.file);
      // Reached only if Get did not throw, which counts as a failure.
      ADD_FAILURE() << c.file << " was taken";
    } catch (const FtpError& error) {
      EXPECT_EQ(error.ConnectionLost(), c.connectionLost) << c.file << ": " << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(sandbox_ / "Tmp" / c.file)) << c.file;
    // Only a connection that was not lost is used again for small.txt.
    if (!c.connectionLost) {
      c.client.Get("small.txt", sandbox_ / "Tmp/small.txt");  // the connection still serves
    }
  }
}

TEST(FtpClient, NoServerRaisesOnConnect) {
  Recorded recorded;
  FtpClient client(Recording(recorded));
  // Nothing listens on port 1; afterwards the client is not connected, and ChangeDir throws.
  EXPECT_THROW(client.Connect("127.0.0.1", 1), FtpError);
  EXPECT_FALSE(client.Connected());
  EXPECT_THROW(client.ChangeDir("/pub"), FtpError);
}

}  // namespace
}  // namespace talver
