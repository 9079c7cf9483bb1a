/*
 * Provides the SAO digisonde series as a SeriesKind. PlanFiles lays out one day file per day to
 * walk, and Read parses one received file into an Acceptance that carries the deferred database
 * write. Planning names files the way the catch-up code does, but leaves the choice of whether to
 * continue from the stored day to ContinuedDay.
 */
#include "sources/sao/SaoKind.h"

#include <algorithm>

#include "common/Text.h"
#include "sources/Acquisition.h"
#include "sources/CatchUp.h"
#include "sources/sao/SaoFile.h"

namespace talver {

namespace {

class Sao final : public SeriesKind {
 public:
  std::string Opening() const override { return "Загрузка данных..."; }

  // Every day from the stored file's day, or from ten days back, up to and including today; a
  // stored file of today is fetched again alone.
  void PlanFiles(SeriesWalk& series, const PlanContext& context) const override {
    const Station& station = series.station;
    const CalendarDate today = context.nowUtc.date;
    // The start defaults to windowDays back. It is replaced only when ContinuedDay accepts the
    // stored day.
    CalendarDate start = today.AddDays(-station.windowDays);
    if (!series.stored.empty()) {
      int year = 0;
      int day = 0;
      if (series.names) {
        if (const auto position = series.names->Read(series.stored)) {
          year = position->year;
          day = position->dayOfYear;
        }
      } else {
        const std::string_view name = series.stored;
        const std::string_view base = name.substr(0, name.find('.'));
        // If either column range is not a whole number, year is set back to 0, so the name reaches
        // ContinuedDay unread.
        if (!ParseWholeNumber(Columns(base, 7, 10), year) ||
            !ParseWholeNumber(Columns(base, 11, 13), day)) {
          year = 0;
        }
      }
      if (const auto continued = ContinuedDay(year, day, today, station.windowDays)) {
        start = *continued;
      }
      // Set only when a name was stored. countsFiles is false when the walk is today alone.
      series.walk.countsFiles = start != today;
    }
    for (CalendarDate day = start; day <= today; day = day.AddDays(1)) {
      std::string name = series.names ? series.names->Name(day) : SaoFileName(station, day);
      // One file is planned per day, from start to today inclusive, with its status line "Загрузка
      // " plus its name.
      series.walk.files.push_back(series.File(day, -1, name, "Загрузка " + name));
    }
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    // A SaoFormatError from the parser is handled by ReadOrRefuse. The write itself is deferred in
    // a lambda that captures the parsed day by value.
    const SaoDay day = ReadOrRefuse<SaoFormatError>(
        [&] { return ZagruzkaDannyhDigizond(text, file.date.year, file.date.DayOfYear()); });
    Acceptance acceptance = SeriesFile(
        acquisition, file,
        [&acquisition, file, day] { WriteSaoDay(acquisition.database, *file.station, day); },
        day.loaded ? std::optional(day.newest) : std::nullopt);
    for (const auto& record : day.leftOut) {
      acceptance.note += (acceptance.note.empty() ? " Пропущены записи: " : ", ") + record;
    }
    // A day none of whose hours had a sounding near HH:00 is taken, and said to be empty.
    const bool anyValue = std::any_of(day.hours.begin(), day.hours.end(), [](const auto& hour) {
      return std::any_of(hour.begin(), hour.end(), [](const auto& v) { return !v.empty(); });
    });
    if (!anyValue) {
      acceptance.empty = "значений нет";
      acceptance.note += " Значений в файле нет.";
    }
    return acceptance;
  }
};

}  // namespace

// Uses the same naming rule as the catch-up walk: prefix, four-digit year, three-digit day of year
// and ".SAO".
std::string SaoFileName(const Station& station, const CalendarDate& day) {
  return station.filePrefix + std::to_string(day.year) + DayNumber3(day.DayOfYear()) + ".SAO";
}

const Kind& SaoKind() {
  // A function-local static gives one instance, built on the first call.
  static const Sao kind;
  return kind;
}

}  // namespace talver
