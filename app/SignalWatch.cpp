/*
 * Routes SIGTERM, SIGINT, SIGHUP and SIGUSR1 into Qt signals. The handler writes the signal number
 * as one byte into a pipe. A QSocketNotifier on the read end wakes the main thread's event loop,
 * which reads the byte and emits the matching Qt signal.
 */
#include "app/SignalWatch.h"

#include <unistd.h>

#include <csignal>

namespace talver {

namespace {

// The pipe is shared by every instance and created by the first constructor; the handler can reach
// it only through this static.
int signalPipe[2] = {-1, -1};

void OnSignal(int number) {
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const auto written = write(signalPipe[1], &byte, 1);
}

}  // namespace

SignalWatch::SignalWatch(QObject* parent) : QObject(parent) {
  // If the pipe cannot be made, no handlers are installed and no notifier exists, so the object
  // never emits.
  if (signalPipe[0] < 0 && pipe(signalPipe) != 0) {
    return;
  }
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
    sigaction(number, &action, nullptr);
  }
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    // Each activation reads one byte; bytes still waiting keep the notifier readable, so each is
    // handled on a later pass.
    if (read(signalPipe[0], &byte, 1) != 1) {
      return;
    }
    if (byte == SIGHUP) {
      emit hangUp();
    } else if (byte == SIGUSR1) {
      emit cycleRequested();
    } else {
      emit stopRequested();
    }
  });
}

SignalWatch::~SignalWatch() = default;

}  // namespace talver
