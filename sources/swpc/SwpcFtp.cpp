/*
 * Lists SWPC's products and fetches the FTP ones in two ways behind the FtpFiles interface. Live
 * talks to the server when the caller asks. SwpcPrefetch downloads every FTP file on its own
 * thread in SwpcFtpFileOrder, and PrefetchedFtpFiles hands the results over one by one. The
 * prefetch thread records FTP events instead of showing them, and FtpDisplay::Replay later passes
 * them through the same handlers a live transfer uses. Items are published under mutex_ and
 * signalled through published_. Item 0 is the connection result and item k+1 belongs to order_[k],
 * so the consumer must call Connect first and then Fetch the files in that order.
 */
#include "sources/swpc/SwpcFtp.h"

#include <algorithm>
#include <chrono>

#include "common/Text.h"
#include "sources/swpc/WorldLists.h"

namespace talver {

namespace {

// A steady clock keeps the 200 ms throttle unaffected by changes to the wall clock.
std::int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void ShowFetching(Acquisition& acquisition, FtpDisplay& display, const std::string& file) {
  // The display is told which file to expect before the status names it in upper case.
  display.Expect(file);
  acquisition.display.SetStatus("Загрузка " + ToUpperAscii(file));
}

class Live final : public FtpFiles {
 public:
  static FtpOptions Options(const Acquisition& acquisition) {
    FtpOptions options;
    options.transferTimeoutMs = acquisition.fetch.transferTimeoutMs;
    // The stop flag is read on every check. A null pointer means the transfer is never cancelled.
    options.cancelled = [&acquisition] {
      return acquisition.stopRequested && *acquisition.stopRequested;
    };
    return options;
  }

  Live(Acquisition& acquisition, const SwpcEndpoints& endpoints, FtpDisplay& display)
      : acquisition_(acquisition),
        endpoints_(endpoints),
        display_(display),
        ftp_(display.Events(), Options(acquisition)) {}

  std::optional<std::string> Connect() override {
    try {
      // An FtpError becomes its message, and nullopt means the connection is up.
      ftp_.Connect(endpoints_.ftpHost, endpoints_.ftpPort);
      return std::nullopt;
    } catch (const FtpError& error) {
      return std::string(error.what());
    }
  }

  std::filesystem::path Fetch(const std::string& directory, const std::string& file) override {
    // The directory is changed only when it differs from the last one, so consecutive files in one
    // directory share a single CWD.
    if (directory != directory_) {
      ftp_.ChangeDir(directory);
      directory_ = directory;
    }
    ShowFetching(acquisition_, display_, file);
    // The file lands in the temporary folder under its own name, so a second fetch of the same
    // name replaces it.
    const auto local = acquisition_.TmpFolder() / file;
    ftp_.Get(file, local);
    return local;
  }

  void Disconnect() override { ftp_.Disconnect(); }

 private:
  Acquisition& acquisition_;
  const SwpcEndpoints& endpoints_;
  FtpDisplay& display_;
  FtpClient ftp_;
  std::string directory_;
};

}  // namespace

std::vector<SwpcProduct> SwpcProducts(const SwpcEndpoints& endpoints) {
  const auto product = [](const ProductLocation& location, const std::string& file,
                          const std::string& urlFile, const Station* station) {
    SwpcProduct p;
    p.file = file;
    p.station = station;
    // A non-empty URL alone makes a product HTTP. The directory and any configuration error are
    // copied either way.
    p.http = !location.url.empty();
    p.url = location.url + urlFile;
    p.directory = location.directory;
    p.error = location.error;
    return p;
  };
  // An HTTP(S) index is named by the last part of its URL, as its FTP file is by its name.
  const auto named = [](const ProductLocation& location) {
    // A URL ending in "/DSD.txt" is named "DSD.txt". A URL without '/' makes rfind return npos,
    // and npos + 1 wraps to 0, so the whole URL is the name.
    return location.url.empty() ? location.file : location.url.substr(location.url.rfind('/') + 1);
  };
  // The order is DSD, then AK, then the world lists in WorldListOrder. DSD and AK use their URL as
  // it stands, while each list appends its file name to the lists' URL.
  std::vector<SwpcProduct> products{product(endpoints.dsd, named(endpoints.dsd), "", nullptr),
                                    product(endpoints.ak, named(endpoints.ak), "", nullptr)};
  for (const Station* station : WorldListOrder()) {
    const std::string file = WorldListFile(*station);
    products.push_back(product(endpoints.lists, file, file, station));
  }
  return products;
}

std::vector<FtpFileRef> SwpcFtpFileOrder(const SwpcEndpoints& endpoints) {
  std::vector<FtpFileRef> files;
  for (const SwpcProduct& product : SwpcProducts(endpoints)) {
    // Only FTP products without a configuration error are kept. This order is the one the prefetch
    // follows and PrefetchedFtpFiles::Fetch checks.
    if (!product.http && product.error.empty()) {
      files.push_back({product.directory, product.file});
    }
  }
  return files;
}

FtpEvents FtpDisplay::Events() {
  Display& display = acquisition_.display;
  FtpEvents events;
  events.sent = [&display](std::string_view data) {
    for (const auto& line : SplitTraceLines(kTraceSentPrefix, data)) {
      display.AddTraceLine(line);
    }
  };
  events.received = [&display](std::string_view data) {
    for (const auto& line : SplitTraceLines(kTraceReceivedPrefix, data)) {
      display.AddTraceLine(line);
    }
  };
  events.status = [&display](std::string_view text) { display.AddTraceLine(text); };
  // The bar's maximum comes from progress_.WorkBegin. Resetting lastShownMs_ to 0 makes the first
  // work event after a begin pass the throttle.
  events.workBegin = [this](std::int64_t announced) {
    acquisition_.progress.Set(0, progress_.WorkBegin(MonotonicMs(), announced, 0));
    lastShownMs_ = 0;
  };
  events.work = [this](std::int64_t bytes, std::int64_t announced) {
    // A size that was unknown at the begin is announced by the first work event that carries it.
    if (announced > 0 && progress_.Maximum() == 0) {
      progress_.Announce(announced);  // ExpectedSize: the answer to the transfer's SIZE
    }
    // A few updates a second keep the panel current without flooding a service log.
    const std::int64_t now = MonotonicMs();
    // Updates are shown at most every 200 ms. Shown at t, an event at t+150 is dropped and one at
    // t+250 is shown.
    if (now - lastShownMs_ < 200) {
      return;
    }
    lastShownMs_ = now;
    acquisition_.display.SetStatus(progress_.Work(now, bytes, currentFtpFile_));
    if (progress_.Maximum() > 0) {
      // Bytes are clamped so the bar never passes its maximum.
      acquisition_.progress.Set(std::min(bytes, progress_.Maximum()), progress_.Maximum());
    }
  };
  events.workEnd = [this] {
    acquisition_.display.SetStatus(kLoadedWaitingText);
    acquisition_.progress.Set(0, 0);
    progress_.WorkEnd();
  };
  return events;
}

void FtpDisplay::Replay(const std::vector<FtpEvent>& recorded) {
  // The live handlers are reused, so replayed events look like a live transfer. Recordings hold no
  // work events; the transfer's announced size travels in the WorkBegin value.
  const FtpEvents events = Events();
  for (const FtpEvent& event : recorded) {
    switch (event.kind) {
      case FtpEvent::Kind::Sent:
        events.sent(event.text);
        break;
      case FtpEvent::Kind::Received:
        events.received(event.text);
        break;
      case FtpEvent::Kind::Status:
        events.status(event.text);
        break;
      case FtpEvent::Kind::WorkBegin:
        events.workBegin(event.value);
        break;
      case FtpEvent::Kind::WorkEnd:
        events.workEnd();
        break;
    }
  }
}

std::unique_ptr<FtpFiles> LiveFtpFiles(Acquisition& acquisition, const SwpcEndpoints& endpoints,
                                       FtpDisplay& display) {
  return std::make_unique<Live>(acquisition, endpoints, display);
}

SwpcPrefetch::SwpcPrefetch(const SwpcEndpoints& endpoints, std::filesystem::path tmpFolder,
                           FtpOptions options, const std::atomic<bool>* stop)
    : tmp_(std::move(tmpFolder)), stop_(stop), order_(SwpcFtpFileOrder(endpoints)) {
  // The thread starts at the end of the constructor, with its own copies of endpoints and options.
  thread_ = std::thread([this, endpoints, options] { Run(endpoints, options); });
}

SwpcPrefetch::~SwpcPrefetch() {
  // abandoned_ makes stopped() true, so the worker stops at its next check or cancellable
  // transfer, and join waits for it.
  abandoned_ = true;
  thread_.join();
  // Files still listed here were never handed over, because WaitFor clears the ones it hands out,
  // so they are deleted.
  for (const Item& item : items_) {
    if (!item.local.empty()) {
      std::error_code ignored;
      std::filesystem::remove(item.local, ignored);
    }
  }
}

void SwpcPrefetch::Publish(Item item) {
  // recording_ is touched only by Run's event handlers and by Publish, both on the worker thread,
  // so it is taken without the lock. clear() is needed because a moved-from vector's contents are
  // unspecified.
  item.events = std::move(recording_);
  recording_.clear();
  const std::lock_guard lock(mutex_);
  items_.push_back(std::move(item));
  published_.notify_all();
}

void SwpcPrefetch::Run(SwpcEndpoints endpoints, FtpOptions options) {
  FtpEvents events;
  events.sent = [this](std::string_view data) {
    recording_.push_back({FtpEvent::Kind::Sent, std::string(data)});
  };
  events.received = [this](std::string_view data) {
    recording_.push_back({FtpEvent::Kind::Received, std::string(data)});
  };
  events.status = [this](std::string_view text) {
    recording_.push_back({FtpEvent::Kind::Status, std::string(text)});
  };
  events.workBegin = [this](std::int64_t announced) {
    recording_.push_back({FtpEvent::Kind::WorkBegin, {}, announced});
  };
  events.work = [this](std::int64_t, std::int64_t announced) {
    auto begin = std::find_if(recording_.rbegin(), recording_.rend(), [](const FtpEvent& event) {
      return event.kind == FtpEvent::Kind::WorkBegin;
    });
    if (begin != recording_.rend() && announced > 0) {
      begin->value = announced;  // shown as the size of the transfer when replayed
    }
  };
  events.workEnd = [this] { recording_.push_back({FtpEvent::Kind::WorkEnd, {}, 0}); };

  // The same test cancels FTP transfers and ends the download loop.
  const auto stopped = [this] { return abandoned_ || (stop_ && *stop_); };
  options.cancelled = stopped;
  // With no FTP files, the worker ends with no items, so the consumer's Connect ends in Next's "no
  // connection" error.
  if (order_.empty()) {
    // Every product comes over HTTP(S): no FTP connection at all.
    const std::lock_guard lock(mutex_);
    ended_ = true;
    published_.notify_all();
    return;
  }
  FtpClient ftp(events, options);
  try {
    ftp.Connect(endpoints.ftpHost, endpoints.ftpPort);
    // Item 0 is always published: empty on success, or carrying the error when the connection
    // fails.
    Publish({});
  } catch (const FtpError& error) {
    Publish({{}, {}, error.what(), true});
  }
  std::string directory;
  for (const FtpFileRef& ref : order_) {
    // Files not reached before this break are never published. The consumer sees them as the end
    // of the stream.
    if (!ftp.Connected() || stopped()) {
      break;
    }
    Item item;
    try {
      if (ref.directory != directory) {
        ftp.ChangeDir(ref.directory);
        directory = ref.directory;
      }
      const auto local = tmp_ / ref.file;
      ftp.Get(ref.file, local);
      item.local = local;
    } catch (const FtpError& error) {
      item.error = error.what();
      item.connectionLost = error.ConnectionLost();
      Publish(std::move(item));
      if (error.ConnectionLost()) {
        break;  // as in its turn: a lost connection ends the rest
      }
      continue;
    }
    Publish(std::move(item));
  }
  ftp.Disconnect();
  // ended_ is set under the lock after disconnecting, so a waiter never sees the end before the
  // last item.
  const std::lock_guard lock(mutex_);
  ended_ = true;
  published_.notify_all();
}

std::optional<SwpcPrefetch::Item> SwpcPrefetch::WaitFor(std::size_t index,
                                                        std::chrono::milliseconds timeout,
                                                        bool& ended) {
  std::unique_lock lock(mutex_);
  // Returns early once item index exists or the worker has ended. On timeout, it returns nullopt
  // with ended false.
  published_.wait_for(lock, timeout, [&] { return items_.size() > index || ended_; });
  // ended is true only when the worker has finished and this index will never be published.
  ended = ended_ && items_.size() <= index;
  if (items_.size() <= index) {
    return std::nullopt;
  }
  Item item = items_[index];
  // Clearing the stored path moves ownership of the file to the caller, so the destructor leaves
  // it alone.
  items_[index].local.clear();  // handed over: the step removes it
  return item;
}

class PrefetchedFtpFiles final : public FtpFiles {
 public:
  PrefetchedFtpFiles(SwpcPrefetch& prefetch, Acquisition& acquisition, FtpDisplay& display)
      : prefetch_(prefetch), acquisition_(acquisition), display_(display) {}

  std::optional<std::string> Connect() override {
    // Consumes item 0, the connection result, and replays its events.
    const SwpcPrefetch::Item item = Next();
    display_.Replay(item.events);
    if (!item.error.empty()) {
      return item.error;
    }
    return std::nullopt;
  }

  std::filesystem::path Fetch(const std::string& directory, const std::string& file) override {
    const auto& order = prefetch_.order_;
    // next_ - 1 maps to the order_ index because item 0 is the connection. Called before Connect,
    // next_ is 0, the subtraction wraps, the position exceeds the size, and the call throws.
    const std::size_t position = next_ - 1;
    if (position >= order.size() || order[position].directory != directory ||
        order[position].file != file) {
      throw FtpError("файл " + file + " не загружался заранее");
    }
    // The status names the file before the wait, so it shows while the worker is still
    // downloading.
    ShowFetching(acquisition_, display_, file);
    const SwpcPrefetch::Item item = Next();
    display_.Replay(item.events);
    if (item.local.empty()) {
      // The stored error is rethrown with its lost-connection flag, as a failed live Get would be.
      throw FtpError(item.error, item.connectionLost);
    }
    return item.local;
  }

  // Stops the worker. Files it has downloaded but not handed over are deleted by SwpcPrefetch's
  // destructor.
  void Disconnect() override { prefetch_.abandoned_ = true; }

 private:
  SwpcPrefetch::Item Next() {
    for (;;) {
      bool ended = false;
      // Waiting in 100 ms slices lets CheckStop run between them.
      if (auto item = prefetch_.WaitFor(next_, std::chrono::milliseconds(100), ended)) {
        ++next_;
        return std::move(*item);
      }
      if (ended) {
        // A stream that ended without this item is reported as a lost FTP connection.
        throw FtpError("нет соединения с FTP-сервером");
      }
      acquisition_.CheckStop();
    }
  }

  SwpcPrefetch& prefetch_;
  Acquisition& acquisition_;
  FtpDisplay& display_;
  std::size_t next_ = 0;
};

std::unique_ptr<FtpFiles> SwpcPrefetch::Files(Acquisition& acquisition, FtpDisplay& display) {
  return std::make_unique<PrefetchedFtpFiles>(*this, acquisition, display);
}

}  // namespace talver
