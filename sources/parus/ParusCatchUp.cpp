/*
 * Plans and runs the catch-up walk of one Parus station. The name of the last file taken is read
 * from the "FILE" settings under the station's key and decoded into a year, day and hour, through
 * the station's name template when it has one. PlanParusWalk turns that position and the UT clock
 * into days with hour ranges, and ParusRequests expands them into one FileRequest per hourly file.
 * CatchUpParusStation fetches the requests in order, creating a day's rows before its 00 UT file,
 * and stops at a refused insert or at a file that is not stored.
 */
#include "sources/parus/ParusCatchUp.h"

#include <cstdio>
#include <iterator>

#include "common/Text.h"
#include "services/Trace.h"
#include "sources/Download.h"
#include "sources/parus/ParusFile.h"

namespace talver {

namespace {

std::string TwoDigitYear(int year) {
  char buffer[8];
  // year % 100 with %02d keeps the leading zero, so 2005 gives "05" and 2019 gives "19".
  std::snprintf(buffer, sizeof buffer, "%02d", year % 100);
  return buffer;
}

}  // namespace

std::string ParusFileName(const Station& station, const CalendarDate& day, int hour) {
  const int number = day.DayOfYear();
  // Without threeDigitDay the day number is unpadded, so the name's length varies with the day.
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
  // Columns are 1-based and inclusive. For an unpadded name the day's width follows from the
  // length: two year digits, the day, one letter and "00.txt". So 10 characters mean one day
  // digit, 11 mean two and 12 mean three.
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
    // Any other length leaves day 0, which PlanParusWalk treats as unreadable, so the walk
    // restarts windowDays back.
    return position;
  }
  if (!ParseWholeNumber(day, position.dayNumber)) {
    position.dayNumber = 0;
  }
  position.hour = LetterToHour(letter);
  return position;
}

ParusWalkPlan PlanParusWalk(const Station& station, std::string_view storedName,
                            const DateTime& nowUtc, const FileNameTemplate* naming) {
  ParusWalkPlan plan;
  const CalendarDate today = nowUtc.date;
  const int T = today.DayOfYear();
  // The start stays windowDays before today when nothing is stored or the stored position does not
  // continue.
  const CalendarDate restartDay = today.AddDays(-station.windowDays);
  CalendarDate start = restartDay;
  int firstHour = 0;

  const std::string_view stored = Trim(storedName);
  if (!stored.empty()) {
    if (!naming && stored == FileNameZapusk(nowUtc)) {
      plan.upToDate = true;
      return plan;
    }
    int storedYear = -1;
    int b = 0;
    if (naming) {
      if (const auto position = naming->Read(stored)) {
        storedYear = position->year;
        b = position->dayOfYear;
        // Hour 23 gives firstHour 24, so the stored day yields no files and the walk resumes at 00
        // UT of the next day.
        firstHour = position->hour + 1;
      }
    } else {
      const StoredParusPosition position = ReadStoredParusName(station, stored);
      firstHour = position.hour + 1;
      b = position.dayNumber;
      storedYear = position.year2 >= 0 ? 2000 + position.year2 : -1;
    }
    // A year that was not read stays -1, and a day outside 1 to the year's length is unreadable;
    // either one restarts the walk.
    const bool readable = storedYear > 0 && b >= 1 && b <= DaysInYear(storedYear);
    bool continues = false;
    // With windowDays 10 and today's day 100, a stored day 92 continues, while a stored day 85 (15
    // back) restarts at day 90.
    if (readable && storedYear == today.year) {
      // More than ten days back, or (after a clock change) a day still to come: restart.
      continues = T - b <= station.windowDays && b <= T;
    } else if (readable && storedYear == today.year - 1) {
      // Late December of last year is close enough to carry on from in early January.
      continues = b > T && b > 356;
    }
    if (continues) {
      // Late December is only late enough from early January: a walk never reaches further.
      const CalendarDate storedDay = CalendarDate::FromDayOfYear(storedYear, b);
      // For example, a stored day 360 of a 365-day year seen on day 3 lies 8 days back and is kept
      // only if that is within kLongestWalkDays.
      if (today.DaysSinceEpoch() - storedDay.DaysSinceEpoch() <= kLongestWalkDays) {
        start = storedDay;
      }
    }
  }

  plan.startsToday = start == today;
  // Every day before today is walked through 23 UT; only the start day begins at firstHour.
  for (CalendarDate day = start; day < today; day = day.AddDays(1)) {
    plan.days.push_back({day, day == start ? firstHour : 0, 23});
  }
  // Today ends at the current UT hour. When the walk starts today and firstHour is past that hour,
  // today asks for nothing.
  plan.days.push_back({today, plan.startsToday ? firstHour : 0, nowUtc.hour});
  return plan;
}

std::vector<FileRequest> ParusDayRequests(const Station& station, const ParusWalkDay& day,
                                          std::string_view baseUrl,
                                          const FileNameTemplate* naming) {
  std::vector<FileRequest> requests;
  for (int hour = day.firstHour; hour <= day.lastHour; ++hour) {
    FileRequest request;
    request.station = &station;
    request.fileName =
        naming ? naming->Name(day.date, hour) : ParusFileName(station, day.date, hour);
    // The name is appended to baseUrl with nothing between them, so baseUrl must carry its own
    // trailing separator.
    request.url = std::string(baseUrl) + request.fileName;
    request.date = day.date;
    request.hour = hour;
    // The 00 UT file also fills the previous day, so only its request names that day.
    if (hour == 0) {
      request.previousDay = day.date.AddDays(-1);
    }
    requests.push_back(std::move(request));
  }
  return requests;
}

std::vector<FileRequest> ParusRequests(const Station& station, const ParusWalkPlan& plan,
                                       std::string_view baseUrl, const FileNameTemplate* naming) {
  std::vector<FileRequest> requests;
  for (const ParusWalkDay& day : plan.days) {
    auto dayRequests = ParusDayRequests(station, day, baseUrl, naming);
    requests.insert(requests.end(), std::make_move_iterator(dayRequests.begin()),
                    std::make_move_iterator(dayRequests.end()));
  }
  return requests;
}

namespace {

// InsertFile for the 00 UT file's day, whether or not the file comes: the day's later files
// need the rows. False when the database refused: the walk stops before the file.
bool CreateDayRows(Acquisition& acquisition, const FileRequest& request) {
  try {
    Transaction transaction(acquisition.database);
    acquisition.database.InsertFile(*request.station, request.date);
    transaction.Commit();
    return true;
  } catch (const DatabaseError& error) {
    ReportNotTaken(acquisition, request.url, error.what());
    acquisition.Outcome(request.station, OutcomeKind::Refused, request.fileName, error.what());
    return false;
  }
}

}  // namespace

std::vector<FileRequest> PlannedParusRequests(const Acquisition& acquisition,
                                              const Station& station, std::string_view baseUrl) {
  // Follows the same planning steps as CatchUpParusStation but touches no display, progress or
  // database, so both give the same files for the same stored name and clock.
  const StationNaming naming(acquisition.settings, station);
  if (!naming.Usable()) {
    return {};  // the walk says so in its turn
  }
  const FileNameTemplate* names = naming.Template();
  const ParusWalkPlan plan =
      PlanParusWalk(station, acquisition.settings.Read("FILE", station.web.fileNameKey),
                    acquisition.clock.NowUtc(), names);
  return plan.upToDate ? std::vector<FileRequest>{} : ParusRequests(station, plan, baseUrl, names);
}

void CatchUpParusStation(Acquisition& acquisition, const Station& station,
                         std::string_view baseUrl) {
  Display& display = acquisition.display;
  display.SetStatus("Загрузка данных");
  // The clock is read once, so the plan and the check for today's files in the loop use the same
  // hour.
  const DateTime now = acquisition.clock.NowUtc();
  acquisition.BeginSource(station);
  const StationNaming naming(acquisition.settings, station);
  if (!naming.Usable()) {
    RefuseNaming(acquisition, station, naming.Why());
    return;
  }
  const FileNameTemplate* names = naming.Template();
  const std::string stored = acquisition.settings.Read("FILE", station.web.fileNameKey);
  const ParusWalkPlan plan = PlanParusWalk(station, stored, now, names);
  if (plan.upToDate) {
    return;
  }

  const ReceivedFileHandler handler = [&acquisition](const FileRequest& request,
                                                     std::string_view text) {
    ParusRecord record;
    try {
      record = ZagruzkaDannyh(text);
    } catch (const ParusFormatError& error) {
      throw RejectedFile(error.what());
    }
    Acceptance acceptance;
    // The store step is returned inside the Acceptance and runs after the handler has ended, so
    // the request and the parsed record are captured by value.
    acceptance.store = [&acquisition, request, record] {
      WriteParusRecord(acquisition.database, *request.station, record, request.previousDay);
      // Freshness moves only for an accepted record, while the file is recorded as taken either
      // way.
      if (record.accepted) {
        StoreFreshness(acquisition, *request.station, record.newest, request.fileName);
      }
    };
    acceptance.recorded = [&acquisition, request] { RecordTakenFile(acquisition, request); };
    return acceptance;
  };

  const std::string statusPrefix = station.displayName + " ";
  const std::vector<FileRequest> requests = ParusRequests(station, plan, baseUrl, names);
  SkippedFiles skipped;
  acquisition.progress.Set(0, static_cast<std::int64_t>(requests.size()));
  for (const FileRequest& request : requests) {
    acquisition.CheckStop();
    acquisition.progress.Advance();
    display.SetStatus(statusPrefix + request.fileName);
    // Only 00 UT requests carry previousDay, so rows are created once for each walked day.
    if (request.previousDay && !CreateDayRows(acquisition, request)) {
      break;
    }
    const FileOutcome outcome = LoadFileInet(acquisition, request, handler);
    if (outcome == FileOutcome::NotStored) {
      break;  // the next cycle starts again from this file
    }
    skipped.Count(request, outcome);
    // Only a walk that starts today switches the status to waiting, and only on today's files.
    if (request.date == now.date && plan.startsToday) {
      display.SetStatus(kLoadedWaitingText);
    }
  }
  // Skipped files are reported even after an early break, and then the progress range is cleared.
  skipped.Report(acquisition);
  acquisition.progress.Set(0, 0);
}

}  // namespace talver
