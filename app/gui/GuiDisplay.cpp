/*
 * Implements Display for the window by moving each call onto the window's thread. Every method
 * copies its arguments into a lambda and hands it to Post, which queues the lambda for the
 * MainWindow. RunWindow builds the application: it locks the data folder, creates the window,
 * display, snapshot board, web listener and engine host, wires every exit path and signal, shows
 * the window, starts the engine and runs the event loop.
 */
#include "app/gui/GuiDisplay.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>

#include "app/InstanceLock.h"
#include "app/SignalWatch.h"
#include "app/gui/AppIcon.h"
#include "app/web/WebListener.h"
#include "engine/EngineHost.h"

namespace talver {

namespace {

// A string_view need not end in a null, so the length is passed. The text is copied into a QString
// before queuing, because the view may no longer be valid when the lambda runs.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

template <typename Work>
void GuiDisplay::Post(Work work) {
  // Post runs on the engine's thread, so this only drops calls once the window is already gone.
  if (!window_) {
    return;  // the window is gone; the engine is being shut down
  }
  // A queued invocation runs later on the window's thread, even when Post is called from that
  // thread.
  QMetaObject::invokeMethod(
      window_.data(),
      [window = window_, work = std::move(work)] {
        // Checked again when the work runs, since the window can be destroyed between queuing and
        // running.
        if (window) {
          work(*window);
        }
      },
      Qt::QueuedConnection);
}

void GuiDisplay::SetStatus(std::string_view text, Severity) {
  // The severity is not used by the window.
  Post([text = Text(text)](MainWindow& w) { w.ShowStatus(text); });
}
void GuiDisplay::SetProgress(std::int64_t position, std::int64_t maximum) {
  Post([=](MainWindow& w) { w.ShowProgress(position, maximum); });
}
void GuiDisplay::SetInternetState(bool online) {
  Post([=](MainWindow& w) { w.ShowInternetState(online); });
}
void GuiDisplay::SetTitle(std::string_view text) {
  Post([text = Text(text)](MainWindow& w) { w.setWindowTitle(text); });
}
void GuiDisplay::SetBusyWarning(bool visible) {
  Post([=](MainWindow& w) { w.ShowBusyWarning(visible); });
}
void GuiDisplay::ShowSolarIndices(std::string_view text) {
  Post([text = Text(text)](MainWindow& w) { w.ShowSolarIndices(text); });
}
void GuiDisplay::ShowGeomagneticState(const GeomagneticView& view) {
  Post([view](MainWindow& w) { w.ShowGeomagneticState(view); });
}
void GuiDisplay::ShowFreshness(std::string_view text, std::optional<Colour> colour) {
  Post([text = Text(text), colour](MainWindow& w) { w.ShowFreshness(text, colour); });
}
void GuiDisplay::ShowIonosphereState(const IonosphereView& view) {
  Post([view](MainWindow& w) { w.ShowIonosphereState(view); });
}
void GuiDisplay::ShowFof2Chart(const Fof2ChartView& view) {
  Post([view](MainWindow& w) { w.ShowFof2Chart(view); });
}
void GuiDisplay::ShowSources(const std::vector<SourceStateView>& rows) {
  Post([rows](MainWindow& w) { w.ShowSources(rows); });
}
void GuiDisplay::ShowJournalSize(std::string_view text, bool visible) {
  Post([text = Text(text), visible](MainWindow& w) { w.ShowJournalSize(text, visible); });
}
void GuiDisplay::AddTraceLine(std::string_view line) {
  Post([line = Text(line)](MainWindow& w) { w.AddTraceLine(line); });
}
void GuiDisplay::ClearTrace() {
  Post([](MainWindow& w) { w.ClearTrace(); });
}
void GuiDisplay::ShowMessage(const MessageBox& box) {
  Post([box](MainWindow& w) { w.ShowMessageBox(box); });
}
void GuiDisplay::SetPassiveMode(bool checked) {
  Post([=](MainWindow& w) { w.ShowPassiveMode(checked); });
}
void GuiDisplay::SetSelectedSource(int index) {
  Post([=](MainWindow& w) { w.ShowSelectedSource(index); });
}
void GuiDisplay::ShowSourceList(const std::vector<std::string>& captions) {
  Post([=](MainWindow& w) { w.ShowSourceList(captions); });
}

int RunWindow(int argc, char** argv, const EngineOptions& options,
              const std::filesystem::path& docFolder) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Тальвер");
  QApplication::setWindowIcon(AppIcon());
  // With the window in the tray, closing the last visible window must not end the program.
  QApplication::setQuitOnLastWindowClosed(false);
  // Acquire fills this with the text shown in the box when the folder is taken.
  std::string busy;
  const auto lock = InstanceLock::Acquire(options.programFolder, busy);
  // The lock lives for the whole event loop and is released when RunWindow returns.
  if (!lock) {
    QMessageBox::critical(nullptr, "Тальвер", QString::fromStdString(busy));
    return 1;
  }
  SystemClock clock;
  MainWindow window(clock, options.programFolder, docFolder);
  GuiDisplay display(&window);
  SnapshotBoard board;
  WebListener web(options.programFolder, board, clock);
  // Locals are destroyed in reverse order, so the host goes before the web listener, board,
  // display and window it was given.
  EngineHost host(WithWebPage(options, board, web), display, clock);
  // Until this call the window's buttons do nothing, because each one checks host_.
  window.AttachEngine(&host);
  QObject::connect(&window, &MainWindow::exitRequested, &application, &QApplication::quit);
  // SIGTERM, SIGINT and the end of the desktop session end the program as the menu does; SIGHUP
  // is no reason to stop a window.
  SignalWatch watch;
  QObject::connect(&watch, &SignalWatch::stopRequested, &window,
                   [&window] { window.btnCloseProgClick(); });
  QObject::connect(&watch, &SignalWatch::cycleRequested, &window,
                   [&window] { window.btnZagruzIONOClick(); });
  QObject::connect(&application, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.btnCloseProgClick(); });
  // Quitting by any other path still runs the exit sequence; MainWindow's exiting_ flag keeps it
  // to a single run.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &window,
                   [&window] { window.btnCloseProgClick(); });
  window.show();
  // The engine starts only after the window and all its connections exist.
  host.Start();
  return application.exec();
}

}  // namespace talver
