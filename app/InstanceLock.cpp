#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    message = "Сервер уже запущен для папки " + folder.string();
    return std::nullopt;
  }
  return InstanceLock(fd);
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) {
    close(fd_);  // the lock goes with the descriptor
  }
}

}  // namespace talver
