#include "app/headless/Service.h"

#include <QCoreApplication>
#include <iostream>
#include <optional>

#include "app/InstanceLock.h"
#include "app/SignalWatch.h"
#include "app/headless/HeadlessDisplay.h"
#include "engine/EngineHost.h"

namespace talver {

namespace {

std::optional<InstanceLock> LockFolder(const EngineOptions& options) {
  std::string message;
  auto lock = InstanceLock::Acquire(options.programFolder, message);
  if (!lock) {
    std::cerr << "talver: " << message << "\n";
  }
  return lock;
}

}  // namespace

int RunOnce(const EngineOptions& options) {
  const auto lock = LockFolder(options);
  if (!lock) {
    return 1;
  }
  HeadlessDisplay display(std::cerr);
  SystemClock clock;
  NoTimers timers;
  EngineOptions once = options;
  once.startupWait = std::chrono::milliseconds(0);
  once.firstCycleWait = std::chrono::milliseconds(0);
  Engine engine(once, display, clock, timers);
  if (engine.FormCreate() != StartUp::Ready) {
    return 1;
  }
  engine.LoadINI();
  return 0;
}

int RunHeadless(int argc, char** argv, const EngineOptions& options) {
  QCoreApplication application(argc, argv);
  const auto lock = LockFolder(options);
  if (!lock) {
    return 1;
  }
  HeadlessDisplay display(std::cerr);
  SystemClock clock;
  EngineHost host(options, display, clock);
  SignalWatch watch;
  bool ending = false;
  QObject::connect(&watch, &SignalWatch::stopRequested, &application, [&] {
    if (!ending) {
      ending = true;
      host.RunExitSequence();
      application.quit();
    }
  });
  // After a log rotation, Log.txt is written where it now is.
  QObject::connect(&watch, &SignalWatch::hangUp, &application, [&] { host.ReopenJournal(); });
  // A service that cannot work says so to its supervisor instead of idling.
  host.Start([&application](StartUp result) {
    if (result != StartUp::Ready) {
      QMetaObject::invokeMethod(
          &application, [&application] { application.exit(1); }, Qt::QueuedConnection);
    }
  });
  return application.exec();
}

}  // namespace talver
