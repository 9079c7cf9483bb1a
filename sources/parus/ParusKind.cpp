#include "sources/parus/ParusKind.h"

#include <cstdio>

#include "common/Text.h"
#include "db/Database.h"
#include "services/Trace.h"
#include "sources/CatchUp.h"
#include "sources/FileNaming.h"
#include "sources/Walk.h"
#include "sources/parus/ParusFile.h"

namespace talver {

namespace {

std::string TwoDigitYear(int year) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", year % 100);
  return buffer;
}

class Parus final : public Kind {
 public:
  // From the hour after the stored file, or from 00 UT ten days back, up to the current hour.
  Walk Plan(const CycleSource& source, const PlanContext& context) const override {
    const Station& station = *source.station;
    Walk walk;
    walk.name = station.displayName;
    walk.station = &station;
    walk.opening = "Загрузка данных";
    walk.countsFiles = true;
    walk.keepsPosition = true;
    const StationNaming naming(context.config, station);
    if (!naming.Usable()) {
      walk.refused = naming.Why();
      return walk;
    }
    const FileNameTemplate* names = naming.Template();
    const DateTime now = context.nowUtc;
    const CalendarDate today = now.date;
    const std::string stored(Trim(context.config.LastFile(station.web.fileNameKey)));
    CalendarDate start = today.AddDays(-station.windowDays);
    int firstHour = 0;
    if (!stored.empty()) {
      if (!names && stored == FileNameZapusk(now)) {
        return walk;  // the current hour's file is the last one taken
      }
      int year = -1;
      int day = 0;
      if (names) {
        if (const auto position = names->Read(stored)) {
          year = position->year;
          day = position->dayOfYear;
          firstHour = position->hour + 1;
        }
      } else {
        const StoredParusPosition position = ReadStoredParusName(station, stored);
        year = position.year2 >= 0 ? 2000 + position.year2 : -1;
        day = position.dayNumber;
        firstHour = position.hour + 1;  // also where the walk restarts
      }
      if (const auto continued = ContinuedDay(year, day, today, station.windowDays)) {
        start = *continued;
      }
    }
    const bool startsToday = start == today;
    const std::string base = context.config.url.Station(station.web.urlKey, station.web.defaultUrl);
    for (CalendarDate day = start; day <= today; day = day.AddDays(1)) {
      const int last = day == today ? now.hour : 23;
      for (int hour = day == start ? firstHour : 0; hour <= last; ++hour) {
        WalkFile file;
        FileRequest& request = file.request;
        request.station = &station;
        request.fileName = names ? names->Name(day, hour) : ParusFileName(station, day, hour);
        request.url = base + request.fileName;
        request.date = day;
        request.hour = hour;
        if (hour == 0) {
          request.previousDay = day.AddDays(-1);
        }
        file.status = station.displayName + " " + request.fileName;
        if (startsToday) {
          file.statusAfter = std::string(kLoadedWaitingText);
        }
        walk.files.push_back(std::move(file));
      }
    }
    return walk;
  }

  // InsertFile for the 00 UT file's day, whether or not the file comes: the day's later files
  // need the rows.
  void Prepare(Acquisition& acquisition, const FileRequest& file) const override {
    if (file.previousDay) {
      acquisition.database.InsertFile(*file.station, file.date);
    }
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    ParusRecord record;
    try {
      record = ZagruzkaDannyh(text);
    } catch (const ParusFormatError& error) {
      throw RejectedFile(error.what());
    }
    Acceptance acceptance;
    acceptance.store = [&acquisition, file, record] {
      WriteParusRecord(acquisition.database, *file.station, record, file.previousDay);
      if (record.accepted) {
        StoreFreshness(acquisition, *file.station, record.newest, file.fileName);
      }
    };
    acceptance.recorded = [&acquisition, file] { RecordTakenFile(acquisition, file); };
    return acceptance;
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
  static const Parus kind;
  return kind;
}

}  // namespace talver
