// An anonymous, passive, binary FTP client on libcurl that keeps one control connection
// for a whole series of transfers, and reports its protocol talk and transfer progress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talver {

// An error of the FTP client. One that concerns a single file (no such file, refused, cut
// short, too big) leaves the connection usable for the next; a lost, silent or broken
// connection does not.
class FtpError : public std::runtime_error {
 public:
  explicit FtpError(const std::string& what, bool connectionLost = true)
      : std::runtime_error(what), connectionLost_(connectionLost) {}
  bool ConnectionLost() const { return connectionLost_; }

 private:
  bool connectionLost_;
};

struct FtpEvents {
  std::function<void(std::string_view data)> sent;      // commands, as sent
  std::function<void(std::string_view data)> received;  // replies, as received
  std::function<void(std::string_view text)> status;    // the client's own status texts
  std::function<void(std::int64_t announced)> workBegin;
  // The size the server announced, once it did (0 before).
  std::function<void(std::int64_t bytesSoFar, std::int64_t announced)> work;
  std::function<void()> workEnd;
};

struct FtpOptions {
  long connectTimeoutMs = 10000;
  long idleTimeoutMs = 30000;       // no byte and no reply for this long aborts
  long transferTimeoutMs = 120000;  // one command or transfer, however the bytes trickle
  std::int64_t maxBodyBytes = 64 * 1024 * 1024;
  // Asked while a transfer runs; true aborts it (the program is closing).
  std::function<bool()> cancelled;
};

class FtpClient {
 public:
  explicit FtpClient(FtpEvents events, FtpOptions options = {});
  ~FtpClient();
  FtpClient(const FtpClient&) = delete;
  FtpClient& operator=(const FtpClient&) = delete;

  // Connects and logs in as "anonymous" with an empty password. Raises FtpError.
  void Connect(const std::string& host, int port);
  bool Connected() const { return connected_; }
  void Disconnect();

  // Raises FtpError when the server has no such directory.
  void ChangeDir(const std::string& directory);
  // Fetches a file of the current directory to `local`, replacing any file there, never
  // resuming: EPSV, SIZE (whose answer the work events carry) and RETR, read to the end of the
  // data connection. The file is taken only when the server confirms the transfer and at
  // least the announced bytes arrived. Raises FtpError; a failed transfer leaves no file.
  void Get(const std::string& file, const std::filesystem::path& local);

  // The libcurl handle and the state its callbacks share.
  struct Handle;

 private:
  void Perform(const std::string& url, bool body);
  std::string Url(const std::string& path) const;

  std::unique_ptr<Handle> handle_;
  FtpEvents events_;
  FtpOptions options_;
  std::string base_;
  std::string directory_ = "/";
  bool connected_ = false;
};

}  // namespace talver
