/*
 * Downloads URLs to files through libcurl on one worker thread. Callers Submit a URL and
 * destination under mutex_; the job is queued per host key and later collected with Wait. The
 * worker drives a curl multi handle and starts queued jobs within per-host caps. It writes each
 * body to a temporary file that is renamed into place on success, then stores the result and
 * signals done_. Consecutive transport failures, or a 429, trip a per-host breaker that turns the
 * host's remaining queue into Skipped results. Begin opens a new cycle by bumping generation_, and
 * the worker drops transfers of older generations. Apart from curl_multi_wakeup, only the worker
 * touches multi_ and transfers_ until the destructor joins it.
 */
#include "net/Fetcher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Text.h"
#include "common/Version.h"

namespace talver {

// curl_global_init is not thread-safe, so it runs once per process.
void InitialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsFtpUrl(std::string_view url) {
  return url.size() > 6 && EqualsIgnoreCase(url.substr(0, 6), "ftp://");
}

std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  const std::size_t at = authority.rfind('@');
  return at == std::string::npos ? authority : authority.substr(at + 1);
}

namespace {

using Clock = std::chrono::steady_clock;

// Servers see who asks, and which version: a polite client of public data says so.
const std::string kUserAgentText = std::string("talver/") + kVersionNumbers +
                                   " (ionospheric data collector)";
const char* const kUserAgent = kUserAgentText.c_str();

// The breaker's key: a host on another scheme is another server.
std::string HostKey(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::string prefix = scheme == std::string::npos ? "" : url.substr(0, scheme + 3);
  return ToUpperAscii(prefix + HostOf(url));
}

// An FTP failure that concerns one file only (no such file, refused, cut short); any other
// leaves the connection lost or never made.
bool IsFtpFileFailure(CURLcode code) {
  // The server answered in these cases, so Outcome does not count them toward the breaker.
  switch (code) {
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_PARTIAL_FILE:
    case CURLE_QUOTE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
      return true;
    default:
      return false;
  }
}

// Failures that mean the host did not answer at all.
bool IsTransportFailure(CURLcode code) {
  // Only these HTTP-side codes count toward the breaker. Any other failure, such as an error
  // status, resets the failure count.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return true;
    default:
      return false;
  }
}

// A transfer as the worker thread runs it.
struct Transfer {
  FetchId id = 0;
  // This ties the transfer to the Begin cycle it was started in, so that DropUnwanted and Finish
  // can tell stale transfers apart.
  std::uint64_t generation = 0;
  std::string hostKey;
  bool ftp = false;
  CURL* curl = nullptr;
  curl_slist* prequote = nullptr;
  std::vector<ProtocolLine> protocol;
  std::int64_t announced = -1;  // FTP: the answer to SIZE
  bool loggedIn = false;        // FTP: a 230 came
  bool answered = false;        // FTP: any reply came
  bool greeted = false;         // FTP: a 220 came, so the connection is a new one
  std::filesystem::path destination;
  // This holds the mkstemp pattern until the file is created, and the real name after that.
  std::filesystem::path temporary;
  std::FILE* file = nullptr;
  std::int64_t written = 0;
  std::int64_t cap = 0;
  long receiveTimeoutMs = 0;
  bool saveFailed = false;
  bool tooLarge = false;
  // Every libcurl callback refreshes this time, and Run finishes a transfer as stalled when it
  // goes quiet too long.
  Clock::time_point lastActivity = Clock::now();
  char error[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (file) {
      std::fclose(file);
    }
    if (curl) {
      curl_easy_cleanup(curl);
    }
    curl_slist_free_all(prequote);
  }
  // The temporary file is removed only when it was opened. Before that, temporary is still a
  // pattern rather than a file.
  void DiscardTemporary() {
    if (file) {
      std::fclose(file);
      file = nullptr;
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
    }
  }
};

// Only the body of a 200 answer is kept; the file is opened when its first byte arrives.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  transfer.lastActivity = Clock::now();
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  // A non-200 HTTP body, such as an error page or a redirect body, is consumed without being
  // saved.
  if (!transfer.ftp && status != 200) {
    return bytes;
  }
  // Returning a count other than bytes makes libcurl abort with a write error. For example, with a
  // cap of 1000, 900 bytes written and 200 arriving, the transfer is marked tooLarge.
  if (transfer.written + static_cast<std::int64_t>(bytes) > transfer.cap) {
    transfer.tooLarge = true;
    return 0;
  }
  if (!transfer.file) {
    std::string pattern = transfer.temporary.string();
    // mkstemp fills in the XXXXXX and creates the file next to the destination, so the later
    // rename stays on one filesystem.
    const int fd = mkstemp(pattern.data());
    transfer.file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!transfer.file) {
      if (fd >= 0) {
        close(fd);
      }
      transfer.saveFailed = true;
      return 0;
    }
    transfer.temporary = pattern;
  }
  if (std::fwrite(data, 1, bytes, transfer.file) != bytes) {
    transfer.saveFailed = true;
    return 0;
  }
  transfer.written += static_cast<std::int64_t>(bytes);
  return bytes;
}

std::size_t SeeHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->lastActivity = Clock::now();
  return size * count;
}

// The FTP conversation, kept with the transfer: the commands, the replies (SIZE's gives the
// announced size, 230 the login) and libcurl's own words.
int SeeFtpTalk(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::string_view text(data, size);
  transfer.lastActivity = Clock::now();
  switch (type) {
    case CURLINFO_HEADER_OUT:
      transfer.protocol.push_back({ProtocolLine::Kind::Sent, std::string(text)});
      break;
    case CURLINFO_HEADER_IN: {
      transfer.answered = true;
      // Any reply that begins with 220 marks the connection as new.
      transfer.greeted = transfer.greeted || text.rfind("220", 0) == 0;
      if (text.rfind("230", 0) == 0) {
        transfer.loggedIn = true;
      } else if (text.rfind("213 ", 0) == 0) {
        std::int64_t announced = 0;
        const auto digits = text.substr(4);
        const auto end = digits.find_first_not_of("0123456789");
        const auto last = digits.data() + (end == std::string_view::npos ? digits.size() : end);
        if (std::from_chars(digits.data(), last, announced).ec == std::errc()) {
          transfer.announced = announced;
        }
      }
      transfer.protocol.push_back({ProtocolLine::Kind::Received, std::string(text)});
      break;
    }
    case CURLINFO_TEXT:
      transfer.protocol.push_back({ProtocolLine::Kind::Info, std::string(text)});
      break;
    default:
      break;
  }
  // libcurl requires a debug callback to return 0.
  return 0;
}

class CurlFetcher final : public Fetcher {
 public:
  CurlFetcher() {
    InitialiseCurl();
    multi_ = curl_multi_init();
    // The share handle lets transfers reuse SSL sessions and DNS answers. The worker thread starts
    // last, after all handles exist.
    share_ = curl_share_init();
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 64L);
    worker_ = std::thread([this] { Run(); });
  }

  ~CurlFetcher() override {
    {
      const std::lock_guard lock(mutex_);
      // quit_ is set under the lock, and the wakeup breaks curl_multi_poll so that Run sees it and
      // returns before join.
      quit_ = true;
    }
    curl_multi_wakeup(multi_);
    worker_.join();
    // Partial temporary files of transfers still running are removed.
    for (auto& [id, transfer] : transfers_) {
      curl_multi_remove_handle(multi_, transfer->curl);
      transfer->DiscardTemporary();
    }
    transfers_.clear();
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
  }

  void Begin(const FetchOptions& options) override {
    {
      const std::lock_guard lock(mutex_);
      // Files of finished jobs that were never collected are deleted. Running transfers are left
      // for the worker, which drops them by their old generation.
      for (const auto& [id, job] : jobs_) {
        if (job.state == State::Done) {
          RemoveSaved(job);
        }
      }
      jobs_.clear();
      // Clearing hosts_ resets breakers, rate limits and running counts. DropUnwanted therefore
      // does not decrement running for older generations.
      hosts_.clear();
      options_ = options;
      ++generation_;
      counts_ = {};
    }
    curl_multi_wakeup(multi_);
  }

  FetchId Submit(const std::string& url, const std::filesystem::path& destination) override {
    FetchId id = 0;
    {
      const std::lock_guard lock(mutex_);
      // Ids start at 1 and only grow, so an id is never reused within this fetcher.
      id = next_++;
      Job& job = jobs_[id];
      job.url = url;
      job.destination = destination;
      job.hostKey = HostKey(url);
      hosts_[job.hostKey].queue.push_back(id);
    }
    curl_multi_wakeup(multi_);
    return id;
  }

  std::optional<FetchResult> Wait(FetchId id, std::chrono::milliseconds timeout) override {
    std::unique_lock lock(mutex_);
    // A missing job also ends the wait: it was cancelled or cleared by Begin.
    const bool done = done_.wait_for(lock, timeout, [&] {
      const auto found = jobs_.find(id);
      return found == jobs_.end() || found->second.state == State::Done;
    });
    if (!done) {
      return std::nullopt;
    }
    const auto found = jobs_.find(id);
    if (found == jobs_.end()) {
      FetchResult dropped;
      dropped.error = "передача отменена";
      return dropped;
    }
    // The job is erased once collected, so a second Wait for the same id returns the cancelled
    // result.
    FetchResult result = std::move(found->second.result);
    jobs_.erase(found);
    return result;
  }

  void Cancel(FetchId id) override {
    {
      const std::lock_guard lock(mutex_);
      const auto found = jobs_.find(id);
      if (found == jobs_.end()) {
        return;
      }
      if (found->second.state == State::Done) {
        // An uncollected saved file is deleted with its job.
        RemoveSaved(found->second);
      }
      jobs_.erase(found);  // a queued one is passed over, a running one is dropped
    }
    curl_multi_wakeup(multi_);
  }

  FetchCounts Counts() const override {
    const std::lock_guard lock(mutex_);
    return counts_;
  }

  bool GivenUp(const std::string& url) const override {
    const std::lock_guard lock(mutex_);
    const std::string key = HostKey(url);
    const auto host = hosts_.find(key);
    // An unknown host gives false. A 429 sets failures to the threshold, so a rate-limited host
    // also counts as given up.
    return host != hosts_.end() && host->second.failures >= BreakerFor(key);
  }

  std::optional<FetchProgress> Progress(FetchId id) const override {
    const std::lock_guard lock(mutex_);
    const auto found = jobs_.find(id);
    // Only running jobs report progress. Queued and finished ones give nullopt.
    if (found == jobs_.end() || found->second.state != State::Running) {
      return std::nullopt;
    }
    return found->second.progress;
  }

 private:
  enum class State { Queued, Running, Done };

  struct Job {
    std::string url;
    std::filesystem::path destination;
    std::string hostKey;
    State state = State::Queued;
    FetchResult result;
    FetchProgress progress;
  };

  struct Host {
    std::deque<FetchId> queue;
    int running = 0;
    int failures = 0;  // transport failures in a row
    bool rateLimited = false;  // it answered 429: no more requests in the cycle
  };

  static bool IsFtpKey(const std::string& key) { return key.rfind("FTP://", 0) == 0; }
  // Under the lock.
  int BreakerFor(const std::string& key) const {
    // FTP hosts trip after one transport failure and get one transfer at a time. For other hosts,
    // the options are raised to at least 1, so a breakerFailures of 0 trips after one failure.
    return IsFtpKey(key) ? 1 : std::max(1, options_.breakerFailures);
  }
  int CapFor(const std::string& key) const {
    return IsFtpKey(key) ? 1 : std::max(1, options_.connectionsPerHost);
  }

  static void RemoveSaved(const Job& job) {
    if (job.result.outcome == FetchOutcome::Saved) {
      std::error_code ignored;
      std::filesystem::remove(job.destination, ignored);
    }
  }

  void Run() {
    // configured starts at 0 while generation_ starts at 1, so the options are applied on the
    // first pass.
    std::uint64_t configured = 0;
    for (;;) {
      {
        const std::lock_guard lock(mutex_);
        if (quit_) {
          return;
        }
        if (configured != generation_) {
          configured = generation_;
          curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS,
                            static_cast<long>(std::max(1, options_.connectionsPerHost)));
        }
        DropUnwanted();
        StartQueued();
      }
      int running = 0;
      // This runs outside the lock, so Submit, Wait and the other calls are not held up by network
      // work. The callbacks touch only their own Transfer.
      curl_multi_perform(multi_, &running);
      {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, transfer] : transfers_) {
          const auto job = jobs_.find(id);
          if (job != jobs_.end()) {
            job->second.progress = {transfer->written,
                                    std::max<std::int64_t>(transfer->announced, 0)};
          }
        }
      }
      int left = 0;
      bool finished = false;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) {
          continue;
        }
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // Finish takes mutex_ itself, so it is called here without the lock.
        Finish(transfer->id, message->data.result, false);
        finished = true;
      }
      const auto now = Clock::now();
      std::vector<FetchId> stalled;
      for (const auto& [id, transfer] : transfers_) {
        // For example, with a 30000 ms timeout, a transfer that has had no callback for 31 s is
        // finished as stalled.
        if (now - transfer->lastActivity > std::chrono::milliseconds(transfer->receiveTimeoutMs)) {
          stalled.push_back(id);
        }
      }
      for (const FetchId id : stalled) {
        Finish(id, CURLE_OK, true);
        finished = true;
      }
      if (!finished) {
        // A finished transfer frees a place: the next one starts at once, without waiting here.
        curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
      }
    }
  }

  // Under the lock: running transfers of an earlier cycle or cancelled since.
  void DropUnwanted() {
    for (auto it = transfers_.begin(); it != transfers_.end();) {
      Transfer& transfer = *it->second;
      // A transfer is kept only when it belongs to the current cycle and its job still exists.
      const bool current = transfer.generation == generation_;
      if (current && jobs_.count(transfer.id) != 0) {
        ++it;
        continue;
      }
      // The handle must leave the multi handle before the Transfer destructor cleans it up.
      curl_multi_remove_handle(multi_, transfer.curl);
      transfer.DiscardTemporary();
      if (current) {
        --hosts_[transfer.hostKey].running;
      }
      it = transfers_.erase(it);
    }
  }

  // Under the lock: starts what the caps allow; a tripped host's queue is skipped.
  void StartQueued() {
    for (auto& [key, host] : hosts_) {
      const int cap = CapFor(key);
      const bool tripped = host.failures >= BreakerFor(key);
      // A tripped host's whole queue is drained regardless of the cap, so every Wait on it ends at
      // once.
      while (!host.queue.empty() && (tripped || host.running < cap)) {
        const FetchId id = host.queue.front();
        host.queue.pop_front();
        const auto found = jobs_.find(id);
        if (found == jobs_.end()) {
          continue;  // cancelled while queued
        }
        Job& job = found->second;
        if (tripped) {
          job.state = State::Done;
          job.result.outcome = FetchOutcome::Skipped;
          job.result.rateLimited = host.rateLimited;
          job.result.error = host.rateLimited ? "сервер просит реже" : "сервер не отвечает";
          done_.notify_all();
          continue;
        }
        Start(id, job);
        ++host.running;
      }
    }
  }

  void Start(FetchId id, Job& job) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->generation = generation_;
    transfer->hostKey = job.hostKey;
    transfer->destination = job.destination;
    // For example, /d/a.txt becomes /d/.a.txt.part-XXXXXX, a hidden name in the same directory.
    transfer->temporary = job.destination.parent_path() /
                          ("." + job.destination.filename().string() + ".part-XXXXXX");
    transfer->cap = options_.maxBodyBytes;
    transfer->ftp = IsFtpUrl(job.url);
    transfer->receiveTimeoutMs =
        transfer->ftp ? options_.ftpIdleTimeoutMs : options_.receiveTimeoutMs;
    CURL* h = curl_easy_init();
    transfer->curl = h;
    curl_easy_setopt(h, CURLOPT_URL, job.url.c_str());
    // This lets Run map a finished easy handle back to its Transfer. The unique_ptr keeps the
    // address fixed after the Transfer moves into transfers_.
    curl_easy_setopt(h, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(h, CURLOPT_SHARE, share_);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (transfer->ftp) {
      SetFtpOptions(*transfer, job.url);
    } else {
      // Both the first request and up to 5 redirects are limited to http and https.
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
    }
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options_.transferTimeoutMs);
    // libcurl refuses a body whose announced size is over the limit, and WriteBody enforces the
    // same cap on bodies whose size is not announced.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxBodyBytes));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // CAPATH is set only together with an extra CA bundle.
    if (!options_.caFile.empty()) {
      // OpenSSL trusts both the extra bundle and the system's folder of certificates.
      curl_easy_setopt(h, CURLOPT_CAINFO, options_.caFile.c_str());
      curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &SeeHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    job.state = State::Running;
    ++counts_.requests;
    curl_multi_add_handle(multi_, h);
    transfers_[id] = std::move(transfer);
  }

  // Anonymous and passive, binary, never resuming; one CWD to a directory, and only when it
  // changes, since the connection stays for the next file. The size is asked once, and the
  // body is read to the end of the data connection however much was announced.
  void SetFtpOptions(Transfer& transfer, const std::string& url) {
    CURL* h = transfer.curl;
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, "anonymous");
    curl_easy_setopt(h, CURLOPT_PASSWORD, "");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options_.ftpConnectTimeoutMs);
    // The option takes seconds, rounded up, so 1500 ms becomes 2 s.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>((options_.ftpIdleTimeoutMs + 999) / 1000));
    // The body is read to the end of the data connection, and Outcome compares it with the SIZE
    // answer.
    curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);
    const std::string file = url.substr(url.rfind('/') + 1);
    // The leading '*' tells libcurl to go on when SIZE fails, in which case announced stays at -1.
    transfer.prequote = curl_slist_append(nullptr, ("*SIZE " + file).c_str());
    curl_easy_setopt(h, CURLOPT_PREQUOTE, transfer.prequote);
    // Verbose output sends every command and reply through SeeFtpTalk.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &SeeFtpTalk);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transfer);
  }

  void Finish(FetchId id, CURLcode code, bool stalled) {
    const auto found = transfers_.find(id);
    if (found == transfers_.end()) {
      return;
    }
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, transfer->curl);
    // Outcome is computed before the lock is taken, so its file work does not block callers.
    FetchResult result = Outcome(*transfer, code, stalled);
    long connections = 0;
    // CURLINFO_NUM_CONNECTS counts only new connections, so a reused one adds 0.
    curl_easy_getinfo(transfer->curl, CURLINFO_NUM_CONNECTS, &connections);

    const std::lock_guard lock(mutex_);
    // A result from an earlier cycle is thrown away together with any file it saved.
    if (transfer->generation != generation_) {
      RemoveIfSaved(result, transfer->destination);
      return;
    }
    counts_.connections += static_cast<int>(connections);
    Host& host = hosts_[transfer->hostKey];
    --host.running;
    // Once a host is rate limited, its failure count stays at the threshold for the rest of the
    // cycle.
    if (!host.rateLimited) {
      host.failures = result.transportFailure ? host.failures + 1 : 0;
    }
    if (result.status == 429) {
      // Politeness: a server that asks for fewer requests gets none more in this cycle.
      result.rateLimited = true;
      host.rateLimited = true;
      host.failures = BreakerFor(transfer->hostKey);
    }
    if (transfer->ftp) {
      // A connection reused from the last file (it was answered without a greeting) was logged
      // in then.
      result.loggedIn = transfer->loggedIn || (transfer->answered && !transfer->greeted);
      result.protocol = std::move(transfer->protocol);
    }
    const auto job = jobs_.find(id);
    // The job was cancelled while its transfer ran, so the saved file has no owner.
    if (job == jobs_.end()) {
      RemoveIfSaved(result, transfer->destination);
      return;
    }
    job->second.state = State::Done;
    job->second.result = std::move(result);
    done_.notify_all();
  }

  static void RemoveIfSaved(const FetchResult& result, const std::filesystem::path& file) {
    if (result.outcome == FetchOutcome::Saved) {
      std::error_code ignored;
      std::filesystem::remove(file, ignored);
    }
  }

  FetchResult Outcome(Transfer& transfer, CURLcode code, bool stalled) {
    FetchResult result;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &result.status);
    const bool opened = transfer.file != nullptr;
    // A failed fclose may have lost buffered data, so the temporary file is not trusted.
    const bool closedWell = !opened || std::fclose(transfer.file) == 0;
    transfer.file = nullptr;
    const auto discard = [&] {
      if (opened) {
        std::error_code ignored;
        std::filesystem::remove(transfer.temporary, ignored);
      }
    };
    if (transfer.saveFailed || !closedWell) {
      discard();
      result.outcome = FetchOutcome::SaveFailed;
      result.error = "не удаётся записать " + transfer.destination.string();
      return result;
    }
    if (transfer.ftp) {
      result.status = 0;  // an FTP reply is no HTTP status
      // libcurl does not check this itself because content length is ignored. For example, with
      // 4096 announced and 4000 written, the file is refused.
      if (code == CURLE_OK && transfer.written < transfer.announced) {
        discard();
        result.outcome = FetchOutcome::Refused;
        result.error = "получено " + std::to_string(transfer.written) + " байт из объявленных " +
                       std::to_string(transfer.announced);
        return result;
      }
    }
    if (stalled || code != CURLE_OK || (!transfer.ftp && result.status != 200)) {
      discard();
      result.outcome = FetchOutcome::Refused;
      // A stall always counts toward the breaker. For FTP, any code that is not tied to one file
      // counts; for HTTP, only the transport codes do.
      result.transportFailure =
          stalled ||
          (transfer.ftp ? !IsFtpFileFailure(code) && !transfer.tooLarge : IsTransportFailure(code));
      if (stalled) {
        result.error =
            transfer.ftp
                ? "сервер молчит дольше " + std::to_string(transfer.receiveTimeoutMs) + " мс"
                : "нет данных от сервера " + std::to_string(transfer.receiveTimeoutMs) + " мс";
      } else if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        result.error = "файл больше " + std::to_string(transfer.cap) + " байт";
      } else if (code != CURLE_OK) {
        // libcurl's error buffer is used when it holds text, and the generic message for the code
        // otherwise.
        result.error = transfer.error[0] ? transfer.error : curl_easy_strerror(code);
      } else {
        result.error = "HTTP " + std::to_string(result.status);
      }
      return result;
    }
    if (!opened) {
      // An empty body never reached the write callback.
      std::FILE* empty = std::fopen(transfer.destination.c_str(), "wb");
      if (!empty) {
        result.outcome = FetchOutcome::SaveFailed;
        result.error = "не удаётся записать " + transfer.destination.string();
        return result;
      }
      std::fclose(empty);
    } else {
      std::error_code error;
      // On POSIX, rename replaces an existing destination in one step.
      std::filesystem::rename(transfer.temporary, transfer.destination, error);
      if (error) {
        discard();
        result.outcome = FetchOutcome::SaveFailed;
        result.error = error.message();
        return result;
      }
    }
    result.outcome = FetchOutcome::Saved;
    return result;
  }

  mutable std::mutex mutex_;
  std::condition_variable done_;
  FetchOptions options_;
  // Each Begin increments this value, and every Transfer records the value it was started under.
  std::uint64_t generation_ = 1;
  std::map<FetchId, Job> jobs_;
  std::map<std::string, Host> hosts_;
  FetchId next_ = 1;
  FetchCounts counts_;
  bool quit_ = false;

  // The worker's own.
  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  // transfers_ is read and changed only on the worker thread, and by the destructor after join.
  std::map<FetchId, std::unique_ptr<Transfer>> transfers_;
  std::thread worker_;
};

}  // namespace

std::unique_ptr<Fetcher> MakeCurlFetcher() {
  return std::make_unique<CurlFetcher>();
}

}  // namespace talver
