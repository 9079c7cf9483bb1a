// The SWPC files that come over FTP, in the order the step takes them, and where it takes them
// from: the server in their turn, or a thread that fetched them while the stations were being
// walked, whose protocol talk is shown when the step takes them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/FtpClient.h"
#include "services/Trace.h"
#include "sources/Acquisition.h"

namespace talver {

inline constexpr const char* kLatestDirectory = "/pub/latest";
inline constexpr const char* kListsDirectory = "/pub/lists/iono_day";

// Where a SWPC product comes from: the one FTP connection (the default), or an HTTP(S) URL
// fetched like the stations' files.
struct ProductLocation {
  std::string url;        // http(s): the file's URL, for the lists their folder's; empty: FTP
  std::string directory;  // FTP: the directory on the server
  std::string file;       // FTP: the file's name there (not for the lists)
  std::string error;      // a location that cannot be used: why
};

struct SwpcEndpoints {
  std::string ftpHost;
  int ftpPort = 21;
  std::string textUrl;     // the SWPC text directory, ending in "/text/"
  std::string webAddress;  // shown when the FTP server cannot be reached
  ProductLocation dsd{"", kLatestDirectory, "DSD.txt", ""};
  ProductLocation ak{"", kLatestDirectory, "AK.txt", ""};
  ProductLocation lists{"", kListsDirectory, "", ""};
};

// One product of the step in its turn: DSD.txt, AK.txt, then the world lists.
struct SwpcProduct {
  std::string file;                  // as the journal and the status bar name it
  const Station* station = nullptr;  // the world station of a list
  bool http = false;
  std::string url;        // http(s)
  std::string directory;  // FTP
  std::string error;      // a location that cannot be used
};
// DSD.txt and AK.txt, then the world lists in their fetch order.
std::vector<SwpcProduct> SwpcProducts(const SwpcEndpoints& endpoints);

struct FtpFileRef {
  std::string directory;
  std::string file;
};
// The products that come over FTP, in their order.
std::vector<FtpFileRef> SwpcFtpFileOrder(const SwpcEndpoints& endpoints);

// One thing the FTP client reported, kept to be shown later.
struct FtpEvent {
  enum class Kind { Sent, Received, Status, WorkBegin, WorkEnd } kind;
  std::string text;
  std::int64_t value = 0;
};

// What the FTP transfers show: the protocol trace, the speed and the progress bar.
class FtpDisplay {
 public:
  explicit FtpDisplay(Acquisition& acquisition) : acquisition_(acquisition) {}

  // CurrentFtpFile: the file about to be fetched.
  void Expect(const std::string& file) { currentFtpFile_ = file; }
  FtpEvents Events();
  // Shows what a transfer that ran earlier reported, without its speed.
  void Replay(const std::vector<FtpEvent>& events);

 private:
  Acquisition& acquisition_;
  TransferProgress progress_;
  std::string currentFtpFile_;
  std::int64_t lastShownMs_ = 0;
};

// Where the step takes its FTP files from.
class FtpFiles {
 public:
  virtual ~FtpFiles() = default;
  // Connects and logs in; the reason when the server cannot be reached.
  virtual std::optional<std::string> Connect() = 0;
  // The local copy of a file of a directory; raises FtpError.
  virtual std::filesystem::path Fetch(const std::string& directory, const std::string& file) = 0;
  virtual void Disconnect() = 0;
};

// The server, one file after the other in their turn, shown as it happens.
std::unique_ptr<FtpFiles> LiveFtpFiles(Acquisition& acquisition, const SwpcEndpoints& endpoints,
                                       FtpDisplay& display);

// Fetches every FTP product into Tmp on one connection, in a thread of its own,
// from its construction on; a file the server will not give is passed over, a lost connection
// ends the rest, and so does `stop` between files.
class SwpcPrefetch {
 public:
  SwpcPrefetch(const SwpcEndpoints& endpoints, std::filesystem::path tmpFolder, FtpOptions options,
               const std::atomic<bool>* stop);
  // Waits for the thread; files never taken are removed.
  ~SwpcPrefetch();
  SwpcPrefetch(const SwpcPrefetch&) = delete;
  SwpcPrefetch& operator=(const SwpcPrefetch&) = delete;

  // The files in their turn: each waits for the thread, and shows what its transfer reported.
  std::unique_ptr<FtpFiles> Files(Acquisition& acquisition, FtpDisplay& display);

  struct Item {
    std::vector<FtpEvent> events;
    std::filesystem::path local;  // empty when the transfer failed
    std::string error;
    bool connectionLost = false;
  };

 private:
  friend class PrefetchedFtpFiles;
  void Run(SwpcEndpoints endpoints, FtpOptions options);
  void Publish(Item item);
  // Item `index` (0: the connection, then the files in order); nullopt once the thread ended
  // without it, or when `timeout` passes first.
  std::optional<Item> WaitFor(std::size_t index, std::chrono::milliseconds timeout, bool& ended);

  std::filesystem::path tmp_;
  const std::atomic<bool>* stop_;
  const std::vector<FtpFileRef> order_;
  std::atomic<bool> abandoned_{false};
  std::mutex mutex_;
  std::condition_variable published_;
  std::vector<Item> items_;
  bool ended_ = false;
  std::vector<FtpEvent> recording_;  // the thread's own
  std::thread thread_;
};

}  // namespace talver
