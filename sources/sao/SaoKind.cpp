#include "sources/sao/SaoKind.h"

#include "common/Text.h"
#include "sources/CatchUp.h"
#include "sources/FileNaming.h"
#include "sources/Walk.h"
#include "sources/sao/SaoFile.h"

namespace talver {

namespace {

class Sao final : public Kind {
 public:
  // Every day from the stored file's day, or from ten days back, up to and including today; a
  // stored file of today is fetched again alone.
  Walk Plan(const CycleSource& source, const PlanContext& context) const override {
    const Station& station = *source.station;
    Walk walk;
    walk.name = station.displayName;
    walk.station = &station;
    walk.opening = "Загрузка данных...";
    walk.countsFiles = true;
    walk.keepsPosition = true;
    const StationNaming naming(context.config, station);
    if (!naming.Usable()) {
      walk.refused = naming.Why();
      return walk;
    }
    const FileNameTemplate* names = naming.Template();
    const CalendarDate today = context.nowUtc.date;
    const std::string stored(Trim(context.config.LastFile(station.web.fileNameKey)));
    CalendarDate start = today.AddDays(-station.windowDays);
    if (!stored.empty()) {
      int year = 0;
      int day = 0;
      if (names) {
        if (const auto position = names->Read(stored)) {
          year = position->year;
          day = position->dayOfYear;
        }
      } else {
        const std::string_view base = std::string_view(stored).substr(0, stored.find('.'));
        if (!ParseWholeNumber(Columns(base, 7, 10), year) ||
            !ParseWholeNumber(Columns(base, 11, 13), day)) {
          year = 0;
        }
      }
      if (const auto continued = ContinuedDay(year, day, today, station.windowDays)) {
        start = *continued;
      }
      walk.countsFiles = start != today;
    }
    const std::string base = context.config.url.Station(station.web.urlKey, station.web.defaultUrl);
    for (CalendarDate day = start; day <= today; day = day.AddDays(1)) {
      WalkFile file;
      FileRequest& request = file.request;
      request.station = &station;
      request.fileName = names ? names->Name(day) : SaoFileName(station, day);
      request.url = base + request.fileName;
      request.date = day;
      file.status = "Загрузка " + request.fileName;
      walk.files.push_back(std::move(file));
    }
    return walk;
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    SaoDay day;
    try {
      day = ZagruzkaDannyhDigizond(text, file.date.year, file.date.DayOfYear());
    } catch (const SaoFormatError& error) {
      throw RejectedFile(error.what());
    }
    Acceptance acceptance;
    for (const auto& record : day.leftOut) {
      acceptance.note += (acceptance.note.empty() ? " Пропущены записи: " : ", ") + record;
    }
    acceptance.store = [&acquisition, file, day] {
      WriteSaoDay(acquisition.database, *file.station, day);
      if (day.loaded) {
        StoreFreshness(acquisition, *file.station, day.newest, file.fileName);
      }
    };
    acceptance.recorded = [&acquisition, file] { RecordTakenFile(acquisition, file); };
    return acceptance;
  }
};

}  // namespace

std::string SaoFileName(const Station& station, const CalendarDate& day) {
  return station.filePrefix + std::to_string(day.year) + DayNumber3(day.DayOfYear()) + ".SAO";
}

const Kind& SaoKind() {
  static const Sao kind;
  return kind;
}

}  // namespace talver
