// Holds the data folder for this process for the whole run: a second server on the same folder
// would rewrite talver.INI against this one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace talver {

class InstanceLock {
 public:
  // An exclusive lock on <folder>/talver.lock; nullopt when another process holds it, with
  // the text to show ("Сервер уже запущен для папки …") in `message`.
  // The file holds the holder's process id, for --run-now.
  static std::optional<InstanceLock> Acquire(const std::filesystem::path& folder,
                                             std::string& message);
  // The process id of the talver that holds the folder; nullopt when none does.
  static std::optional<int> Holder(const std::filesystem::path& folder);
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&&) = delete;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace talver
