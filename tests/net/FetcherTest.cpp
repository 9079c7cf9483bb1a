#include "net/Fetcher.h"

#include <gtest/gtest.h>

#include "common/Files.h"
#include "tests/support/NoProxy.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

using namespace std::chrono_literals;

FetchResult Await(Fetcher& fetcher, FetchId id) {
  const auto result = fetcher.Wait(id, 30s);
  EXPECT_TRUE(result.has_value());
  return result.value_or(FetchResult{});
}

FetchResult FetchOne(Fetcher& fetcher, const std::string& url,
                     const std::filesystem::path& destination) {
  return Await(fetcher, fetcher.Submit(url, destination));
}

class FetcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ClearProxyEnvironment();
    sandbox_.Write("www/day.txt", body_);
    sandbox_.Write("www/big.txt", std::string(5000, 'b'));
    std::filesystem::create_directories(sandbox_ / "Tmp");
  }
  void Behave(const std::string& json) { sandbox_.Write("www/behaviour.json", json); }
  std::vector<std::string> TmpEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox_ / "Tmp")) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  std::unique_ptr<Fetcher> Started(FetchOptions options = {}) {
    auto fetcher = MakeCurlFetcher();
    fetcher->Begin(options);
    return fetcher;
  }

  testing::Sandbox sandbox_;
  const std::string body_ = "line one\r\nline two\nthird\r\n";
  testing::HttpServer server_{sandbox_ / "www"};
};

TEST_F(FetcherTest, SavesTheWholeBodyUnderItsName) {
  auto fetcher = Started();
  sandbox_.Write("Tmp/day.txt", "an older copy, longer than the new one");
  const auto result = FetchOne(*fetcher, server_.Url("/day.txt"), sandbox_ / "Tmp/day.txt");
  ASSERT_EQ(result.outcome, FetchOutcome::Saved) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/day.txt"), body_);
  EXPECT_EQ(TmpEntries(), std::vector<std::string>{"day.txt"});
}

TEST_F(FetcherTest, FailedTransfersLeaveNoFileBehind) {
  Behave(R"({"/cut.txt": {"truncate": true}, "/error.txt": {"status": 500},
            "/slow.txt": {"stall_seconds": 4}})");
  sandbox_.Write("www/cut.txt", body_);
  sandbox_.Write("www/slow.txt", std::string(2000, 's'));
  FetchOptions options;
  options.receiveTimeoutMs = 1000;
  options.maxBodyBytes = 4000;
  auto fetcher = Started(options);
  const struct {
    std::string path;
    long status;
    bool transport;
  } cases[] = {{"/missing.txt", 404, false},
               {"/error.txt", 500, false},
               {"/cut.txt", 200, false},
               {"/slow.txt", 200, true},
               {"/big.txt", 200, false}};
  for (const auto& c : cases) {
    const auto result = FetchOne(*fetcher, server_.Url(c.path), sandbox_ / "Tmp/x.txt");
    EXPECT_EQ(result.outcome, FetchOutcome::Refused) << c.path;
    EXPECT_EQ(result.status, c.status) << c.path;
    EXPECT_EQ(result.transportFailure, c.transport) << c.path;
    EXPECT_FALSE(result.error.empty()) << c.path;
    EXPECT_TRUE(TmpEntries().empty()) << c.path;
  }
}

TEST_F(FetcherTest, ATricklingServerIsCutOffAtTheDeadline) {
  Behave(R"({"/day.txt": {"trickle_seconds": 0.3}})");
  FetchOptions options;
  options.transferTimeoutMs = 1500;
  auto fetcher = Started(options);
  const auto result = FetchOne(*fetcher, server_.Url("/day.txt"), sandbox_ / "Tmp/day.txt");
  EXPECT_EQ(result.outcome, FetchOutcome::Refused);
  EXPECT_TRUE(result.transportFailure);
  EXPECT_TRUE(TmpEntries().empty());
}

TEST_F(FetcherTest, FollowsRedirects) {
  Behave(R"({"/old.txt": {"redirect": "/day.txt"}})");
  auto fetcher = Started();
  const auto result = FetchOne(*fetcher, server_.Url("/old.txt"), sandbox_ / "Tmp/old.txt");
  ASSERT_EQ(result.outcome, FetchOutcome::Saved) << result.error;
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/old.txt"), body_);
}

TEST_F(FetcherTest, NoServerIsATransportFailureAndNoFolderFailsTheSave) {
  auto fetcher = Started();
  const int port = server_.Port();
  server_.Stop();
  const auto refused = FetchOne(*fetcher, "http://127.0.0.1:" + std::to_string(port) + "/day.txt",
                                sandbox_ / "Tmp/d.txt");
  EXPECT_EQ(refused.outcome, FetchOutcome::Refused);
  EXPECT_TRUE(refused.transportFailure);

  testing::HttpServer again(sandbox_ / "www");
  const auto unsaved = FetchOne(*fetcher, again.Url("/day.txt"), sandbox_ / "NoFolder/day.txt");
  EXPECT_EQ(unsaved.outcome, FetchOutcome::SaveFailed);
}

TEST_F(FetcherTest, ManyFilesOfOneHostShareAFewConnections) {
  Behave(R"({"*": {"delay_max_ms": 30}})");
  FetchOptions options;
  options.connectionsPerHost = 3;
  auto fetcher = Started(options);
  std::vector<FetchId> ids;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    sandbox_.Write("www/" + name, name);
    ids.push_back(fetcher->Submit(server_.Url("/" + name), sandbox_ / "Tmp" / name));
  }
  for (int i = 0; i < 24; ++i) {
    const auto result = Await(*fetcher, ids[static_cast<std::size_t>(i)]);
    ASSERT_EQ(result.outcome, FetchOutcome::Saved) << i << result.error;
    const std::string name = "f" + std::to_string(i) + ".txt";
    EXPECT_EQ(ReadFileText(sandbox_ / "Tmp" / name), name);
  }
  EXPECT_EQ(fetcher->Counts().requests, 24);
  EXPECT_LE(fetcher->Counts().connections, 3);
  EXPECT_LE(server_.Connections(), 3);
}

TEST_F(FetcherTest, ASilentHostIsGivenUpAfterThreeFailuresInARow) {
  Behave(R"({"*": {"silent": true}})");
  FetchOptions options;
  options.receiveTimeoutMs = 500;
  options.connectionsPerHost = 2;
  auto fetcher = Started(options);
  std::vector<FetchId> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back(fetcher->Submit(server_.Url("/day.txt"), sandbox_ / "Tmp" / std::to_string(i)));
  }
  int refused = 0;
  int skipped = 0;
  for (const FetchId id : ids) {
    const auto result = Await(*fetcher, id);
    if (result.outcome == FetchOutcome::Skipped) {
      ++skipped;
    } else {
      EXPECT_EQ(result.outcome, FetchOutcome::Refused);
      EXPECT_TRUE(result.transportFailure);
      ++refused;
    }
  }
  EXPECT_GE(refused, 3);
  EXPECT_LE(refused, 3 + 2);
  EXPECT_EQ(refused + skipped, 12);
  EXPECT_LE(server_.Connections(), 3 + 2);

  // Answers with an error status are answers: they never trip the breaker.
  Behave(R"({"*": {"status": 404}})");
  fetcher->Begin(options);
  ids.clear();
  for (int i = 0; i < 6; ++i) {
    ids.push_back(fetcher->Submit(server_.Url("/day.txt"), sandbox_ / "Tmp" / std::to_string(i)));
  }
  for (const FetchId id : ids) {
    const auto result = Await(*fetcher, id);
    EXPECT_EQ(result.outcome, FetchOutcome::Refused);
    EXPECT_FALSE(result.transportFailure);
  }
}

TEST_F(FetcherTest, CancelledAndDroppedTransfersLeaveNothing) {
  Behave(R"({"/slow.txt": {"stall_seconds": 2}})");
  sandbox_.Write("www/slow.txt", std::string(2000, 's'));
  auto fetcher = Started();
  const FetchId saved = fetcher->Submit(server_.Url("/day.txt"), sandbox_ / "Tmp/day.txt");
  const FetchId running = fetcher->Submit(server_.Url("/slow.txt"), sandbox_ / "Tmp/slow.txt");
  EXPECT_FALSE(fetcher->Wait(running, 200ms).has_value());
  fetcher->Cancel(running);
  std::this_thread::sleep_for(300ms);
  fetcher->Cancel(saved);  // done but never taken: its file goes too
  EXPECT_EQ(fetcher->Wait(saved, 1s).value_or(FetchResult{}).outcome, FetchOutcome::Refused);
  EXPECT_TRUE(TmpEntries().empty());

  const FetchId next = fetcher->Submit(server_.Url("/slow.txt"), sandbox_ / "Tmp/slow.txt");
  fetcher->Begin(FetchOptions{});  // a new cycle drops the old one's transfers
  EXPECT_FALSE(fetcher->Wait(next, 1s).value_or(FetchResult{}).outcome == FetchOutcome::Saved);
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(TmpEntries().empty());
}

TEST(FetcherHttps, VerifiesTheServerAgainstTheGivenBundle) {
  testing::ClearProxyEnvironment();
  testing::Sandbox sandbox;
  sandbox.Write("www/today.txt", "secure\n");
  const auto certificate = testing::MakeTestCertificate(sandbox.Path());
  testing::HttpServer server(sandbox / "www", certificate.certificate, certificate.key);

  auto fetcher = MakeCurlFetcher();
  fetcher->Begin(FetchOptions{});
  const auto untrusted = FetchOne(*fetcher, server.Url("/today.txt"), sandbox / "a.txt");
  EXPECT_EQ(untrusted.outcome, FetchOutcome::Refused);
  EXPECT_TRUE(untrusted.transportFailure);
  EXPECT_FALSE(std::filesystem::exists(sandbox / "a.txt"));

  FetchOptions options;
  options.caFile = certificate.certificate;
  fetcher->Begin(options);
  const auto trusted = FetchOne(*fetcher, server.Url("/today.txt"), sandbox / "b.txt");
  ASSERT_EQ(trusted.outcome, FetchOutcome::Saved) << trusted.error;
  EXPECT_EQ(ReadFileText(sandbox / "b.txt"), "secure\n");
}

TEST(HostOf, TheAuthorityAsTheUrlWritesIt) {
  const struct {
    const char* url;
    const char* host;
  } cases[] = {
      {"http://ionos.ingv.it/Moscow/data/19280F00.txt", "ionos.ingv.it"},
      {"https://127.0.0.1:8443/text/x.txt", "127.0.0.1:8443"},
      {"http://user@host.example:81", "host.example:81"},
      {"http://host.example?x=1", "host.example"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostOf(c.url), c.host) << c.url;
  }
}

}  // namespace
}  // namespace talver
