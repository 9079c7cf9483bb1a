/*
 * Keeps one server per data folder with an flock on talver.lock, and writes the holder's process
 * id into that file so another talver can find it. Acquire takes the exclusive lock without
 * waiting. Holder probes with a shared lock and reads the id only when the probe fails. The
 * destructor releases the lock by closing the descriptor.
 */
#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace talver {

std::optional<InstanceLock> InstanceLock::Acquire(const std::filesystem::path& folder,
                                                  std::string& message) {
  const auto file = folder / "talver.lock";
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    message = "не удаётся открыть " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // LOCK_NB makes this fail at once instead of waiting; any failure here is reported as a server
  // already running.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    message = "Сервер уже запущен для папки " + folder.string();
    return std::nullopt;
  }
  const std::string pid = std::to_string(getpid()) + "\n";
  // Truncating first stops a shorter id from leaving digits of an older, longer one behind. A
  // failure is ignored, because the lock itself is already held.
  if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // Only --run-now reads it; the lock itself holds.
  }
  return InstanceLock(fd);
}

std::optional<int> InstanceLock::Holder(const std::filesystem::path& folder) {
  const auto file = folder / "talver.lock";
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<int> holder;
  // If the shared lock succeeds, nobody holds the exclusive one, so holder stays nullopt even when
  // the file still holds a stale id. Closing the descriptor drops the probe lock.
  if (flock(fd, LOCK_SH | LOCK_NB) != 0) {  // held: read whose it is
    char text[32] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    // atoi stops at the newline; zero, negative or unreadable text means no holder.
    const int pid = got > 0 ? std::atoi(text) : 0;
    if (pid > 0) {
      holder = pid;
    }
  }
  close(fd);
  return holder;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    close(fd_);  // the lock goes with the descriptor
  }
}

}  // namespace talver
