#include "assessment/Freshness.h"

#include <stdexcept>

#include "assessment/Disturbance.h"
#include "assessment/SourceList.h"
#include "common/Text.h"
#include "db/Database.h"
#include "db/Freshness.h"
#include "services/Display.h"

namespace talver {

std::optional<Colour> FreshnessColour(int hour, const std::string& dateText,
                                      const DateTime& nowUtc) {
  const int now = nowUtc.hour;
  std::optional<Colour> colour;
  if (hour == now) {
    colour = colours::kGreen;
  }
  if (hour == now - 1) {
    colour = colours::kFuchsia;
  }
  if (hour <= now - 2) {
    colour = colours::kRed;
  } else {
    const auto date = CalendarDate::ParseDayMonthYear(dateText);
    if (!date) {
      throw std::invalid_argument("дата \"" + dateText + "\" не читается");
    }
    if (*date < nowUtc.date) {
      colour = colours::kRed;
    }
  }
  return colour;
}

void LastData(Database& database, Display& display, int sourceIndex, const Clock& clock) {
  const Station* source = SourceAt(sourceIndex);
  if (!source) {
    return;  // a blank entry: nothing to show, nothing to assess
  }
  FreshnessStamp stamp;
  try {
    stamp = ReadFreshness(database, source->freshness);
  } catch (const DatabaseError&) {
    return;
  }
  const std::string& date = stamp.date;
  const std::string& time = stamp.time;
  if (date.empty() || time.empty()) {
    display.ShowFreshness("Нет данных.", colours::kRed);
  } else {
    const std::string text = "Данные актуальны на " + time + " " + date;
    int hour = 0;
    const std::string_view hourText = Trim(std::string_view(time).substr(0, 2));
    std::optional<Colour> colour;
    bool readable = hourText.size() == 2 && ParseWholeNumber(hourText, hour);
    if (readable) {
      try {
        colour = FreshnessColour(hour, date, clock.NowUtc());
      } catch (const std::invalid_argument&) {
        readable = false;
      }
    }
    display.ShowFreshness(text, colour);
    if (!readable) {
      display.LogDetail("время или дата свежести не читаются: " + text);
      return;
    }
  }
  SostoyanieIONO(database, display, sourceIndex, clock);
}

}  // namespace talver
