/*
 * Speaks the supervisor's notification protocol over a Unix datagram socket named by
 * NOTIFY_SOCKET: readiness, status lines and watchdog pings, all dropped when no socket is set.
 * One mutex guards the last status and the last ping time between threads.
 */
#include "app/headless/ServiceNotifier.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace talver {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

ServiceNotifier::ServiceNotifier() : socket_(Environment("NOTIFY_SOCKET")) {
  const std::string usec = Environment("WATCHDOG_USEC");
  const std::string pid = Environment("WATCHDOG_PID");
  // The watchdog applies only when its interval is set and meant for this process or for none in
  // particular; an interval that does not parse gives zero and leaves it off.
  if (!usec.empty() && (pid.empty() || pid == std::to_string(getpid()))) {
    watchdog_ = std::chrono::microseconds(std::strtoll(usec.c_str(), nullptr, 10));
  }
}

void ServiceNotifier::Ready() {
  Send("READY=1");
}

void ServiceNotifier::Status(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  {
    const std::lock_guard lock(mutex_);
    if (line == lastStatus_) {
      return;
    }
    lastStatus_ = line;
  }
  Send("STATUS=" + line);
}

void ServiceNotifier::Alive() {
  if (watchdog_.count() <= 0) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Pings are thinned to one per quarter interval: with WATCHDOG_USEC=20000000 at most one goes
    // out every 5 s.
    if (now - lastAlive_ < watchdog_ / 4) {
      return;
    }
    lastAlive_ = now;
  }
  Send("WATCHDOG=1");
}

void ServiceNotifier::Send(const std::string& message) {
  if (socket_.empty()) {
    return;
  }
  // The protocol sd_notify speaks: one datagram to a Unix socket, "@" for the abstract space.
  // Never waiting: a supervisor that does not read drops a message, the engine goes on.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path leaving no room in sun_path is dropped rather than cut short.
  if (socket_.size() >= sizeof address.sun_path) {
    return;
  }
  std::memcpy(address.sun_path, socket_.data(), socket_.size());
  if (address.sun_path[0] == '@') {
    address.sun_path[0] = '\0';
  }
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return;
  }
  // The length counts only the path bytes, with no terminating zero, as an abstract name needs.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
  sendto(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
         reinterpret_cast<const sockaddr*>(&address), length);
  close(fd);
}

bool StandardErrorIsJournal() {
  const std::string stream = Environment("JOURNAL_STREAM");
  const std::size_t colon = stream.find(':');
  struct stat status {};
  if (colon == std::string::npos || fstat(STDERR_FILENO, &status) != 0) {
    return false;
  }
  // JOURNAL_STREAM holds device and inode as "dev:ino"; stderr is the journal only when both match
  // its fstat.
  return stream.substr(0, colon) == std::to_string(status.st_dev) &&
         stream.substr(colon + 1) == std::to_string(status.st_ino);
}

}  // namespace talver
