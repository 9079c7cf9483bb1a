// Tells systemd how the service stands, as sd_notify does: ready after the start-up, a status
// line when it changes, and that the engine is alive for the watchdog; it never waits for the
// supervisor. Outside a unit that asked for it (no NOTIFY_SOCKET) it does nothing.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace talver {

class ServiceNotifier {
 public:
  // Reads NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID of the environment.
  ServiceNotifier();

  void Ready();
  void Status(const std::string& text);
  // WATCHDOG=1, at most a few times per watchdog interval however often it is called.
  void Alive();

 private:
  void Send(const std::string& message);

  std::mutex mutex_;
  std::string socket_;
  std::chrono::microseconds watchdog_{0};
  std::chrono::steady_clock::time_point lastAlive_{};
  std::string lastStatus_;
};

// True when standard error is the journal: JOURNAL_STREAM names its device and inode.
bool StandardErrorIsJournal();

}  // namespace talver
