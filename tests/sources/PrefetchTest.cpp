#include "sources/Prefetch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/support/Stations.h"

namespace talver {
namespace {

// Transfers that finish the moment they are asked for: what matters here is which files the
// plan asks for, and when.
class InstantFetcher final : public Fetcher {
 public:
  void Begin(const FetchOptions&) override { ++begun; }
  FetchId Submit(const std::string& url, const std::filesystem::path& destination) override {
    submitted.push_back(url);
    jobs[next] = destination;
    return next++;
  }
  std::optional<FetchResult> Wait(FetchId id, std::chrono::milliseconds) override {
    FetchResult result;
    result.outcome = jobs.count(id) ? FetchOutcome::Saved : FetchOutcome::Refused;
    jobs.erase(id);
    return result;
  }
  void Cancel(FetchId id) override {
    cancelled.push_back(id);
    jobs.erase(id);
  }
  FetchCounts Counts() const override { return {}; }
  bool GivenUp(const std::string&) const override { return false; }
  std::optional<FetchProgress> Progress(FetchId) const override { return std::nullopt; }

  int begun = 0;
  std::vector<std::string> submitted;
  std::vector<FetchId> cancelled;
  std::map<FetchId, std::filesystem::path> jobs;
  FetchId next = 1;
};

FileRequest Request(const std::string& host, int number) {
  FileRequest request;
  request.station = &testing::Moscow();
  request.fileName = std::to_string(number) + ".txt";
  request.url = "http://" + host + "/" + request.fileName;
  return request;
}

std::vector<std::string> Urls(const std::vector<FileRequest>& requests, std::size_t from,
                              std::size_t count) {
  std::vector<std::string> urls;
  for (std::size_t i = from; i < from + count; ++i) {
    urls.push_back(requests[i].url);
  }
  return urls;
}

TEST(Prefetch, TheBudgetGoesToTheHostsWaitingForTheirTurn) {
  InstantFetcher fetcher;
  Prefetch prefetch(fetcher, "/tmp/Tmp");
  std::vector<FileRequest> requests;
  for (int i = 0; i < 10; ++i) {
    requests.push_back(Request("a", i));
  }
  for (int i = 10; i < 20; ++i) {
    requests.push_back(Request("b", i));
  }
  requests.push_back(Request("c", 20));  // a host whose turn comes last
  prefetch.Plan(requests, 6, 2);
  // Every host one file from the start; then two of the host whose file is next, the rest of
  // the budget to the next host.
  auto expected = Urls(requests, 0, 2);
  const auto b = Urls(requests, 10, 3);
  expected.insert(expected.end(), b.begin(), b.end());
  expected.push_back(requests[20].url);
  auto submitted = fetcher.submitted;
  std::sort(submitted.begin(), submitted.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(submitted, expected);

  const auto first = prefetch.Take(requests[0], [] {});
  EXPECT_EQ(first.result.outcome, FetchOutcome::Saved);
  EXPECT_EQ(first.local, std::filesystem::path("/tmp/Tmp/Moscow_0.txt"));
  EXPECT_EQ(fetcher.submitted.back(), requests[2].url);  // host a back to two ahead

  // Taking a later file drops the planned ones before it that were never taken.
  prefetch.Take(requests[10], [] {});
  EXPECT_EQ(fetcher.cancelled.size(), 2u);  // files 1 and 2; 3 … 9 were never sent
  // Host b is next now: two of it ahead, the rest of the budget to whatever follows.
  EXPECT_EQ(fetcher.submitted.size(), 7u);
  EXPECT_EQ(std::count(fetcher.submitted.begin(), fetcher.submitted.end(), requests[20].url), 1);
}

TEST(Prefetch, AFileOutsideThePlanIsFetchedWhenTaken) {
  InstantFetcher fetcher;
  Prefetch prefetch(fetcher, "/tmp/Tmp");
  const auto taken = prefetch.Take(Request("c", 1), [] {});
  EXPECT_EQ(taken.result.outcome, FetchOutcome::Saved);
  EXPECT_EQ(fetcher.submitted, std::vector<std::string>{"http://c/1.txt"});

  // Without a budget nothing is fetched before its turn: one file after the other.
  prefetch.Plan({Request("a", 1), Request("a", 2)}, 0, 0);
  EXPECT_EQ(fetcher.submitted.size(), 1u);
  prefetch.Take(Request("a", 1), [] {});
  EXPECT_EQ(fetcher.submitted.back(), "http://a/1.txt");
}

}  // namespace
}  // namespace talver
