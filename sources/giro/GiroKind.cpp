/*
 * Plans and reads one GIRO request per station. Plan builds a single query URL covering everything
 * from just before the newest stored hour, or from ten days back, up to now. Read parses the reply
 * and journals its warnings. It then keeps one sounding per UT hour through ChooseHours, filtered
 * by confidence. It returns a store callback, which LoadFileInet runs inside its transaction: it
 * writes the hours into the station's five parameter tables and moves the freshness stamp, never
 * backwards.
 */
#include "sources/giro/GiroKind.h"

#include <cstdio>
#include <map>
#include <optional>

#include "common/Text.h"
#include "db/Database.h"
#include "db/Freshness.h"
#include "db/Schema.h"
#include "sources/Acquisition.h"
#include "sources/HourChoice.h"
#include "sources/Walk.h"
#include "sources/giro/GiroReply.h"

namespace talver {

namespace {

// The world stations' walks go together: their server given up is told once.
constexpr const char* kGiroGroup = "GIRO";
// Without a stored hour of the last ten days, a station is asked from 00 UT ten days back.
constexpr int kGiroWindowDays = 10;
// MUF(D) and M(D) for a ground distance of 3000 km: M(3000)F2.
constexpr const char* kDistanceKm = "3000";

// Indexed like GiroHour::values: values[c] is written to the station's table for kTableOf[c].
constexpr std::array<Parameter, 5> kTableOf{Parameter::FoF2, Parameter::FoF1, Parameter::FoE,
                                            Parameter::Es, Parameter::M3000};

// Percent-encodes every byte except letters, digits and "-_.~". "2026/10/06 12:15:00" becomes
// "2026%2F10%2F06%2012%3A15%3A00"; escaped holds '%', two hex digits and the terminator.
std::string Encoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      out += escaped;
    }
  }
  return out;
}

// "2026/10/06 12:15:00".
std::string QueryTime(const DateTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", time.date.year,
                time.date.month, time.date.day, time.hour, time.minute, time.second);
  return text;
}

// "13:00 07.10.2019".
std::string HourText(const DateTime& hour) {
  char text[8];
  // An hour of 0 to 23 fits "HH:00" and its terminator in eight bytes.
  std::snprintf(text, sizeof text, "%02d:00", hour.hour);
  return std::string(text) + " " + hour.date.ShortText();
}

// The station's newest stored hour, as its freshness pair holds it.
std::optional<DateTime> NewestStored(Database& database, const Station& station) {
  // No hour comes back when the date does not parse, the time is shorter than two characters, or
  // its hour is outside 0..23. Minutes are dropped, so "13:45" gives 13:00.
  const FreshnessStamp stamp = ReadFreshness(database, station.freshness);
  const auto date = CalendarDate::ParseDayMonthYear(Trim(stamp.date));
  int hour = -1;
  if (!date || stamp.time.size() < 2 || !ParseWholeNumber(stamp.time.substr(0, 2), hour) ||
      hour < 0 || hour > 23) {
    return std::nullopt;
  }
  return DateTime{*date, hour, 0, 0, 0};
}

// One UT hour as the GIRO database gave it.
struct GiroHour {
  DateTime hour;
  std::array<std::string, 5> values;  // by GiroCharacteristic; empty where missing
};

// Same only if the stored cell is numeric and the text is a plain number of equal value, so "5.0"
// over a stored 5 is skipped. A non-numeric value is always written.
bool SameNumber(const SqlValue& stored, std::string_view value) {
  const auto number = AsNumber(stored);
  return number && IsPlainNumber(value) && *number == StrToFloatTolerant(value);
}

// Day rows as for the lists, each value in its hour's column (a 00 UT value also in the day
// before's last); an hour already stored changes only for a different value.
void WriteGiroHours(Database& database, const Station& station, const std::vector<GiroHour>& hours) {
  std::optional<CalendarDate> rowsMade;
  for (const GiroHour& hour : hours) {
    const CalendarDate date = hour.hour.date;
    // Rows are ensured in every table only when the date differs from the previous hour's.
    if (rowsMade != date) {
      for (const Parameter parameter : kTableOf) {
        database.EnsureDayRow(station.Table(parameter).name, date);
      }
      rowsMade = date;
    }
    const std::string column = HourColumn(station.scheme, hour.hour.hour);
    for (std::size_t c = 0; c < hour.values.size(); ++c) {
      const std::string& value = hour.values[c];
      if (value.empty()) {
        continue;  // a missing value stays as it is
      }
      const std::string& table = station.Table(kTableOf[c]).name;
      const auto stored = database.DayCell(table, column, date);
      if (stored && SameNumber(*stored, value)) {
        continue;
      }
      // An hour of 0 also passes the day before, so that day's last column gets the value as well.
      database.VvodDanBD(table, date.year, date.month, date.day, column, value,
                         hour.hour.hour == 0 ? std::optional(date.AddDays(-1)) : std::nullopt);
    }
  }
}

class Giro final : public Kind {
 public:
  // One request: from 15 minutes before the newest stored hour (where its candidates begin),
  // or from 00 UT ten days back, up to now.
  Walk Plan(const CycleSource& source, const PlanContext& context) const override {
    const Station& station = *source.station;
    Walk walk;
    walk.name = station.displayName;
    walk.station = &station;
    walk.journalsUrl = false;
    walk.subject = FileEvent::Subject::Station;
    walk.group = kGiroGroup;
    const DateTime now = context.nowUtc;
    // With now at 2026-10-16 09:30 the restart is 2026-10-06 00:00.
    const DateTime restart{now.date.AddDays(-kGiroWindowDays), 0, 0, 0, 0};
    DateTime from = restart;
    if (context.database) {
      const auto newest = NewestStored(*context.database, station);
      // A stored hour is used only if it lies between the restart and now; a stale or future stamp
      // falls back to the restart.
      if (newest && *newest >= restart && *newest <= now) {
        from = newest->AddMilliseconds(-kHourWindowMs);
      }
    }
    WalkFile file;
    file.request.station = &station;
    file.request.fileName = station.ursiCode;
    file.request.label = station.displayName + " (" + station.ursiCode + ")";
    file.request.url = GiroRequestUrl(context.config.url.giro, station.ursiCode, from, now);
    file.request.date = now.date;
    file.status = "Загрузка " + file.request.label;
    walk.files.push_back(std::move(file));
    return walk;
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    const GiroReply reply = ReadOrRefuse<GiroFormatError>([&] { return ParseGiroReply(text); });
    for (const std::string& warning : reply.warnings) {
      acquisition.journal.AddJournalLine(" -", " Данные станции " + file.label + ": " + warning);
    }
    Acceptance acceptance;
    if (!reply.noData.empty()) {
      acceptance.nothingIn = reply.noData;
      return acceptance;
    }
    const int minConfidence = acquisition.config.giro.minConfidence;
    std::vector<DateTime> times;
    for (const GiroSounding& sounding : reply.soundings) {
      times.push_back(sounding.time);
    }
    std::vector<GiroHour> hours;
    // Soundings with a confidence of 999 or -1 pass whatever the minimum is; any other needs at
    // least minConfidence, so with a minimum of 70 a 65 is dropped and an 80 kept.
    for (const ChosenHour& chosen : ChooseHours(times, [&](std::size_t i) {
           const int cs = reply.soundings[i].confidence;
           return cs == 999 || cs == -1 || cs >= minConfidence;
         })) {
      hours.push_back({chosen.hour, reply.soundings[chosen.index].values});
    }
    // Becomes event.hours, which CycleOutcomes::Record adds to the station's total.
    acceptance.hours = static_cast<int>(hours.size());
    if (hours.empty()) {
      acceptance.empty = "значений нет";
      acceptance.note = " Ни одного часа.";
    } else {
      acceptance.note = " Часов: " + std::to_string(hours.size()) + ", с " +
                        HourText(hours.front().hour) + " по " + HourText(hours.back().hour) + ".";
    }
    if (!reply.leftOut.empty()) {
      acceptance.note += " Строк не прочитано: " + std::to_string(reply.leftOut.size()) + ".";
    }
    const Station& station = *file.station;
    // hours and the file name are copied into the callback; acquisition and station are held by
    // reference and must still exist when LoadFileInet runs it.
    acceptance.store = [&acquisition, &station, hours, name = file.fileName] {
      WriteGiroHours(acquisition.database, station, hours);
      if (hours.empty()) {
        return;
      }
      // Starts from the last chosen hour; a stored hour later than that is kept, so the freshness
      // never moves back.
      DateTime newest = hours.back().hour;
      if (const auto stored = NewestStored(acquisition.database, station);
          stored && *stored > newest) {
        newest = *stored;
      }
      char time[8];
      std::snprintf(time, sizeof time, "%02d:00", newest.hour);
      StoreFreshness(acquisition, station, {newest.date.ShortText(), time}, name);
    };
    return acceptance;
  }
};

}  // namespace

std::string GiroRequestUrl(const std::string& service, const std::string& ursiCode,
                           const DateTime& from, const DateTime& to) {
  std::string names;
  for (const std::string_view name : kGiroNames) {
    names += (names.empty() ? "" : ",") + std::string(name);
  }
  // Joins with '&' when the service address already has a query and with '?' otherwise; the
  // comma-joined names are encoded too, so each comma becomes %2C.
  return service + (service.find('?') == std::string::npos ? "?" : "&") +
         "ursiCode=" + Encoded(ursiCode) + "&charName=" + Encoded(names) +
         "&DMUF=" + kDistanceKm + "&fromDate=" + Encoded(QueryTime(from)) +
         "&toDate=" + Encoded(QueryTime(to));
}

// One static instance, so every call returns the same object.
const Kind& GiroKind() {
  static const Giro kind;
  return kind;
}

}  // namespace talver
