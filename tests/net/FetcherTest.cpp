/*
 * Tests the fetcher against local HTTP, HTTPS and FTP server processes in a sandbox folder. The
 * tests check what each transfer ends as (saved, refused, skipped or save failed), which files it
 * leaves behind, and how connections and failing hosts are handled. Each test makes a fetcher with
 * MakeCurlFetcher, opens a cycle with Begin and its options, and then passes URLs to Submit and
 * collects the results with Wait through Await and FetchOne. How the server answers is set by a
 * JSON file written into the served folder. Calling Begin again starts a new cycle, which clears
 * the given-up hosts and drops the transfers still running.
 */
#include "net/Fetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/Files.h"
#include "tests/support/NoProxy.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ServerProcess.h"

namespace talver {
namespace {

using namespace std::chrono_literals;

// A timeout records a test failure and returns a default FetchResult instead of throwing on the
// empty optional, so the caller's own checks then fail on its fields.
FetchResult Await(Fetcher& fetcher, FetchId id) {
  const auto result = fetcher.Wait(id, 30s);
  EXPECT_TRUE(result.has_value());
  return result.value_or(FetchResult{});
}

// Blocks until this transfer ends, so each call finishes before the next one is submitted.
FetchResult FetchOne(Fetcher& fetcher, const std::string& url,
                     const std::filesystem::path& destination) {
  return Await(fetcher, fetcher.Submit(url, destination));
}

class FetcherTest : public ::testing::Test {
 protected:
  // Proxy variables are cleared before any request so that requests to the local server are not
  // sent through a proxy.
  void SetUp() override {
    testing::ClearProxyEnvironment();
    sandbox_.Write("www/day.txt", body_);
    // 5000 bytes, above the 4000-byte maxBodyBytes that the failure test sets, so that file must
    // be refused there.
    sandbox_.Write("www/big.txt", std::string(5000, 'b'));
    // Tmp is where downloads go; TmpEntries lists it to show that no partial or temporary file is
    // left.
    std::filesystem::create_directories(sandbox_ / "Tmp");
  }
  // Tests rewrite this file while the server runs, between batches of requests, to change how
  // later requests are answered.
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
  // Mixes CRLF and bare LF, so an exact comparison shows the body is stored byte for byte.
  const std::string body_ = "line one\r\nline two\nthird\r\n";
  testing::HttpServer server_{sandbox_ / "www"};
};

TEST_F(FetcherTest, SavesTheWholeBodyUnderItsName) {
  auto fetcher = Started();
  // Longer than the new body, so writing over it in place would leave its tail and fail the
  // comparison.
  sandbox_.Write("Tmp/day.txt", "an older copy, longer than the new one");
  const auto result = FetchOne(*fetcher, server_.Url("/day.txt"), sandbox_ / "Tmp/day.txt");
  ASSERT_EQ(result.outcome, FetchOutcome::Saved) << result.error;
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/day.txt"), body_);
  // Only the final file exists: no temporary file is left beside it.
  EXPECT_EQ(TmpEntries(), std::vector<std::string>{"day.txt"});
}

TEST_F(FetcherTest, FailedTransfersLeaveNoFileBehind) {
  Behave(R"({"/cut.txt": {"truncate": true}, "/error.txt": {"status": 500},
            "/slow.txt": {"stall_seconds": 4}})");
  sandbox_.Write("www/cut.txt", body_);
  sandbox_.Write("www/slow.txt", std::string(2000, 's'));
  FetchOptions options;
  // One second is below the four-second stall of slow.txt; 4000 bytes is below the 5000 of
  // big.txt.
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
  // Every case writes to the same x.txt, so an empty Tmp after each one shows that no failure
  // leaves a file.
  for (const auto& c : cases) {
    const auto result = FetchOne(*fetcher, server_.Url(c.path), sandbox_ / "Tmp/x.txt");
    EXPECT_EQ(result.outcome, FetchOutcome::Refused) << c.path;
    EXPECT_EQ(result.status, c.status) << c.path;
    // Only the stalled body counts as a transport failure; an error status, a cut body and an
    // oversize body are refused with the server's status.
    EXPECT_EQ(result.transportFailure, c.transport) << c.path;
    EXPECT_FALSE(result.error.empty()) << c.path;
    EXPECT_TRUE(TmpEntries().empty()) << c.path;
  }
}

TEST_F(FetcherTest, ATricklingServerIsCutOffAtTheDeadline) {
  Behave(R"({"/day.txt": {"trickle_seconds": 0.3}})");
  FetchOptions options;
  // Data keeps arriving, so the overall transfer limit of 1500 ms is what ends this one, and it is
  // reported as a transport failure.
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
  // The body of the redirect target is saved under the destination given for the old name.
  EXPECT_EQ(ReadFileText(sandbox_ / "Tmp/old.txt"), body_);
}

TEST_F(FetcherTest, NoServerIsATransportFailureAndNoFolderFailsTheSave) {
  auto fetcher = Started();
  // The port is read before stopping, so the URL points at a port where nothing listens.
  const int port = server_.Port();
  server_.Stop();
  const auto refused = FetchOne(*fetcher, "http://127.0.0.1:" + std::to_string(port) + "/day.txt",
                                sandbox_ / "Tmp/d.txt");
  EXPECT_EQ(refused.outcome, FetchOutcome::Refused);
  EXPECT_TRUE(refused.transportFailure);

  testing::HttpServer again(sandbox_ / "www");
  // NoFolder is never created, so the download succeeds but the save fails, which is reported
  // apart from Refused.
  const auto unsaved = FetchOne(*fetcher, again.Url("/day.txt"), sandbox_ / "NoFolder/day.txt");
  EXPECT_EQ(unsaved.outcome, FetchOutcome::SaveFailed);
}

TEST_F(FetcherTest, ManyFilesOfOneHostShareAFewConnections) {
  Behave(R"({"*": {"delay_max_ms": 30}})");
  FetchOptions options;
  // 24 files with up to 30 ms delay each, and at most 3 connections per host: the counts below
  // show that requests reuse connections instead of opening one per file.
  options.connectionsPerHost = 3;
  auto fetcher = Started(options);
  std::vector<FetchId> ids;
  for (int i = 0; i < 24; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    sandbox_.Write("www/" + name, name);
    // All 24 are submitted before any wait, so they are queued together and compete for the three
    // connections.
    ids.push_back(fetcher->Submit(server_.Url("/" + name), sandbox_ / "Tmp" / name));
  }
  for (int i = 0; i < 24; ++i) {
    // Results are taken in submit order; each id yields the result of its own file.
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
  // The silent server never answers, so each transfer fails after the 500 ms receive timeout.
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
  // Two transfers can still be running when the third failure gives the host up, so between 3 and
  // 3+2 are refused and the rest are skipped.
  EXPECT_GE(refused, 3);
  EXPECT_LE(refused, 3 + 2);
  EXPECT_EQ(refused + skipped, 12);
  EXPECT_LE(server_.Connections(), 3 + 2);

  // Answers with an error status are answers: they never trip the breaker.
  Behave(R"({"*": {"status": 404}})");
  // The new cycle clears the given-up state left by the silent batch, so these six requests reach
  // the server.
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

// With one transfer at a time, exactly the third failure in a row gives the host up: the
// fourth file is never sent.
TEST_F(FetcherTest, AHostIsGivenUpAtExactlyItsThreshold) {
  const int port = server_.Port();
  server_.Stop();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/day.txt";
  FetchOptions options;
  options.connectionsPerHost = 1;
  auto fetcher = Started(options);
  // Trace with a threshold of 3: fetches 1 to 3 are refused as transport failures, GivenUp turns
  // true after the third, and fetches 4 and 5 are skipped.
  for (int i = 1; i <= 5; ++i) {
    const auto result = FetchOne(*fetcher, url, sandbox_ / "Tmp/d.txt");
    if (i <= options.breakerFailures) {
      EXPECT_EQ(result.outcome, FetchOutcome::Refused) << i;
      EXPECT_TRUE(result.transportFailure) << i;
    } else {
      EXPECT_EQ(result.outcome, FetchOutcome::Skipped) << i;
    }
    EXPECT_EQ(fetcher->GivenUp(url), i >= options.breakerFailures) << i;
  }
  // The same authority under https is not reported as given up, so the given-up state tells
  // schemes apart.
  EXPECT_FALSE(fetcher->GivenUp(server_.Url("/other.txt").replace(0, 4, "https")));
  fetcher->Begin(options);  // a new cycle asks again
  EXPECT_FALSE(fetcher->GivenUp(url));
}

TEST_F(FetcherTest, CancelledAndDroppedTransfersLeaveNothing) {
  Behave(R"({"/slow.txt": {"stall_seconds": 2}})");
  sandbox_.Write("www/slow.txt", std::string(2000, 's'));
  auto fetcher = Started();
  const FetchId saved = fetcher->Submit(server_.Url("/day.txt"), sandbox_ / "Tmp/day.txt");
  const FetchId running = fetcher->Submit(server_.Url("/slow.txt"), sandbox_ / "Tmp/slow.txt");
  // slow.txt stalls for two seconds, so a 200 ms wait returns nothing while it runs.
  EXPECT_FALSE(fetcher->Wait(running, 200ms).has_value());
  fetcher->Cancel(running);
  // Gives the cancel time to take effect before Tmp is checked.
  std::this_thread::sleep_for(300ms);
  fetcher->Cancel(saved);  // done but never taken: its file goes too
  // A cancelled transfer is reported as refused, even one that had already finished.
  EXPECT_EQ(fetcher->Wait(saved, 1s).value_or(FetchResult{}).outcome, FetchOutcome::Refused);
  EXPECT_TRUE(TmpEntries().empty());

  const FetchId next = fetcher->Submit(server_.Url("/slow.txt"), sandbox_ / "Tmp/slow.txt");
  fetcher->Begin(FetchOptions{});  // a new cycle drops the old one's transfers
  // Only checks that the transfer was not saved: it may come back refused or not at all.
  EXPECT_FALSE(fetcher->Wait(next, 1s).value_or(FetchResult{}).outcome == FetchOutcome::Saved);
  // Waits so that a transfer the new cycle failed to stop would have time to leave a file.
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
  // The test certificate is not in the default trust store, so the TLS check fails as a transport
  // failure and no file is written.
  const auto untrusted = FetchOne(*fetcher, server.Url("/today.txt"), sandbox / "a.txt");
  EXPECT_EQ(untrusted.outcome, FetchOutcome::Refused);
  EXPECT_TRUE(untrusted.transportFailure);
  EXPECT_FALSE(std::filesystem::exists(sandbox / "a.txt"));

  FetchOptions options;
  // Trusting the test certificate takes effect with the next Begin.
  options.caFile = certificate.certificate;
  fetcher->Begin(options);
  const auto trusted = FetchOne(*fetcher, server.Url("/today.txt"), sandbox / "b.txt");
  ASSERT_EQ(trusted.outcome, FetchOutcome::Saved) << trusted.error;
  EXPECT_EQ(ReadFileText(sandbox / "b.txt"), "secure\n");
}

// HostOf keeps the port, drops the scheme and user info, and stops at the query.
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

namespace talver {
namespace {

// rfind with position 0 is a prefix test; an empty start matches every line of that kind.
int Count(const std::vector<ProtocolLine>& lines, ProtocolLine::Kind kind,
          const std::string& start) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const ProtocolLine& line) {
    return line.kind == kind && line.text.rfind(start, 0) == 0;
  }));
}

class FetcherFtp : public ::testing::Test {
 protected:
  FetcherFtp() {
    testing::ClearProxyEnvironment();
    sandbox_.Write("ftp/pub/latest/DSD.txt", content_);
    sandbox_.Write("ftp/pub/latest/AK.txt", "ak\n");
    sandbox_.Write("ftp/pub/lists/Warsaw_iono.txt", "warsaw\n");
    std::filesystem::create_directories(sandbox_ / "Tmp");
  }
  std::string Url(const testing::FtpServer& server, const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/%2F" + path;
  }
  std::filesystem::path Local(const std::string& name) const { return sandbox_ / "Tmp" / name; }

  testing::Sandbox sandbox_;
  // 3018 bytes in all: 3000 x's and then an 18-byte CRLF line.
  const std::string content_ = std::string(3000, 'x') + "\r\n2019 10 07  68\r\n";
};

// Anonymous and passive on one connection for every file of the server: one login, one CWD per
// directory, one SIZE per file, never a REST; the talk comes with each file.
TEST_F(FetcherFtp, OneConnectionForEveryFileOfTheServer) {
  testing::FtpServer server(sandbox_ / "ftp");
  auto fetcher = MakeCurlFetcher();
  fetcher->Begin(FetchOptions{});
  // Longer than the new content, so a write in place would leave its tail and fail the comparison
  // below.
  sandbox_.Write("Tmp/DSD.txt", "an older copy that is longer than nothing at all");
  std::vector<ProtocolLine> talk;
  for (const std::string path :
       {"pub/latest/DSD.txt", "pub/latest/AK.txt", "pub/lists/Warsaw_iono.txt"}) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const auto result = FetchOne(*fetcher, Url(server, path), Local(name));
    ASSERT_EQ(result.outcome, FetchOutcome::Saved) << path << ": " << result.error;
    EXPECT_TRUE(result.loggedIn) << path;
    // The protocol lines of all three results are joined, so the counts below cover the whole
    // session.
    talk.insert(talk.end(), result.protocol.begin(), result.protocol.end());
  }
  EXPECT_EQ(ReadFileText(Local("DSD.txt")), content_);
  EXPECT_EQ(ReadFileText(Local("Warsaw_iono.txt")), "warsaw\n");
  using Kind = ProtocolLine::Kind;
  EXPECT_EQ(Count(talk, Kind::Sent, "USER anonymous\r\n"), 1);
  EXPECT_EQ(Count(talk, Kind::Sent, "CWD /pub/latest"), 1);
  EXPECT_EQ(Count(talk, Kind::Sent, "CWD /pub/lists"), 1);
  EXPECT_EQ(Count(talk, Kind::Sent, "SIZE "), 3);
  EXPECT_EQ(Count(talk, Kind::Sent, "RETR "), 3);
  // Passive mode is set up again for each file's data connection.
  EXPECT_EQ(Count(talk, Kind::Sent, "EPSV"), 3);
  EXPECT_EQ(Count(talk, Kind::Sent, "REST"), 0);
  // A single login reply across three files shows that the control connection was reused.
  EXPECT_EQ(Count(talk, Kind::Received, "230"), 1);
  EXPECT_GE(Count(talk, Kind::Info, ""), 1);
}

TEST_F(FetcherFtp, TheAnnouncedSizeIsCheckedNotObeyed) {
  for (const char* name : {"short.txt", "long.txt", "refused.txt", "big.txt", "gone.txt"}) {
    sandbox_.Write(std::string("ftp/pub/latest/") + name, content_);
  }
  sandbox_.Write("ftp/pub/latest/small.txt", "2019 10 07\n");
  sandbox_.Write("ftp-behaviour.json", R"({"short.txt": {"size": 100},
      "long.txt": {"size": 999999}, "refused.txt": {"refuse": true}, "gone.txt": {"drop": true}})");
  testing::FtpServer server(sandbox_ / "ftp", true, sandbox_ / "ftp-behaviour.json");
  FetchOptions options;
  // The cap lies between the 3018 bytes of content_ and the 4000 bytes of big.txt, so only big.txt
  // exceeds it.
  options.maxBodyBytes = 3500;
  // Rewritten after the loop gave it content_, so this file is the one over the cap.
  sandbox_.Write("ftp/pub/latest/big.txt", std::string(4000, 'b'));
  auto fetcher = MakeCurlFetcher();
  fetcher->Begin(options);

  // Announced short: read to the end all the same.
  const auto shortly = FetchOne(*fetcher, Url(server, "pub/latest/short.txt"), Local("short.txt"));
  ASSERT_EQ(shortly.outcome, FetchOutcome::Saved) << shortly.error;
  EXPECT_EQ(ReadFileText(Local("short.txt")), content_);
  const struct {
    const char* file;
    bool connectionLost;
  } refused[] = {
      {"long.txt", false},     // fewer bytes than announced
      {"refused.txt", false},  // 550
      {"missing.txt", false},  // 550, no such file
      {"big.txt", false},      // over the body cap
      {"gone.txt", true},      // the server hangs up
  };
  for (const auto& c : refused) {
    const auto result =
        FetchOne(*fetcher, Url(server, std::string("pub/latest/") + c.file), Local(c.file));
    EXPECT_EQ(result.outcome, FetchOutcome::Refused) << c.file;
    EXPECT_EQ(result.transportFailure, c.connectionLost) << c.file << ": " << result.error;
    EXPECT_FALSE(std::filesystem::exists(Local(c.file))) << c.file;
    const auto next = FetchOne(*fetcher, Url(server, "pub/latest/small.txt"), Local("small.txt"));
    // The connection still serves after a refused file; a lost one gives the server up.
    EXPECT_EQ(next.outcome, c.connectionLost ? FetchOutcome::Skipped : FetchOutcome::Saved)
        << c.file << ": " << next.error;
  }
}

TEST_F(FetcherFtp, AServerWithoutSizeOrDirectoryStillServesTheRest) {
  testing::FtpServer server(sandbox_ / "ftp", false);
  auto fetcher = MakeCurlFetcher();
  fetcher->Begin(FetchOptions{});
  // A missing directory is refused as an answer, not a transport failure, and the host keeps
  // serving.
  const auto nowhere = FetchOne(*fetcher, Url(server, "pub/nowhere/DSD.txt"), Local("DSD.txt"));
  EXPECT_EQ(nowhere.outcome, FetchOutcome::Refused);
  EXPECT_FALSE(nowhere.transportFailure) << nowhere.error;
  const auto dsd = FetchOne(*fetcher, Url(server, "pub/latest/DSD.txt"), Local("DSD.txt"));
  ASSERT_EQ(dsd.outcome, FetchOutcome::Saved) << dsd.error;
  EXPECT_EQ(ReadFileText(Local("DSD.txt")), content_);
}

TEST_F(FetcherFtp, NoServerIsNeverLoggedInAndGivenUpAtOnce) {
  auto fetcher = MakeCurlFetcher();
  fetcher->Begin(FetchOptions{});
  // Nothing listens on port 1, so the connection fails before any login.
  const std::string url = "ftp://127.0.0.1:1/%2Fpub/latest/DSD.txt";
  const auto first = FetchOne(*fetcher, url, Local("DSD.txt"));
  EXPECT_EQ(first.outcome, FetchOutcome::Refused);
  EXPECT_TRUE(first.transportFailure);
  EXPECT_FALSE(first.loggedIn);
  // A single failed connection gives an FTP host up at once, with no threshold of three as for
  // HTTP.
  EXPECT_TRUE(fetcher->GivenUp(url));
  EXPECT_EQ(FetchOne(*fetcher, "ftp://127.0.0.1:1/%2Fpub/latest/AK.txt", Local("AK.txt")).outcome,
            FetchOutcome::Skipped);
}

}  // namespace
}  // namespace talver
