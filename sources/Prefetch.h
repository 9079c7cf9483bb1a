// Fetches the files of a cycle ahead of the steps that take them, a bounded number per host at
// a time, and hands each over when its turn comes, so the effects stay in walk order.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/Fetcher.h"
#include "sources/FileRequest.h"

namespace talver {

struct FetchedFile {
  FetchResult result;
  std::filesystem::path local;  // where a saved body lies
};

class Prefetch {
 public:
  Prefetch(Fetcher& fetcher, std::filesystem::path tmpFolder);
  ~Prefetch();
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;

  // A new cycle: forgets the last one's plan and starts the fetcher afresh.
  void Begin(const FetchOptions& options);
  // The files the cycle will take, in the order it takes them. At most `budget` are fetched
  // ahead of their turn at once (0: none, each is fetched when it is taken); every host has
  // one under way from the start; of the host whose file is next, at most `nextHost`: its
  // files are taken as they land, so the rest of the budget goes to the hosts that would
  // otherwise wait for their turn.
  void Plan(const std::vector<FileRequest>& requests, std::size_t budget, std::size_t nextHost);
  // The file of a request, once it is there; one that was not planned is fetched now. Planned
  // files before it that were never taken are dropped. `checkStop` may raise to give up;
  // `progress` hears how far the transfer has come while it is awaited.
  FetchedFile Take(const FileRequest& request, const std::function<void()>& checkStop,
                   const std::function<void(const FetchProgress&)>& progress = {});
  // Drops everything planned and not taken.
  void Clear();

  Fetcher& Transfers() { return fetcher_; }

 private:
  struct Planned {
    std::string url;
    std::string host;
    std::filesystem::path local;
    std::optional<FetchId> id;
  };

  std::filesystem::path LocalPath(const FileRequest& request) const;
  void Submit(Planned& planned);
  void TopUp();
  FetchedFile Await(FetchId id, const std::filesystem::path& local,
                    const std::function<void()>& checkStop,
                    const std::function<void(const FetchProgress&)>& progress);

  Fetcher& fetcher_;
  std::filesystem::path tmp_;
  std::deque<Planned> planned_;
  std::size_t budget_ = 0;
  std::size_t nextHost_ = 0;
};

}  // namespace talver
