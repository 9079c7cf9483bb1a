#include "sources/Prefetch.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace talver {

namespace {

// How often a file awaited in its turn looks whether the program is closing.
constexpr std::chrono::milliseconds kAwaitStep{100};

}  // namespace

Prefetch::Prefetch(Fetcher& fetcher, std::filesystem::path tmpFolder)
    : fetcher_(fetcher), tmp_(std::move(tmpFolder)) {}

Prefetch::~Prefetch() {
  Clear();
}

void Prefetch::Begin(const FetchOptions& options) {
  planned_.clear();
  fetcher_.Begin(options);
}

std::filesystem::path Prefetch::LocalPath(const FileRequest& request) const {
  // Stations may publish files of the same name; in Tmp each waits under its own.
  return tmp_ /
         (request.station ? request.station->key + "_" + request.fileName : request.fileName);
}

void Prefetch::Plan(const std::vector<FileRequest>& requests, std::size_t budget,
                    std::size_t nextHost) {
  Clear();
  budget_ = budget;
  nextHost_ = nextHost;
  for (const auto& request : requests) {
    planned_.push_back({request.url, HostOf(request.url), LocalPath(request), std::nullopt});
  }
  TopUp();
}

void Prefetch::Submit(Planned& planned) {
  planned.id = fetcher_.Submit(planned.url, planned.local);
}

void Prefetch::TopUp() {
  if (planned_.empty()) {
    return;
  }
  std::map<std::string, std::size_t> ahead;
  std::size_t total = 0;
  for (const auto& planned : planned_) {
    if (planned.id) {
      ++ahead[planned.host];
      ++total;
    }
  }
  // Every server with nothing under way gets its first file now, wherever it stands in the
  // plan: a server whose turn comes late (the FTP products, the GIRO stations) is then done
  // by the time it comes instead of starting only then.
  for (auto& planned : planned_) {
    if (total >= budget_) {
      return;
    }
    std::size_t& count = ahead[planned.host];
    if (!planned.id && count == 0) {
      Submit(planned);
      ++count;
      ++total;
    }
  }
  const std::string& next = planned_.front().host;
  for (auto& planned : planned_) {
    if (total >= budget_) {
      return;
    }
    std::size_t& count = ahead[planned.host];
    if (planned.id || (planned.host == next && count >= nextHost_)) {
      continue;
    }
    Submit(planned);
    ++count;
    ++total;
  }
}

FetchedFile Prefetch::Take(const FileRequest& request, const std::function<void()>& checkStop,
                           const std::function<void(const FetchProgress&)>& progress) {
  const auto found = std::find_if(planned_.begin(), planned_.end(), [&](const Planned& planned) {
    return planned.url == request.url;
  });
  if (found == planned_.end()) {
    const auto local = LocalPath(request);
    return Await(fetcher_.Submit(request.url, local), local, checkStop, progress);
  }
  for (auto it = planned_.begin(); it != found; ++it) {
    if (it->id) {
      fetcher_.Cancel(*it->id);
    }
  }
  planned_.erase(planned_.begin(), found);
  Planned turn = std::move(planned_.front());
  planned_.pop_front();
  if (!turn.id) {
    Submit(turn);
  }
  TopUp();
  return Await(*turn.id, turn.local, checkStop, progress);
}

FetchedFile Prefetch::Await(FetchId id, const std::filesystem::path& local,
                            const std::function<void()>& checkStop,
                            const std::function<void(const FetchProgress&)>& progress) {
  for (;;) {
    if (auto result = fetcher_.Wait(id, kAwaitStep)) {
      return {std::move(*result), local};
    }
    if (progress) {
      if (const auto sofar = fetcher_.Progress(id)) {
        progress(*sofar);
      }
    }
    try {
      checkStop();
    } catch (...) {
      fetcher_.Cancel(id);
      throw;
    }
  }
}

void Prefetch::Clear() {
  for (const auto& planned : planned_) {
    if (planned.id) {
      fetcher_.Cancel(*planned.id);
    }
  }
  planned_.clear();
}

}  // namespace talver
