/*
 * Judges the ionosphere over one source. It reads the profile for the local date, then compares
 * the value at the current UT hour with that hour's ten-day median. The relative deviation picks a
 * class text and colour for the display. ReadTodaysProfile shows the 7430F3F3 box when the read
 * fails, then rethrows. SostoyanieIONO chains three steps: it looks up the source, reads the
 * profile and shows the state.
 */
#include "assessment/Disturbance.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "assessment/Median.h"
#include "assessment/Profile.h"
#include "assessment/SourceList.h"
#include "common/Text.h"
#include "db/Database.h"
#include "services/Display.h"

namespace talver {

DisturbanceClass Classify(double q) {
  // The quiet band includes its bounds ±0.2. The remaining tests run from the far negative side
  // inward, then the positive side, so q = -0.3 gives the moderate negative class and q = 0.22
  // falls through to the weak positive one.
  if (q >= -0.2 && q <= 0.2) {
    return {" Спокойное ", colours::kGreen};
  }
  if (q < -0.35) {
    return {" Сильное отрицательное возмущение ", colours::kRed};
  }
  if (q < -0.25) {
    return {" Умеренное отрицательное возмущение ", colours::kPurple};
  }
  if (q < -0.2) {
    return {" Слабое отрицательное возмущение ", colours::kFuchsia};
  }
  if (q > 0.35) {
    return {" Сильное положительное возмущение ", colours::kRed};
  }
  if (q > 0.25) {
    return {" Умеренное положительное возмущение ", colours::kPurple};
  }
  return {" Слабое положительное возмущение ", colours::kFuchsia};
}

std::string PercentText(double q) {
  char buffer[64];
  // Rounding goes to four significant digits first, then to one decimal: q = -0.2246 prints as
  // -2.246e+01, reads back as -22.46 and becomes -22.5.
  std::snprintf(buffer, sizeof buffer, "%.3e", q * 100);
  const double rounded = std::strtod(buffer, nullptr);
  std::snprintf(buffer, sizeof buffer, "%.1f", rounded);
  return buffer;  // printf writes the locale's decimal separator, as the operator reads it
}

Fof2Profile ReadTodaysProfile(Database& database, Display& display, const Station& source,
                              const Clock& clock) {
  try {
    return ReadFof2Profile(database, source, clock.NowLocal().date);
  } catch (const DatabaseError& error) {
    ShowMedianError(display, error.what());
    // Rethrowing lets the caller stop as well, after the box has been shown.
    throw;
  }
}

void ShowIonosphereStateOf(Display& display, const Fof2Profile& profile, int hour) {
  const double median = Mediana10(display, profile, hour);
  const double value = profile.values[static_cast<std::size_t>(hour)].value_or(0);
  const std::string heading =
      "Текущее состояние ионосферы по выбранному зонду на " + std::to_string(hour) + " ч.";
  // A zero median or value counts as missing. This includes a stored 0 and the 0 that Mediana10
  // returns after its error box. The panel then shows no data instead of dividing by zero.
  if (median == 0 || value == 0) {
    display.ShowIonosphereState({heading, "Нет данных", colours::kBlack, false});
    return;
  }
  // Worked: a value of 6.2 against a median of 8 gives q = -0.225, which is the weak negative
  // class, shown with -22.5%.
  const double q = (value - median) / median;
  const DisturbanceClass state = Classify(q);
  display.ShowIonosphereState({heading, state.text + PercentText(q) + "%", state.colour, true});
}

void SostoyanieIONO(Database& database, Display& display, int sourceIndex, const Clock& clock,
                    const std::vector<const Station*>& added) {
  const Station* source = SourceAt(sourceIndex, added);
  if (!source) {
    return;
  }
  ShowIonosphereStateOf(display, ReadTodaysProfile(database, display, *source, clock),
                        clock.NowUtc().hour);
}

}  // namespace talver
