// SIGTERM, SIGINT, SIGHUP and SIGUSR1 as Qt signals of the main thread: the handler only
// writes to a pipe, which is all a signal handler may safely do.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace talver {

class SignalWatch : public QObject {
  Q_OBJECT

 public:
  explicit SignalWatch(QObject* parent = nullptr);
  ~SignalWatch() override;

 signals:
  void stopRequested();   // SIGTERM or SIGINT
  void hangUp();          // SIGHUP
  void cycleRequested();  // SIGUSR1: a cycle now (talver --run-now sends it)

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace talver
