/*
 * Drives one libcurl easy handle as an FTP client, so libcurl keeps the control connection and its
 * current directory from one call to the next. Connect sets the handle up and logs in, and
 * ChangeDir and Get then reuse it. Three callbacks share the Handle: Debug relays protocol lines
 * and catches the SIZE reply, Write streams body bytes to the open file under the cap, and
 * Progress watches for cancellation and silence. Perform resets the per-call flags, runs the
 * request and turns a libcurl failure into an FtpError. It marks that error as a lost connection
 * unless the cause concerns only the file.
 */
#include "net/FtpClient.h"

#include <curl/curl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <memory>

#include "net/Fetcher.h"

namespace talver {

struct FtpClient::Handle {
  CURL* curl = nullptr;
  char error[CURL_ERROR_SIZE] = {};
  std::FILE* file = nullptr;
  std::int64_t written = 0;
  // Largest body Write accepts, taken from maxBodyBytes.
  std::int64_t cap = 0;
  std::int64_t announced = -1;  // the answer to SIZE, -1 without one
  bool writeFailed = false;
  bool tooLarge = false;
  bool stalled = false;
  // True only while Get runs. Write then stores bytes and Debug takes a 213 reply as the file's
  // size; at other times body bytes are dropped.
  bool inTransfer = false;
  // Starts at -1 in each Perform, so the first Progress call always counts as activity and starts
  // the idle clock fresh.
  curl_off_t lastBytes = -1;
  curl_off_t lastTotal = -1;
  // Refreshed by Debug and by Progress, so both protocol replies and moving bytes hold off the
  // idle abort.
  std::chrono::steady_clock::time_point lastActivity;
  const FtpEvents* events = nullptr;
  long idleTimeoutMs = 0;
  const std::function<bool()>* cancelled = nullptr;

  // Destroying the client cleans up the easy handle, which closes its connection.
  ~Handle() {
    if (curl) {
      curl_easy_cleanup(curl);
    }
  }
};

namespace {

// libcurl calls this for each verbose item because CURLOPT_VERBOSE is on; every item, whatever its
// kind, counts as activity.
int Debug(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto& handle = *static_cast<FtpClient::Handle*>(user);
  const std::string_view text(data, size);
  handle.lastActivity = std::chrono::steady_clock::now();
  const FtpEvents& events = *handle.events;
  switch (type) {
    case CURLINFO_HEADER_OUT:
      if (events.sent) {
        events.sent(text);
      }
      break;
    case CURLINFO_HEADER_IN:
      // Parses the digits after "213 " up to the first non-digit: "213 1048576\r\n" gives 1048576.
      // A reply with no digits leaves announced at -1.
      if (handle.inTransfer && text.rfind("213 ", 0) == 0) {
        std::int64_t size = 0;
        const auto digits = text.substr(4);
        const auto end = digits.find_first_not_of("0123456789");
        if (std::from_chars(digits.data(),
                            digits.data() + (end == std::string_view::npos ? digits.size() : end),
                            size)
                .ec == std::errc()) {
          handle.announced = size;
        }
      }
      if (events.received) {
        events.received(text);
      }
      break;
    case CURLINFO_TEXT:
      if (events.status) {
        std::string_view line = text;
        // Status texts are passed without CR or LF, unlike sent and received data, which keep
        // their line ends.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
          line.remove_suffix(1);
        }
        events.status(line);
      }
      break;
    default:
      break;
  }
  return 0;
}

// Returning fewer bytes than given makes libcurl abort with a write error; the flags set here tell
// Perform which cause it was.
std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
  auto& handle = *static_cast<FtpClient::Handle*>(user);
  const std::size_t bytes = size * count;
  if (!handle.inTransfer) {
    return bytes;  // libcurl passes the facts of a SIZE query ("Content-Length: …") here too
  }
  // The check comes before writing, so the file never holds more than cap bytes; a chunk that
  // would cross the cap is dropped whole.
  if (handle.written + static_cast<std::int64_t>(bytes) > handle.cap) {
    handle.tooLarge = true;
    return 0;
  }
  if (!handle.file || std::fwrite(data, 1, bytes, handle.file) != bytes) {
    handle.writeFailed = true;
    return 0;
  }
  handle.written += static_cast<std::int64_t>(bytes);
  return bytes;
}

// A nonzero return aborts the transfer. A change in the byte count or the total is activity;
// otherwise, once idleTimeoutMs has passed since the last activity, the transfer is marked
// stalled. With 30000 ms, a count stuck at 4096 for over 30 s aborts.
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto& handle = *static_cast<FtpClient::Handle*>(user);
  if (handle.cancelled && *handle.cancelled && (*handle.cancelled)()) {
    return 1;
  }
  const auto clock = std::chrono::steady_clock::now();
  if (now != handle.lastBytes || total != handle.lastTotal) {
    handle.lastBytes = now;
    handle.lastTotal = total;
    handle.lastActivity = clock;
    if (handle.inTransfer && handle.events->work) {
      // An unknown size (-1) is reported as 0, as FtpEvents promises.
      handle.events->work(static_cast<std::int64_t>(now),
                          handle.announced > 0 ? handle.announced : 0);
    }
  } else if (clock - handle.lastActivity > std::chrono::milliseconds(handle.idleTimeoutMs)) {
    handle.stalled = true;
    return 1;
  }
  return 0;
}

}  // namespace

// The Handle points into events_ and options_. The client can be neither copied nor moved, so
// these pointers stay valid for its whole life.
FtpClient::FtpClient(FtpEvents events, FtpOptions options)
    : handle_(std::make_unique<Handle>()), events_(std::move(events)), options_(options) {
  InitialiseCurl();
  handle_->events = &events_;
  handle_->idleTimeoutMs = options_.idleTimeoutMs;
  handle_->cap = options_.maxBodyBytes;
  handle_->cancelled = &options_.cancelled;
}

FtpClient::~FtpClient() = default;

std::string FtpClient::Url(const std::string& path) const {
  // "%2F" makes the path absolute for libcurl: one CWD to it, no detour through the login
  // directory.
  if (path.size() > 1 && path.front() == '/') {
    return base_ + "/%2F" + path.substr(1);
  }
  return base_ + path;
}

void FtpClient::Connect(const std::string& host, int port) {
  // Dropping any earlier handle first means a reconnect always starts from a fresh login.
  Disconnect();
  handle_->curl = curl_easy_init();
  if (!handle_->curl) {
    throw FtpError("curl_easy_init");
  }
  CURL* h = handle_->curl;
  base_ = "ftp://" + host + ":" + std::to_string(port);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, handle_->error);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(h, CURLOPT_USERNAME, "anonymous");
  curl_easy_setopt(h, CURLOPT_PASSWORD, "");
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  // libcurl takes this limit in whole seconds, so the milliseconds are rounded up: 30000 gives 30,
  // 1500 gives 2.
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, (options_.idleTimeoutMs + 999) / 1000);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options_.transferTimeoutMs);
  // The body is read until the data connection closes, not cut at a size the server stated.
  curl_easy_setopt(h, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  // One CWD to the whole path, and once per directory: libcurl remembers where it is.
  curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 1L);  // passive: EPSV, then PASV
  curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, 0L);  // binary
  curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Debug);
  curl_easy_setopt(h, CURLOPT_DEBUGDATA, handle_.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, handle_.get());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, handle_.get());
  directory_ = "/";
  try {
    // A bodiless request for the root makes libcurl connect, log in and go to "/". On failure the
    // handle is torn down before the error is rethrown, so Connected stays false.
    Perform(Url("/"), false);
  } catch (const FtpError&) {
    Disconnect();
    throw;
  }
  connected_ = true;
}

void FtpClient::Disconnect() {
  if (handle_->curl) {
    curl_easy_cleanup(handle_->curl);  // sends QUIT on the open control connection
    handle_->curl = nullptr;
  }
  connected_ = false;
}

void FtpClient::Perform(const std::string& url, bool body) {
  if (!handle_->curl) {
    throw FtpError("нет соединения с FTP-сервером");
  }
  CURL* h = handle_->curl;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOBODY, body ? 0L : 1L);
  // Flags left over from an earlier call would misclassify this one, so they are reset each time.
  handle_->error[0] = 0;
  handle_->stalled = false;
  handle_->writeFailed = false;
  handle_->tooLarge = false;
  handle_->lastBytes = -1;
  handle_->lastTotal = -1;
  handle_->lastActivity = std::chrono::steady_clock::now();
  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    std::string message = handle_->error[0] ? handle_->error : curl_easy_strerror(code);
    bool connectionLost = true;
    // A stall is checked first and counts as a lost connection. Too large and unwritable are local
    // failures, so the connection stays usable.
    if (handle_->stalled) {
      message = "сервер молчит дольше " + std::to_string(options_.idleTimeoutMs) + " мс";
    } else if (handle_->tooLarge) {
      message = "файл больше " + std::to_string(options_.maxBodyBytes) + " байт";
      connectionLost = false;
    } else if (handle_->writeFailed) {
      message = "не удаётся записать принятый файл";
      connectionLost = false;
    } else {
      // The server answered for this file alone: no such file, refused, or cut short.
      connectionLost = code != CURLE_REMOTE_FILE_NOT_FOUND && code != CURLE_FTP_COULDNT_RETR_FILE &&
                       code != CURLE_REMOTE_ACCESS_DENIED && code != CURLE_PARTIAL_FILE &&
                       code != CURLE_QUOTE_ERROR;
    }
    throw FtpError(message, connectionLost);
  }
}

void FtpClient::ChangeDir(const std::string& directory) {
  std::string path = directory;
  // The trailing slash makes libcurl treat the URL as a directory. directory_ changes only after
  // success, so a failed change keeps the previous one.
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  Perform(Url(path), false);
  directory_ = path;
}

void FtpClient::Get(const std::string& file, const std::filesystem::path& local) {
  // For "/data/a.bin" the pattern is "/data/.a.bin.part-XXXXXX". It sits in the same directory, so
  // the final rename stays on one filesystem.
  std::string temporary =
      (local.parent_path() / ("." + local.filename().string() + ".part-XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  handle_->file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!handle_->file) {
    if (fd >= 0) {
      close(fd);
    }
    throw FtpError("не удаётся создать файл " + local.string());
  }
  const auto discard = [&] {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
  };
  if (events_.workBegin) {
    events_.workBegin(0);
  }
  // One SIZE for the announced size; a server without the command still gives the file.
  const std::string size = "*SIZE " + file;
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> prequote(
      curl_slist_append(nullptr, size.c_str()), &curl_slist_free_all);
  // The list is freed when prequote leaves scope, so both the success path and the failure path
  // clear the option first; a later request never sees a freed list.
  curl_easy_setopt(handle_->curl, CURLOPT_PREQUOTE, prequote.get());
  handle_->inTransfer = true;
  handle_->written = 0;
  handle_->announced = -1;
  try {
    Perform(Url(directory_ + file), true);
    curl_easy_setopt(handle_->curl, CURLOPT_PREQUOTE, nullptr);
    // Fewer bytes than SIZE announced is a failure of this file only. With no SIZE answer,
    // announced is -1 and this never trips.
    if (handle_->written < handle_->announced) {
      throw FtpError("получено " + std::to_string(handle_->written) + " байт из объявленных " +
                         std::to_string(handle_->announced),
                     false);
    }
  } catch (const FtpError&) {
    curl_easy_setopt(handle_->curl, CURLOPT_PREQUOTE, nullptr);
    handle_->inTransfer = false;
    std::fclose(handle_->file);
    handle_->file = nullptr;
    discard();
    if (events_.workEnd) {
      events_.workEnd();
    }
    throw;
  }
  handle_->inTransfer = false;
  // fclose flushes buffered data, so its failure means the file is incomplete and must not be
  // renamed into place.
  const bool closed = std::fclose(handle_->file) == 0;
  handle_->file = nullptr;
  std::error_code error;
  if (closed) {
    std::filesystem::rename(temporary, local, error);
  }
  if (!closed || error) {
    discard();
    throw FtpError("не удаётся записать файл " + local.string());
  }
  if (events_.workEnd) {
    events_.workEnd();
  }
}

}  // namespace talver
