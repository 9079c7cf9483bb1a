/*
 * Plans and runs the catch-up of one digisonde station's SAO day files. PlanSaoWalk turns the
 * stored name of the last file taken and today's UTC date into an ascending list of days.
 * SaoRequests turns each day into a file name and URL. SAOFile fetches those requests in order
 * through LoadFileInet, parses each text with ZagruzkaDannyhDigizond and leaves the database write
 * to the acceptance it returns. PlannedSaoRequests builds the same request list without fetching
 * anything.
 */
#include "sources/sao/SaoCatchUp.h"

#include "common/Text.h"
#include "sources/Download.h"
#include "sources/sao/SaoFile.h"

namespace talver {

// Joins the station prefix, the four-digit year and the three-digit day of year. For 7 October
// 2019 (day 280) this gives the "2019280" part of the header's example.
std::string SaoFileName(const Station& station, const CalendarDate& day) {
  return station.filePrefix + std::to_string(day.year) + DayNumber3(day.DayOfYear()) + ".SAO";
}

SaoWalkPlan PlanSaoWalk(const Station& station, std::string_view storedName,
                        const CalendarDate& todayUtc, const FileNameTemplate* naming) {
  SaoWalkPlan plan;
  // T is today's day of year. The default start lies windowDays back and stays in force whenever
  // the stored name is empty, unreadable or too far back.
  const int T = todayUtc.DayOfYear();
  CalendarDate start = todayUtc.AddDays(-station.windowDays);
  // Trimming lets a stored name with surrounding blanks still be read.
  const std::string_view stored = Trim(storedName);
  if (!stored.empty()) {
    int year = 0;
    int D = 0;
    bool readable = false;
    // With a template, the name is read by it, and only a year below 1 makes it unreadable.
    // Without one, the base name up to the first dot is read by columns: 7–10 give the year and
    // 11–13 the day, so "PQ052_2019280.SAO" gives 2019 and 280. That day must also exist in that
    // year.
    if (naming) {
      if (const auto position = naming->Read(stored)) {
        year = position->year;
        D = position->dayOfYear;
        readable = year >= 1;
      }
    } else {
      const std::string_view base = stored.substr(0, stored.find('.'));
      readable = ParseWholeNumber(Columns(base, 7, 10), year) &&
                 ParseWholeNumber(Columns(base, 11, 13), D) && year >= 1 && D >= 1 &&
                 D <= DaysInYear(year);
    }
    // The stored day is today, so the plan holds today alone and storedDayOnly tells SAOFile to
    // leave the progress bar untouched.
    if (readable && year == todayUtc.year && D == T) {
      plan.storedDayOnly = true;
      plan.days.push_back(todayUtc);
      return plan;
    }
    bool continues = false;
    // Within the same year, only a past day at most windowDays back continues. With T = 50 and a
    // window of 10, D = 45 starts the walk at day 45, while D = 30 falls back to the default
    // start.
    if (readable && year == todayUtc.year) {
      // A day still to come (the clock was set back) restarts too: the walk must reach today.
      continues = D < T && T - D <= station.windowDays;
    } else if (readable && year == todayUtc.year - 1) {
      // From last year, only a late day continues. With T = 3, a stored day 360 passes both tests
      // and the walk starts on that December day.
      continues = D > T && D > 356;
    }
    if (continues) {
      // Late December is only late enough from early January: a walk never reaches further.
      const CalendarDate storedDay = CalendarDate::FromDayOfYear(year, D);
      // Continuing is allowed only when the walk from the stored day spans at most
      // kLongestWalkDays. Otherwise the default start is kept.
      if (todayUtc.DaysSinceEpoch() - storedDay.DaysSinceEpoch() <= kLongestWalkDays) {
        start = storedDay;
      }
    }
  }
  // Both ends are included, so the list always ends with today.
  for (CalendarDate day = start; day <= todayUtc; day = day.AddDays(1)) {
    plan.days.push_back(day);
  }
  return plan;
}

std::vector<FileRequest> SaoRequests(const Station& station, const SaoWalkPlan& plan,
                                     std::string_view baseUrl, const FileNameTemplate* naming) {
  std::vector<FileRequest> requests;
  for (const CalendarDate& day : plan.days) {
    FileRequest request;
    // The request keeps a pointer to the station, so the station must outlive the requests.
    request.station = &station;
    request.fileName = naming ? naming->Name(day) : SaoFileName(station, day);
    // baseUrl is joined as it stands, so it must end with its own separator.
    request.url = std::string(baseUrl) + request.fileName;
    request.date = day;
    requests.push_back(std::move(request));
  }
  return requests;
}

std::vector<FileRequest> PlannedSaoRequests(const Acquisition& acquisition, const Station& station,
                                            std::string_view baseUrl) {
  // Offline, nothing is planned, just as SAOFile fetches nothing.
  if (!acquisition.internetOnline) {
    return {};
  }
  const StationNaming naming(acquisition.settings, station);
  if (!naming.Usable()) {
    return {};  // the walk says so in its turn
  }
  const FileNameTemplate* names = naming.Template();
  const SaoWalkPlan plan =
      PlanSaoWalk(station, acquisition.settings.Read("FILE", station.web.fileNameKey),
                  acquisition.clock.NowUtc().date, names);
  return SaoRequests(station, plan, baseUrl, names);
}

void SAOFile(Acquisition& acquisition, const Station& station, std::string_view baseUrl) {
  if (!acquisition.internetOnline) {
    return;
  }
  Display& display = acquisition.display;
  display.SetStatus("Загрузка данных...");
  const CalendarDate today = acquisition.clock.NowUtc().date;
  acquisition.BeginSource(station);
  const StationNaming naming(acquisition.settings, station);
  if (!naming.Usable()) {
    RefuseNaming(acquisition, station, naming.Why());
    return;
  }
  const FileNameTemplate* names = naming.Template();
  const SaoWalkPlan plan = PlanSaoWalk(
      station, acquisition.settings.Read("FILE", station.web.fileNameKey), today, names);

  // Each received text is parsed for its request's date. A SaoFormatError becomes a RejectedFile,
  // so the loop below moves on to the next day.
  const ReceivedFileHandler handler = [&acquisition](const FileRequest& request,
                                                     std::string_view text) {
    SaoDay day;
    try {
      day = ZagruzkaDannyhDigizond(text, request.date.year, request.date.DayOfYear());
    } catch (const SaoFormatError& error) {
      throw RejectedFile(error.what());
    }
    Acceptance acceptance;
    // Left-out records are listed in the journal note as ", "-separated stamps with their reasons.
    for (const auto& record : day.leftOut) {
      acceptance.note += (acceptance.note.empty() ? " Пропущены записи: " : ", ") + record;
    }
    // The store step runs after the handler has returned, so it captures the request and the
    // parsed day by value. Freshness is recorded only when some hour had a foF2.
    acceptance.store = [&acquisition, request, day] {
      WriteSaoDay(acquisition.database, *request.station, day);
      if (day.loaded) {
        StoreFreshness(acquisition, *request.station, day.newest, request.fileName);
      }
    };
    acceptance.recorded = [&acquisition, request] { RecordTakenFile(acquisition, request); };
    return acceptance;
  };

  if (!plan.storedDayOnly) {
    // The bar's range is the number of days. It is skipped when the plan is only a refetch of
    // today.
    acquisition.progress.Set(0, static_cast<std::int64_t>(plan.days.size()));
  }
  SkippedFiles skipped;
  for (const FileRequest& request : SaoRequests(station, plan, baseUrl, names)) {
    // A stop is checked before each file, not during one.
    acquisition.CheckStop();
    if (!plan.storedDayOnly) {
      acquisition.progress.Advance();
    }
    display.SetStatus("Загрузка " + request.fileName);
    const FileOutcome outcome = LoadFileInet(acquisition, request, handler);
    if (outcome == FileOutcome::NotStored) {
      break;  // the next cycle starts again from this day
    }
    // Files that are skipped but not refused as unstored are only counted, and the walk goes on.
    skipped.Count(request, outcome);
  }
  // Skipped files are reported once, after the whole walk.
  skipped.Report(acquisition);
  if (!plan.storedDayOnly) {
    // A zero range clears the bar.
    acquisition.progress.Set(0, 0);
  }
}

}  // namespace talver
