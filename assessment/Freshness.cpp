/*
 * Assesses how recent a source's newest stored value is and drives the state panel.
 * FreshnessColour grades a stamp's hour and date against UT now. FreshnessOf turns a stored stamp
 * into label text, a colour and a freshness word. LastData shows the foF2 chart first, then the
 * freshness label, then the ionosphere state. It reuses the profile it already read whenever that
 * read succeeded.
 */
#include "assessment/Freshness.h"

#include <stdexcept>

#include "assessment/Disturbance.h"
#include "assessment/Profile.h"
#include "assessment/SourceList.h"
#include "common/Text.h"
#include "db/Database.h"
#include "services/Display.h"

namespace talver {

std::optional<Colour> FreshnessColour(int hour, const std::string& dateText,
                                      const DateTime& nowUtc) {
  // Hours alone are compared first, across no day boundary. At 10 UT, hour 10 is green, hour 9
  // fuchsia, and hour 8 or less red whatever the date. For hours 9 and above, an earlier date
  // overrides to red. Hour 11 of today sets no colour at all.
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
    // The date is parsed only on this branch. An unreadable date therefore raises only when the
    // hour is at most one hour old, or ahead of now.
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

FreshnessView FreshnessOf(const FreshnessStamp& stamp, const DateTime& nowUtc) {
  FreshnessView view;
  if (stamp.date.empty() || stamp.time.empty()) {
    view.text = "Нет данных.";
    view.colour = colours::kRed;
    return view;
  }
  view.text = "Данные актуальны на " + stamp.time + " " + stamp.date;
  int hour = 0;
  // The hour is taken from the first two characters of the time alone and must still be two
  // characters after Trim, otherwise the stamp is unreadable.
  const std::string_view hourText = Trim(std::string_view(stamp.time).substr(0, 2));
  view.readable = hourText.size() == 2 && ParseWholeNumber(hourText, hour);
  if (view.readable) {
    try {
      view.colour = FreshnessColour(hour, stamp.date, nowUtc);
    } catch (const std::invalid_argument&) {
      view.readable = false;
    }
  }
  // Unreadable stamps count as stale. A nullopt colour, as for an hour ahead of now on today's
  // date, ends up as Fresh.
  if (!view.readable || view.colour == colours::kRed) {
    view.word = FreshnessWord::Stale;
  } else if (view.colour == colours::kFuchsia) {
    view.word = FreshnessWord::HourOld;
  } else {
    view.word = FreshnessWord::Fresh;  // this hour's, or (by its stamp) one still to come
  }
  return view;
}

void LastData(Database& database, Display& display, int sourceIndex, const Clock& clock,
              const std::vector<const Station*>& added) {
  const Station* source = SourceAt(sourceIndex, added);
  if (!source) {
    return;  // a blank entry: nothing to show, nothing to assess
  }
  // The chart follows the pick whatever the freshness says; a profile that cannot be read is
  // an empty chart here, and the state says why below.
  std::optional<Fof2Profile> profile;
  // A failed read is swallowed here so the chart still appears for the new pick, with no values.
  try {
    profile = ReadFof2Profile(database, *source, clock.NowLocal().date);
  } catch (const DatabaseError&) {
  }
  Fof2ChartView chart;
  chart.caption = source->caption;
  chart.day = clock.NowLocal().date;
  chart.currentHour = clock.NowUtc().hour;
  if (profile) {
    chart.values = profile->values;
    chart.medians = profile->medians;
  }
  display.ShowFof2Chart(chart);

  FreshnessStamp stamp;
  try {
    // When the stamp cannot be read, the function stops after the chart, and the label and state
    // keep what they showed.
    stamp = ReadFreshness(database, source->freshness);
  } catch (const DatabaseError&) {
    return;
  }
  const FreshnessView freshness = FreshnessOf(stamp, clock.NowUtc());
  display.ShowFreshness(freshness.text, freshness.colour);
  if (!freshness.readable) {
    display.LogDetail("время или дата свежести не читаются: " + freshness.text);
    return;
  }
  // If the first read failed, ReadTodaysProfile tries again. When that attempt also fails, it
  // shows the 7430F3F3 box and the DatabaseError leaves LastData.
  ShowIonosphereStateOf(display,
                        profile ? *profile : ReadTodaysProfile(database, display, *source, clock),
                        clock.NowUtc().hour);
}

}  // namespace talver
