// Concurrent HTTP(S) and FTP downloads into files: connections and TLS sessions reused per host,
// a cap on transfers per host, limits on every transfer, and a breaker for a host that stops
// answering. An FTP server gets one connection, anonymous and passive, kept for all its files.
// The engine holds it as an interface, so tests can pass their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talver {

struct FetchOptions {
  long connectTimeoutMs = 5000;
  // A transfer is aborted when no byte arrives for this long.
  long receiveTimeoutMs = 5000;
  // The whole transfer, however the bytes trickle.
  long transferTimeoutMs = 120000;
  std::int64_t maxBodyBytes = 64 * 1024 * 1024;
  // An extra CA bundle trusted beside the system's ones (empty: none).
  std::filesystem::path caFile;
  int connectionsPerHost = 4;
  // After this many transport failures in a row, a host's queued transfers are not sent. An FTP
  // server is given up at its first: its one connection is lost.
  int breakerFailures = 3;
  // FTP: the connection and its login, and the longest silence of a command or a transfer.
  long ftpConnectTimeoutMs = 10000;
  long ftpIdleTimeoutMs = 30000;
};

// A line of an FTP conversation, or libcurl's own words about it.
struct ProtocolLine {
  enum class Kind { Sent, Received, Info };
  Kind kind;
  std::string text;  // as sent or received, line ends included
};

enum class FetchOutcome {
  Saved,       // status 200, and the whole body is in the destination file
  Refused,     // no answer, an error, a cut-off body, or a status other than 200
  SaveFailed,  // status 200, but the body could not be written
  Skipped,     // never sent: its host stopped answering in this cycle
};

struct FetchResult {
  FetchOutcome outcome = FetchOutcome::Refused;
  long status = 0;
  std::string error;  // what went wrong, for the journal and the log
  // The host did not answer at all (refused, timed out, silent, TLS failure); an HTTP status
  // is an answer. For FTP: the connection was lost, or never made.
  bool transportFailure = false;
  // FTP: the transfer ran on a logged-in connection (a failure before that is one to connect).
  bool loggedIn = false;
  // The server asked for fewer requests (HTTP 429), now or earlier in the cycle: it is not
  // asked again in the cycle.
  bool rateLimited = false;
  // FTP: what was said on the connection for this file, in order.
  std::vector<ProtocolLine> protocol;
};

// How far a transfer has come.
struct FetchProgress {
  std::int64_t bytes = 0;
  std::int64_t announced = 0;  // FTP: the answer to SIZE; 0 before or without one
};

// Since the last Begin: transfers sent and the TCP connections they opened.
struct FetchCounts {
  int requests = 0;
  int connections = 0;
};

using FetchId = std::uint64_t;

class Fetcher {
 public:
  virtual ~Fetcher() = default;

  // A new cycle: drops whatever is queued or running, closes every breaker, takes the options.
  virtual void Begin(const FetchOptions& options) = 0;
  // Queues a GET of `url` into `destination`, written under a temporary name beside it and
  // renamed over it only when complete. Transfers of one host start in the order queued.
  virtual FetchId Submit(const std::string& url, const std::filesystem::path& destination) = 0;
  // The result once the transfer is done, handed over once; nullopt when `timeout` passes
  // first.
  virtual std::optional<FetchResult> Wait(FetchId id, std::chrono::milliseconds timeout) = 0;
  // Drops a transfer whose result is no longer wanted; a file it saved is removed.
  virtual void Cancel(FetchId id) = 0;
  virtual FetchCounts Counts() const = 0;
  // Whether the URL's server stopped answering in this cycle: its transfers are not sent.
  virtual bool GivenUp(const std::string& url) const = 0;
  // How far a transfer that runs has come; nullopt for one not running.
  virtual std::optional<FetchProgress> Progress(FetchId id) const = 0;
};

// libcurl's multi interface, driven by a thread of its own.
std::unique_ptr<Fetcher> MakeCurlFetcher();

// The host of a URL as it names it, with its port when it gives one: "127.0.0.1:8080".
std::string HostOf(const std::string& url);

// Whether a URL names a file on an FTP server.
bool IsFtpUrl(std::string_view url);

// libcurl's process-wide set-up; safe to call more than once.
void InitialiseCurl();

}  // namespace talver
