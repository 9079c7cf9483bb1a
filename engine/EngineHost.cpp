/*
 * Runs an Engine in a dedicated QThread so that its slow work never blocks the caller.
 * EngineWorker owns the engine and four QTimers, and also acts as the engine's EngineTimers, so
 * the timer changes the engine asks for act on timers that live in its thread. Most public calls
 * are wrapped by Post into lambdas queued to the worker, so engine methods run in the engine
 * thread. RequestStop, CycleRunning and the refusal status are called directly from the caller's
 * thread. RunExitSequence and the destructor block until their queued work has run.
 */
#include "engine/EngineHost.h"

#include <QTimer>

namespace talver {

// The engine and its timers, living in the engine thread.
class EngineWorker final : public QObject, public EngineTimers {
 public:
  // The engine gets this worker as its timer interface. timerLoadINI fires once per start, while
  // timerNext and timerMemo repeat. timerInet takes its interval at each start. The timers are
  // children of the worker, so moveToThread carries them with it, and the connections run the
  // lambdas in the worker's thread.
  EngineWorker(EngineOptions options, Display& display, const Clock& clock)
      : engine(std::move(options), display, clock, *this) {
    timerNext.setInterval(kTimerNextMs);
    timerLoadINI.setInterval(kTimerLoadINIMs);
    timerLoadINI.setSingleShot(true);
    timerMemo.setInterval(kTimerMemoMs);
    connect(&timerNext, &QTimer::timeout, this, [this] { engine.TimerNextTimer(); });
    connect(&timerLoadINI, &QTimer::timeout, this, [this] { engine.TimerLoadINITimer(); });
    connect(&timerInet, &QTimer::timeout, this, [this] { engine.TimerInetTimer(); });
    connect(&timerMemo, &QTimer::timeout, this, [this] { engine.TimerMemoTimer(); });
  }

  // A QTimer that is started while already active restarts its interval. Checking isActive keeps
  // repeated enable calls from pushing the next tick back.
  void SetTimerNext(bool enabled) override {
    if (!enabled) {
      timerNext.stop();
    } else if (!timerNext.isActive()) {
      timerNext.start();
    }
  }
  void StartTimerLoadINI() override { timerLoadINI.start(); }
  void SetTimerInet(int intervalMs) override { timerInet.start(intervalMs); }

  Engine engine;
  QTimer timerNext{this};
  QTimer timerLoadINI{this};
  QTimer timerInet{this};
  QTimer timerMemo{this};
};

namespace {

// Runs work in the worker's thread; an escaped error is discarded there.
template <typename Work>
void Post(EngineWorker* worker, Work work, Qt::ConnectionType type = Qt::QueuedConnection) {
  // Any exception is swallowed inside the lambda, so none escapes into the worker thread's event
  // loop.
  QMetaObject::invokeMethod(
      worker,
      [worker, work] {
        try {
          work(worker->engine);
        } catch (...) {
        }
      },
      type);
}

}  // namespace

EngineHost::EngineHost(EngineOptions options, Display& display, const Clock& clock)
    : display_(display) {
  // The worker is created without a parent, so it can be moved. It is moved before the thread
  // starts, so no event reaches it in the constructing thread.
  worker_ = new EngineWorker(std::move(options), display, clock);
  worker_->moveToThread(&thread_);
  thread_.setObjectName("engine");
  thread_.start();
}

EngineHost::~EngineHost() {
  // This is called directly rather than queued, because a queued call would wait behind a cycle
  // that is running in the engine thread.
  worker_->engine.RequestStop();
  // The worker is deleted in the engine thread, where its timers live, and the call blocks until
  // that is done. It must not run from the engine thread itself, since a blocking queued call to
  // its own thread never returns.
  QMetaObject::invokeMethod(
      worker_, [worker = worker_] { delete worker; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void EngineHost::Start(std::function<void(StartUp)> started) {
  Post(worker_, [worker = worker_, started](Engine& engine) {
    // The countdown and the memory timer run even when the database cannot be opened.
    worker->timerMemo.start();
    engine.TimeNextZapusk();
    const StartUp result = engine.FormCreate();
    if (started) {
      started(result);
    }
  });
}

void EngineHost::RequestCycle() {
  // The running state is read from the caller's thread, so a refusal is shown at once instead of
  // being queued behind the running cycle.
  if (CycleRunning()) {
    display_.SetStatus(kCycleRefusedText);
    return;
  }
  Post(worker_, [](Engine& engine) { engine.btnZagruzIONOClick(); });
}

void EngineHost::SelectSource(int index) {
  Post(worker_, [index](Engine& engine) { engine.cmbIstDanClick(index); });
}

void EngineHost::ClearJournal() {
  Post(worker_, [](Engine& engine) { engine.btnClearClick(); });
}

void EngineHost::ReopenJournal() {
  Post(worker_, [](Engine& engine) { engine.ReopenJournal(); });
}

void EngineHost::RunExitSequence() {
  worker_->engine.RequestStop();
  Post(
      worker_,
      [worker = worker_](Engine& engine) {
        // The timers are stopped in their own thread before the exit sequence, so none of them
        // ticks afterwards.
        worker->timerNext.stop();
        worker->timerLoadINI.stop();
        worker->timerInet.stop();
        worker->timerMemo.stop();
        engine.ExitSequence();
      },
      Qt::BlockingQueuedConnection);
}

bool EngineHost::CycleRunning() const {
  return worker_->engine.CycleRunning();
}

}  // namespace talver
