#include "app/headless/Service.h"

#include <csignal>

#include <QCoreApplication>
#include <iostream>
#include <optional>
#include <string>

#include "app/InstanceLock.h"
#include "app/SignalWatch.h"
#include "app/headless/HeadlessDisplay.h"
#include "app/web/WebListener.h"
#include "engine/EngineHost.h"

namespace talver {

namespace {

// The one error line of a start-up that cannot work; the engine has said why above it.
void ReportFailedStart(HeadlessDisplay& display, StartUp result) {
  const char* what = "";
  switch (result) {
    case StartUp::NoDatabase:
      what = "база данных не открывается";
      break;
    case StartUp::NoWorkingFolder:
      what = "не создаётся рабочая папка Tmp";
      break;
    case StartUp::UnreadableSettings:
      what = "файл настроек не читается целиком";
      break;
    case StartUp::AnotherCollector:
      what = "с базой уже работает другой сборщик ([BDIONO] Standby=0)";
      break;
    case StartUp::Ready:
      return;
  }
  display.Log(LogLevel::Error, std::string("talver: запуск не удался: ") + what);
}

std::optional<InstanceLock> LockFolder(const EngineOptions& options, HeadlessDisplay& display) {
  std::string message;
  auto lock = InstanceLock::Acquire(options.programFolder, message);
  if (!lock) {
    display.Log(LogLevel::Error, "talver: " + message);
  }
  return lock;
}

}  // namespace

int RunOnce(const EngineOptions& options) {
  // Its one cycle runs anyway: a --run-now meant for a server must not end it.
  std::signal(SIGUSR1, SIG_IGN);
  HeadlessDisplay display(std::cerr, StandardErrorIsJournal());
  const auto lock = LockFolder(options, display);
  if (!lock) {
    return 1;
  }
  SystemClock clock;
  NoTimers timers;
  EngineOptions once = options;
  once.startupWait = std::chrono::milliseconds(0);
  once.firstCycleWait = std::chrono::milliseconds(0);
  Engine engine(once, display, clock, timers);
  const StartUp started = engine.FormCreate();
  if (started != StartUp::Ready) {
    ReportFailedStart(display, started);
    return 1;
  }
  engine.LoadINI();
  return 0;
}

int RunHeadless(int argc, char** argv, const EngineOptions& options) {
  QCoreApplication application(argc, argv);
  ServiceNotifier notifier;
  HeadlessDisplay display(std::cerr, StandardErrorIsJournal(), &notifier);
  const auto lock = LockFolder(options, display);
  if (!lock) {
    return 1;
  }
  SystemClock clock;
  SnapshotBoard board;
  WebListener web(options.programFolder, board, clock);
  EngineHost host(WithWebPage(options, board, web), display, clock);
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
  // A cycle now, as the window's button starts one (refused while one runs).
  QObject::connect(&watch, &SignalWatch::cycleRequested, &application,
                   [&] { host.RequestCycle(); });
  // A service that cannot work says so to its supervisor instead of idling.
  host.Start([&application, &notifier, &display](StartUp result) {
    if (result == StartUp::Ready) {
      notifier.Ready();
    } else {
      ReportFailedStart(display, result);
      QMetaObject::invokeMethod(
          &application, [&application] { application.exit(1); }, Qt::QueuedConnection);
    }
  });
  return application.exec();
}

}  // namespace talver
