// The Display of the window: every call is handed to the window's thread.
#pragma once

#include <QPointer>

#include "app/gui/MainWindow.h"
#include "services/Display.h"

namespace talver {

// Every override only queues its work and never waits for the window, so the engine thread is
// never held up by the interface. Calls queued from one thread reach the window in the order they
// were made.
class GuiDisplay final : public Display {
 public:
  explicit GuiDisplay(MainWindow* window) : window_(window) {}

  void SetStatus(std::string_view text, Severity severity) override;
  void SetProgress(std::int64_t position, std::int64_t maximum) override;
  void SetInternetState(bool online) override;
  void SetTitle(std::string_view text) override;
  void SetBusyWarning(bool visible) override;
  void ShowSolarIndices(std::string_view text) override;
  void ShowGeomagneticState(const GeomagneticView& view) override;
  void ShowFreshness(std::string_view text, std::optional<Colour> colour) override;
  void ShowIonosphereState(const IonosphereView& view) override;
  void ShowFof2Chart(const Fof2ChartView& view) override;
  void ShowSources(const std::vector<SourceStateView>& rows) override;
  void ShowJournalSize(std::string_view text, bool visible) override;
  void AddTraceLine(std::string_view line) override;
  void ClearTrace() override;
  void ShowMessage(const MessageBox& box) override;
  void SetPassiveMode(bool checked) override;
  void SetSelectedSource(int index) override;
  void ShowSourceList(const std::vector<std::string>& captions) override;

 private:
  // Defined in GuiDisplay.cpp and used only there.
  template <typename Work>
  void Post(Work work);

  // Becomes null when the MainWindow is destroyed, so Post drops calls instead of touching a
  // deleted window.
  QPointer<MainWindow> window_;
};

// The plain talver command: the window, its engine thread and the tray icon.
int RunWindow(int argc, char** argv, const struct EngineOptions& options,
              const std::filesystem::path& docFolder);

}  // namespace talver
