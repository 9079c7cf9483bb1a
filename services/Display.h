// Everything the operator sees, as the engine reports it. The window implements it with
// widgets, the service with log lines, the tests with a recorder. Calls come from the
// engine's thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Colour.h"
#include "common/Date.h"
#include "services/SourceStatus.h"

namespace talver {

// The geomagnetic index line (lbAp) and the state it gives (lbApSost).
struct GeomagneticView {
  std::string index;
  std::string state;
  std::optional<Colour> stateColour;  // empty: the state keeps its colour
};

// The state of the ionosphere over the selected station: the heading with the UT hour
// (Label16), the class and its deviation (lbSostIono) and the coloured indicator (shSost).
struct IonosphereView {
  std::string heading;
  std::string state;
  Colour colour;
  bool indicatorShown = false;
};

// The foF2 of the selected source over the UT hours of the assessment's day, beside its
// running median of the ten days before; an hour without a value or a median is a gap.
struct Fof2ChartView {
  std::string caption;
  CalendarDate day;
  std::array<std::optional<double>, 24> values;
  std::array<std::optional<double>, 24> medians;
  int currentHour = -1;  // the UT hour marked; -1 for none
};

enum class MessageIcon { None, Information, Warning, Error };

// How much a line matters to whoever reads the service log.
enum class Severity { Detail, Info, Warning, Error };

struct MessageBox {
  std::string caption;
  std::string text;
  MessageIcon icon = MessageIcon::Error;
};

class Display {
 public:
  virtual ~Display() = default;

  // Panel 0 of the status bar: what the server is doing now; a warning is something gone
  // wrong that an administrator looks for.
  virtual void SetStatus(std::string_view text, Severity severity = Severity::Info) = 0;
  // ProgressBar1; a maximum of 0 or less leaves the bar empty.
  virtual void SetProgress(std::int64_t position, std::int64_t maximum) = 0;
  // Panels 1 ("Интернет подключен") and 2 ("Интернет отключен!").
  virtual void SetInternetState(bool online) = 0;
  virtual void SetTitle(std::string_view text) = 0;
  // lbKnopka, shown while a cycle runs.
  virtual void SetBusyWarning(bool visible) = 0;
  // lbWolf: "W = …; SFI = …".
  virtual void ShowSolarIndices(std::string_view text) = 0;
  virtual void ShowGeomagneticState(const GeomagneticView& view) = 0;
  // lbDanny; without a colour it keeps the one it has.
  virtual void ShowFreshness(std::string_view text, std::optional<Colour> colour) = 0;
  virtual void ShowIonosphereState(const IonosphereView& view) = 0;
  // The foF2 chart of the state panel.
  virtual void ShowFof2Chart(const Fof2ChartView& view) = 0;
  // The sources view: every source of the list, in list order.
  virtual void ShowSources(const std::vector<SourceStateView>& rows) = 0;
  // LogSize.
  virtual void ShowJournalSize(std::string_view text, bool visible) = 0;
  virtual void AddTraceLine(std::string_view line) = 0;
  virtual void ClearTrace() = 0;
  // A message box; the window shows it modally, the engine does not wait for it.
  virtual void ShowMessage(const MessageBox& box) = 0;
  // chPassiv.
  virtual void SetPassiveMode(bool checked) = 0;
  // cmbIstDan.
  virtual void SetSelectedSource(int index) = 0;
  // cmbIstDan's entries: the catalogue's, then the stations a user added.
  virtual void ShowSourceList(const std::vector<std::string>& captions) { (void)captions; }
  // A detail only the service log shows: why a transfer failed, an error a step discarded.
  virtual void LogDetail(std::string_view text) { (void)text; }
};

// A display that shows nothing: a base for one that keeps only what it needs.
class NullDisplay : public Display {
 public:
  void SetStatus(std::string_view, Severity) override {}
  void SetProgress(std::int64_t, std::int64_t) override {}
  void SetInternetState(bool) override {}
  void SetTitle(std::string_view) override {}
  void SetBusyWarning(bool) override {}
  void ShowSolarIndices(std::string_view) override {}
  void ShowGeomagneticState(const GeomagneticView&) override {}
  void ShowFreshness(std::string_view, std::optional<Colour>) override {}
  void ShowIonosphereState(const IonosphereView&) override {}
  void ShowFof2Chart(const Fof2ChartView&) override {}
  void ShowSources(const std::vector<SourceStateView>&) override {}
  void ShowJournalSize(std::string_view, bool) override {}
  void AddTraceLine(std::string_view) override {}
  void ClearTrace() override {}
  void ShowMessage(const MessageBox&) override {}
  void SetPassiveMode(bool) override {}
  void SetSelectedSource(int) override {}
};

}  // namespace talver
