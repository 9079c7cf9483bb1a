// The read-only web page and the Prometheus metrics of a running server, on [HTTP] Listen:
// a libmicrohttpd daemon with threads of its own. It answers from the snapshot the engine
// publishes and from a read-only database connection of its own, so that no client, slow or
// hostile, ever holds up a cycle or the engine's connection.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Clock.h"
#include "engine/Engine.h"
#include "services/Config.h"
#include "services/Snapshot.h"

struct MHD_Daemon;

namespace talver {

class Database;

// "host:port", "[v6 address]:port".
struct ListenAddress {
  std::string host;
  int port = 0;
};
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// What the listener sends for one request.
struct WebReply {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// How many journal lines /journal shows.
inline constexpr std::size_t kJournalLinesShown = 200;

class WebListener {
 public:
  WebListener(std::filesystem::path programFolder, const SnapshotBoard& board, const Clock& clock);
  ~WebListener();  // waits for the requests being answered
  WebListener(const WebListener&) = delete;
  WebListener& operator=(const WebListener&) = delete;

  // Starts listening where the settings say. The lines say what became of it, for the journal:
  // where the page is, or why it is not there.
  std::vector<std::string> Start(const Config& config);
  // The port listened on; 0 when not listening.
  int Port() const { return port_; }

  // One request. `authorization` is the request's Authorization header, empty without one.
  WebReply Answer(std::string_view method, std::string_view path, std::string_view authorization);

 private:
  WebReply Page(std::string_view path);
  // The listener's own read-only connection, opened at first use and again after a failure;
  // the caller holds databaseMutex_.
  Database& Connection(const Config& config);

  std::filesystem::path programFolder_;
  const SnapshotBoard& board_;
  const Clock& clock_;
  std::string token_;
  int port_ = 0;
  std::mutex databaseMutex_;
  std::unique_ptr<Database> database_;
  struct DaemonStop {
    void operator()(MHD_Daemon* daemon) const;
  };
  // Last, so that it stops before anything its threads use goes.
  std::unique_ptr<MHD_Daemon, DaemonStop> daemon_;
};

// The engine's options with the web page beside it: the engine publishes to `board`, and starts
// `listener` once its start-up is ready.
EngineOptions WithWebPage(EngineOptions options, SnapshotBoard& board, WebListener& listener);

}  // namespace talver
