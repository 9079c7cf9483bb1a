/*
 * Serves the read-only web page, a JSON status and Prometheus metrics over HTTP. Start parses
 * [HTTP] Listen, resolves it and refuses an address reachable from other machines when no token is
 * set. It then binds its own socket and hands it to a libmicrohttpd daemon with a pool of threads.
 * For each request the daemon calls Respond, which passes the method, path and Authorization
 * header to Answer. Answer checks the token and the method, then Page routes by path. Page builds
 * its reply from settings re-read for that request, the engine's latest snapshot and the
 * listener's own read-only database connection, which databaseMutex_ guards. WithWebPage puts the
 * listener into the engine's options, so the engine calls Start.
 */
#include "app/web/WebListener.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/StatusCommand.h"
#include "app/web/WebPages.h"
#include "assessment/Freshness.h"
#include "assessment/SourceList.h"
#include "assessment/SourcesOverview.h"
#include "common/Text.h"
#include "common/Version.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "engine/Engine.h"
#include "services/Settings.h"

namespace talver {

namespace {

// Limits that keep a client from taking more than its share.
constexpr unsigned kMaxConnections = 256;
// Bounds what one connection may hold for its request line and headers, 32 KiB, so a client with
// huge headers is cut off instead of growing memory.
constexpr std::size_t kConnectionMemoryBytes = 32 * 1024;  // the request line and headers
// Seconds a connection may stay silent before the daemon closes it.
constexpr unsigned kIdleTimeoutSeconds = 15;
constexpr unsigned kThreads = 4;
// Queue length passed to listen() for connections not yet accepted.
constexpr int kBacklog = 128;
// How much of Log.txt's end /journal reads: its last lines, never the whole file.
constexpr std::streamoff kJournalTailBytes = 256 * 1024;

// Equal texts take the same time to compare whatever their contents, so a token cannot be
// guessed a character at a time.
bool SameSecret(std::string_view a, std::string_view b) {
  // A length mismatch sets a bit before the loop. The loop always walks all of a, XORing with zero
  // past b's end, so no index goes out of range. Example: "Bearer x" against "Bearer xy" differs
  // in size, so difference is 1 and the result is false.
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
  }
  return difference == 0;
}

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) {
      return true;
    }
    return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

// The journal's last records, from the end of the file alone.
std::vector<JournalRecord> JournalTail(const std::filesystem::path& file, std::size_t count) {
  // A missing or unreadable log gives an empty journal page, not an error.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return {};
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // Reading starts at most kJournalTailBytes before the end; a smaller file is read whole from 0.
  const std::streamoff start = std::max<std::streamoff>(0, size - kJournalTailBytes);
  in.seekg(start);
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  // Keeps only what was actually read, in case the file shrank between tellg and read.
  tail.resize(static_cast<std::size_t>(in.gcount()));
  // When reading began mid-file, the first line is probably cut, so it is dropped up to its
  // newline. A tail with no newline at all is dropped entirely.
  if (start > 0) {
    const std::size_t lineEnd = tail.find('\n');
    tail.erase(0, lineEnd == std::string::npos ? tail.size() : lineEnd + 1);  // a cut line
  }
  std::vector<JournalRecord> records = ParseJournalFile(tail);
  // Keeps only the newest `count` records, the last ones parsed.
  if (records.size() > count) {
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(count));
  }
  return records;
}

// The state panel of one source, as the window would show it.
class PanelDisplay final : public NullDisplay {
 public:
  // Collects what LastData shows into a SourcePanel. Display calls it does not override fall
  // through to NullDisplay.
  explicit PanelDisplay(SourcePanel& panel) : panel_(panel) {}
  void ShowFreshness(std::string_view text, std::optional<Colour> colour) override {
    panel_.freshness = std::string(text);
    // A freshness text without a colour keeps whatever colour was set before.
    if (colour) {
      panel_.freshnessColour = colour;
    }
  }
  void ShowIonosphereState(const IonosphereView& view) override { panel_.state = view; }
  void ShowFof2Chart(const Fof2ChartView& view) override { panel_.chart = view; }
  void ShowMessage(const MessageBox& box) override { panel_.messages.push_back(box.text); }

 private:
  SourcePanel& panel_;
};

WebReply Plain(int status, std::string_view title, std::string_view text) {
  WebReply reply;
  reply.status = status;
  reply.body = MessagePage(title, text);
  return reply;
}

MHD_Result Respond(void* listener, MHD_Connection* connection, const char* url, const char* method,
                   const char* /*version*/, const char* /*uploadData*/, std::size_t* uploadSize,
                   void** requestState) {
  // The address of this static marks a request as already answered. libmicrohttpd calls the
  // handler again with the same requestState for each chunk of a body, and those calls must not
  // queue a second reply.
  static int answered;
  if (*requestState == &answered) {
    *uploadSize = 0;  // a body nobody asked for is read and dropped
    return MHD_YES;
  }
  *requestState = &answered;
  // A missing header becomes an empty string, which fails the token check whenever a token is set.
  const char* authorization =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
  WebReply reply;
  try {
    reply = static_cast<WebListener*>(listener)->Answer(method, url,
                                                        authorization ? authorization : "");
  } catch (const std::exception& error) {
    reply = Plain(MHD_HTTP_INTERNAL_SERVER_ERROR, "Ошибка", error.what());
  }
  MHD_Response* response =
      MHD_create_response_from_buffer(reply.body.size(), reply.body.data(), MHD_RESPMEM_MUST_COPY);
  // Returning MHD_NO makes libmicrohttpd close the connection.
  if (!response) {
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  // The pages use no scripts. Only the inline style element and same-origin images are allowed.
  MHD_add_response_header(response, "Content-Security-Policy",
                          "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'");
  for (const auto& [name, value] : reply.headers) {
    MHD_add_response_header(response, name.c_str(), value.c_str());
  }
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
  // Dropping our reference right after queueing is the library's usual pattern: the queued
  // response keeps its own.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  text = Trim(text);
  std::string_view host;
  std::string_view port;
  // Bracketed form: "[::1]:8080" gives host "::1" and port "8080". The ':' must follow ']'
  // directly, and something must come after it.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || text.find(':') != colon) {
      return std::nullopt;
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  ListenAddress address;
  // Port 0: any free one, named in the journal.
  if (host.empty() || port.empty() ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
      !ParseWholeNumber(port, address.port) || address.port > 65535) {
    // Reached when the port has a sign, a space or another non-digit, or is above 65535. An empty
    // host or port lands here too.
    return std::nullopt;
  }
  address.host = std::string(host);
  return address;
}

void WebListener::DaemonStop::operator()(MHD_Daemon* daemon) const {
  MHD_stop_daemon(daemon);
}

WebListener::WebListener(std::filesystem::path programFolder, const SnapshotBoard& board,
                         const Clock& clock)
    : programFolder_(std::move(programFolder)), board_(board), clock_(clock) {}

WebListener::~WebListener() = default;

std::vector<std::string> WebListener::Start(const Config& config) {
  const std::string& listen = config.http.listen;
  // An empty Listen means no page, and nothing to report.
  if (listen.empty()) {
    return {};
  }
  const std::string refused = "Веб-страница не запущена: ";
  const auto address = ParseListenAddress(listen);
  if (!address) {
    return {refused + "[HTTP] Listen=" + listen + " не читается (нужно адрес:порт)."};
  }
  // AI_NUMERICSERV because the port is always digits. Only the first resolved address is used
  // below.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address->port);
  if (const int error = getaddrinfo(address->host.c_str(), port.c_str(), &hints, &found);
      error != 0) {
    return {refused + "адрес " + listen + " не найден (" + gai_strerror(error) + ")."};
  }
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  // The loopback test looks at the first resolved address, the one that is bound.
  if (!IsLoopback(found->ai_addr) && config.http.token.empty()) {
    return {refused + "адрес " + listen + " доступен с других машин, а [HTTP] Token не задан."};
  }
  // SOCK_CLOEXEC keeps the listening socket out of any child process started later.
  const int socket = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    return {refused + "адрес " + listen + ": " + std::strerror(errno) + "."};
  }
  const int on = 1;
  // Lets a restarted server bind the port while old connections linger in TIME_WAIT; failure here
  // is ignored.
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(socket, found->ai_addr, found->ai_addrlen) != 0 || ::listen(socket, kBacklog) != 0) {
    const int error = errno;
    close(socket);
    return {refused + "адрес " + listen + (error == EADDRINUSE ? " занят" : "") + " (" +
            std::strerror(error) + ")."};
  }
  // The token is stored only once the socket listens, just before the daemon that uses it starts.
  token_ = config.http.token;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  // libmicrohttpd must be told the family of the socket it is handed.
  if (found->ai_family == AF_INET6) {
    flags |= MHD_USE_IPv6;
  }
  // The daemon takes over the listening socket and gets this listener as Respond's first argument.
  // The limits above apply per daemon and per connection.
  daemon_.reset(MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Respond, this, MHD_OPTION_LISTEN_SOCKET, socket,
      MHD_OPTION_CONNECTION_LIMIT, kMaxConnections, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      kConnectionMemoryBytes, MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds,
      MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_END));
  if (!daemon_) {
    // The daemon did not start, so the socket is still ours to close.
    close(socket);
    return {refused + "адрес " + listen + ": сервер HTTP не запустился."};
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  // Reads the port actually bound, which differs from the configured one when that was 0.
  getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  const bool v6 = address->host.find(':') != std::string::npos;
  return {"Веб-страница: http://" + (v6 ? "[" + address->host + "]" : address->host) + ":" +
          std::to_string(port_) + "/" +
          (token_.empty() ? "" : " (запросы — с заголовком Authorization: Bearer)")};
}

WebReply WebListener::Answer(std::string_view method, std::string_view path,
                             std::string_view authorization) {
  // The token is checked before the method, so a request without the key learns nothing more. The
  // header must equal "Bearer " followed by the token exactly, case and spacing included.
  if (!token_.empty() && !SameSecret(authorization, "Bearer " + token_)) {
    WebReply reply = Plain(401, "Нужен ключ доступа",
                           "Запрос должен нести заголовок Authorization: Bearer и ключ "
                           "из [HTTP] Token.");
    reply.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"talver\"");
    return reply;
  }
  if (method != "GET" && method != "HEAD") {
    WebReply reply = Plain(405, "Только чтение", "Сервер отвечает лишь на GET и HEAD.");
    reply.headers.emplace_back("Allow", "GET, HEAD");
    return reply;
  }
  return Page(path);
}

// Opened lazily, with the busy timeout converted from seconds to milliseconds (5 becomes 5000).
// Reset after a DatabaseError, so the next request reconnects.
Database& WebListener::Connection(const Config& config) {
  if (!database_) {
    database_ =
        std::make_unique<Database>(DatabasePathIn(config, programFolder_),
                                   config.bdiono.busyTimeoutSeconds * 1000, Access::ReadOnly);
  }
  return *database_;
}

WebReply WebListener::Page(std::string_view path) {
  // The journal needs neither settings nor the database.
  if (path == "/journal") {
    WebReply reply;
    reply.body = JournalPage(JournalTail(programFolder_ / "Log.txt", kJournalLinesShown));
    return reply;
  }
  int index = -1;
  constexpr std::string_view kSource = "/source/";
  // "/source/N" takes 1 to 4 digits. "/source/", "/source/12345" and "/source/1a" are all 404. For
  // every other path index stays -1.
  if (path.substr(0, kSource.size()) == kSource) {
    const std::string_view number = path.substr(kSource.size());
    if (number.empty() || number.size() > 4 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !ParseWholeNumber(number, index)) {
      return Plain(404, "Нет такой страницы", "Нет источника с таким номером.");
    }
  } else if (path != "/" && path != "/status.json" && path != "/metrics") {
    return Plain(404, "Нет такой страницы", "Такой страницы у сервера нет.");
  }

  // Settings are read for each request, so edits show without a restart.
  const Settings settings(SettingsFileIn(programFolder_));
  const Config config = ReadConfig(settings);
  // Holding the shared_ptr keeps this snapshot alive even if the engine publishes a newer one
  // meanwhile.
  const std::shared_ptr<const ServerSnapshot> snapshot = board_.Latest();
  const DateTime now = clock_.NowUtc();
  // One connection is shared by the pool's threads, so the lock covers all page building that uses
  // it.
  const std::lock_guard lock(databaseMutex_);
  try {
    Database& database = Connection(config);
    WebReply reply;
    if (index >= 0) {
      const std::vector<const Station*> added = ReadAddedStations(config.giro.stations).stations;
      const std::vector<std::string> captions = SourceListCaptions(added);
      // Out-of-range numbers stop here, before captions is indexed with them.
      if (!SourceAt(index, added)) {
        return Plain(404, "Нет такой страницы", "Нет источника с таким номером.");
      }
      SourcePanel panel;
      panel.index = index;
      panel.caption = captions[static_cast<std::size_t>(index)];
      PanelDisplay display(panel);
      // LastData fills the panel through PanelDisplay's overrides.
      LastData(database, display, index, clock_, added);
      reply.body = SourcePage(panel);
      return reply;
    }
    const auto rows = SourcesOverview(database, settings, snapshot->outcomes, now);
    if (path == "/status.json") {
      reply.contentType = "application/json";
      reply.body = StatusJson(rows, ReadStatusCollector(StatusFileIn(programFolder_)));
    } else if (path == "/metrics") {
      reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
      reply.body = MetricsText(rows, *snapshot, kVersionNumbers);
    } else {
      reply.body = IndexPage(rows, *snapshot, now);
    }
    return reply;
  } catch (const DatabaseError& error) {
    database_.reset();  // the next request opens it again
    return Plain(503, "База данных недоступна", error.what());
  }
}

// The lambda captures the listener by reference, so the listener must outlive the engine's use of
// these options.
EngineOptions WithWebPage(EngineOptions options, SnapshotBoard& board, WebListener& listener) {
  options.board = &board;
  options.startListener = [&listener](const Config& config) { return listener.Start(config); };
  return options;
}

}  // namespace talver
