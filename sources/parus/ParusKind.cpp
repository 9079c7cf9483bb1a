/*
 * Makes Parus a SeriesKind. PlanFiles lists every hourly file from the stored position up to the
 * current UT hour. Prepare creates a day's rows before its 00 UT file is loaded. Read parses a
 * fetched text and passes SeriesFile a store step and, for an accepted record only, its freshness
 * stamp. ParusKind returns the single instance.
 */
#include "sources/parus/ParusKind.h"

#include <cstdio>

#include "common/Text.h"
#include "db/Database.h"
#include "services/Trace.h"
#include "sources/Acquisition.h"
#include "sources/CatchUp.h"
#include "sources/parus/ParusFile.h"

namespace talver {

namespace {

std::string TwoDigitYear(int year) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", year % 100);
  return buffer;
}

class Parus final : public SeriesKind {
 public:
  std::string Opening() const override { return "Загрузка данных"; }

  // From the hour after the stored file, or from 00 UT ten days back, up to the current hour.
  void PlanFiles(SeriesWalk& series, const PlanContext& context) const override {
    const Station& station = series.station;
    const DateTime now = context.nowUtc;
    const CalendarDate today = now.date;
    // ContinuedDay replaces this default start only when the stored year and day can be carried on
    // from.
    CalendarDate start = today.AddDays(-station.windowDays);
    int firstHour = 0;
    if (!series.stored.empty()) {
      if (!series.names && series.stored == FileNameZapusk(now)) {
        return;  // the current hour's file is the last one taken
      }
      // -1 and 0 mark a year and a day that could not be read, and they are left for ContinuedDay
      // to judge.
      int year = -1;
      int day = 0;
      if (series.names) {
        if (const auto position = series.names->Read(series.stored)) {
          year = position->year;
          day = position->dayOfYear;
          firstHour = position->hour + 1;
        }
      } else {
        const StoredParusPosition position = ReadStoredParusName(station, series.stored);
        year = position.year2 >= 0 ? 2000 + position.year2 : -1;
        day = position.dayNumber;
        firstHour = position.hour + 1;  // also where the walk restarts
      }
      if (const auto continued = ContinuedDay(year, day, today, station.windowDays)) {
        start = *continued;
      }
    }
    const bool startsToday = start == today;
    // Days run up to and including today. Each day but today ends at 23 UT, and only the start day
    // begins at firstHour, so a stored hour 23 gives firstHour 24 and adds no file for that day.
    for (CalendarDate day = start; day <= today; day = day.AddDays(1)) {
      const int last = day == today ? now.hour : 23;
      for (int hour = day == start ? firstHour : 0; hour <= last; ++hour) {
        std::string name =
            series.names ? series.names->Name(day, hour) : ParusFileName(station, day, hour);
        WalkFile file = series.File(day, hour, name, station.displayName + " " + name);
        // The 00 UT file also writes the previous day's column "24", so its request names that
        // day.
        if (hour == 0) {
          file.request.previousDay = day.AddDays(-1);
        }
        if (startsToday) {
          file.statusAfter = std::string(kLoadedWaitingText);
        }
        series.walk.files.push_back(std::move(file));
      }
    }
  }

  // InsertFile for the 00 UT file's day, whether or not the file comes: the day's later files
  // need the rows.
  void Prepare(Acquisition& acquisition, const FileRequest& file) const override {
    // Only 00 UT requests carry previousDay, so rows are inserted once for each walked day.
    if (file.previousDay) {
      Transaction transaction(acquisition.database);
      acquisition.database.InsertFile(*file.station, file.date);
      transaction.Commit();
    }
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    // The store lambda copies file and record because it runs after Read has returned.
    const ParusRecord record = ReadOrRefuse<ParusFormatError>([&] { return ZagruzkaDannyh(text); });
    return SeriesFile(
        acquisition, file,
        [&acquisition, file, record] {
          WriteParusRecord(acquisition.database, *file.station, record, file.previousDay);
        },
        record.accepted ? std::optional(record.newest) : std::nullopt);
  }
};

}  // namespace

std::string ParusFileName(const Station& station, const CalendarDate& day, int hour) {
  const int number = day.DayOfYear();
  return TwoDigitYear(day.year) +
         (station.threeDigitDay ? DayNumber3(number) : std::to_string(number)) +
         HourToLetter(hour) + "00.txt";
}

std::string FileNameZapusk(const DateTime& nowUtc) {
  return TwoDigitYear(nowUtc.date.year) + std::to_string(nowUtc.date.DayOfYear()) +
         HourToLetter(nowUtc.hour) + "00.txt";
}

StoredParusPosition ReadStoredParusName(const Station& station, std::string_view name) {
  StoredParusPosition position;
  int year2 = 0;
  // Columns are 1-based. For an unpadded name, the day's width comes from the length: 10, 11 or 12
  // characters mean one, two or three digits. Any other length leaves day 0 and hour 0.
  if (ParseWholeNumber(Columns(name, 1, 2), year2) && year2 >= 0) {
    position.year2 = year2;
  }
  std::string_view day;
  std::string_view letter;
  if (station.threeDigitDay) {
    day = Columns(name, 3, 5);
    letter = Columns(name, 6, 6);
  } else if (name.size() == 10) {
    day = Columns(name, 3, 3);
    letter = Columns(name, 4, 4);
  } else if (name.size() == 11) {
    day = Columns(name, 3, 4);
    letter = Columns(name, 5, 5);
  } else if (name.size() == 12) {
    day = Columns(name, 3, 5);
    letter = Columns(name, 6, 6);
  } else {
    return position;
  }
  if (!ParseWholeNumber(day, position.dayNumber)) {
    position.dayNumber = 0;
  }
  position.hour = LetterToHour(letter);
  return position;
}

const Kind& ParusKind() {
  // As a function-local static, the object is built on the first call, its initialisation is
  // thread-safe under C++11 rules, and the same object is returned every time.
  static const Parus kind;
  return kind;
}

}  // namespace talver
