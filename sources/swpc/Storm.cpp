/*
 * Reads SWPC storm-time correction files into per-hour lines, stores the complete lines in the
 * storm table, and turns a Hap value into the geomagnetic state the window shows. ParseStorm keeps
 * the raw UT and Hap text alongside the eight parsed numbers. Online, ShowStormState shows the
 * state from the newest line of today's file. Offline, StormInetOff shows it from the last stored
 * row. Both rank Hap through GeomagneticStateOf.
 */
#include "sources/swpc/Storm.h"

#include <cmath>

#include "common/Text.h"
#include "db/SpaceWeather.h"
#include "services/Display.h"

namespace talver {

namespace {

struct Field {
  std::size_t first;
  std::size_t last;
};

// Hap ends at column 10 and IntAp begins there: both read it.
constexpr Field kUt{1, 4};
constexpr std::array<Field, 8> kValueFields{
    {{6, 10}, {10, 16}, {17, 22}, {23, 27}, {28, 32}, {33, 37}, {38, 42}, {43, 47}}};

std::string HourText(int ut, const std::string& utText) {
  // A UT below 10 gets a leading "0", so 5 written as "5" becomes "05".
  return ut >= 10 ? utText : "0" + utText;
}

void ShowState(Display& display, const std::string& index, int hap) {
  const GeomagneticState state = GeomagneticStateOf(hap);
  display.ShowGeomagneticState({index, state.text, state.colour});
}

void ShowNoData(Display& display) {
  display.ShowGeomagneticState({std::string(kNoStormDataText), "Нет данных", std::nullopt});
}

}  // namespace

StormLines ParseStorm(std::string_view text) {
  StormLines storm;
  const auto lines = SplitLines(text);
  // Index 20 is the 21st line, the first one after the 20 header lines.
  for (std::size_t i = 20; i < lines.size(); ++i) {
    StormLine line;
    line.utText = std::string(Columns(lines[i], kUt.first, kUt.last));
    if (!ParseWholeNumber(line.utText, line.ut)) {
      continue;  // a line without an hour cannot be stored or shown
    }
    // The Hap text is kept raw for display, apart from the parsed number in values[0].
    line.hapText = std::string(Columns(lines[i], kValueFields[0].first, kValueFields[0].last));
    for (std::size_t f = 0; f < kValueFields.size(); ++f) {
      const std::string_view value = Columns(lines[i], kValueFields[f].first, kValueFields[f].last);
      // A field that is not a plain number stays nullopt.
      if (IsPlainNumber(value)) {
        line.values[f] = StrToFloatTolerant(value);
      }
    }
    storm.lines.push_back(std::move(line));
  }
  return storm;
}

void StoreStorm(Database& database, const CalendarDate& date, const StormLines& storm) {
  for (const StormLine& line : storm.lines) {
    std::array<double, 8> values{};
    bool complete = true;
    for (std::size_t i = 0; i < values.size(); ++i) {
      // A line is stored only when all eight numbers are present. The zeros from value_or are
      // never written.
      complete = complete && line.values[i].has_value();
      values[i] = line.values[i].value_or(0);
    }
    if (complete) {
      InsertStormLine(database, date, line.ut, values);
    }
  }
}

GeomagneticState GeomagneticStateOf(int hap) {
  // The bands are closed ranges checked in order. A value in none of them, such as 100, gets the
  // last state.
  if (hap >= 0 && hap <= 7) {
    return {"Состояние - СПОКОЙНОЕ", colours::kGreen};
  }
  if (hap >= 8 && hap <= 15) {
    return {"Состояние - НЕУСТОЙЧИВОЕ", colours::kGrey};
  }
  if (hap >= 16 && hap <= 29) {
    return {"Состояние - ВОЗМУЩЕННОЕ", colours::kPurple};
  }
  if (hap >= 30 && hap <= 49) {
    return {"Состояние - СЛАБАЯ МАГНИТНАЯ БУРЯ", colours::kFuchsia};
  }
  if (hap >= 50 && hap <= 99) {
    return {"Состояние - СРЕДНЯЯ МАГНИТНАЯ БУРЯ", colours::kMaroon};
  }
  return {"Состояние - СИЛЬНАЯ МАГНИТНАЯ БУРЯ", colours::kRed};
}

void ShowStormState(Display& display, const StormLines& today, const CalendarDate& utcToday,
                    const std::string& apText, const std::string& kiText) {
  int hap = 0;
  // The last line is the newest hour. Its Hap text must read as a whole number, or "no data" is
  // shown.
  if (today.lines.empty() || !ParseWholeNumber(today.lines.back().hapText, hap)) {
    ShowNoData(display);
    return;
  }
  const StormLine& newest = today.lines.back();
  ShowState(display,
            "Индекс геомагнитной активности на " + HourText(newest.ut, newest.utText) + " часов " +
                utcToday.DottedNoZeros() + " Ар=" + apText + "; Ki=" + kiText,
            hap);
}

void StormInetOff(Database& database, Display& display, const std::string& kiText) {
  const std::optional<StormRowCells> last = LastStormRow(database);
  if (!last) {
    ShowNoData(display);  // the table is emptied at every exit, so this is the usual case
    return;
  }
  // Missing UT or Hap cells, or a date that does not parse, show "no data".
  const auto date = CalendarDate::ParseIso(AsText(last->data));
  if (!AsNumber(last->ut) || !AsNumber(last->hap) || !date) {
    ShowNoData(display);
    return;
  }
  // Both cells were checked just above, so value_or never applies here. The UT is truncated to an
  // int.
  const int hour = static_cast<int>(AsNumber(last->ut).value_or(0));
  const double hap = AsNumber(last->hap).value_or(0);
  // Halves go to the even neighbour.
  ShowState(display,
            "Индекс геомагнитной активности на " + HourText(hour, std::to_string(hour)) +
                " часов " + date->ShortText() + " Ар=" + FloatToStrSep('.', hap) + "; Ki=" + kiText,
            static_cast<int>(std::nearbyint(hap)));
}

}  // namespace talver
