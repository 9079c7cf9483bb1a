// The catch-up of a station's file series, as the Parus and the SAO kinds share it: where the
// walk starts, how it is set up from the stored file and the naming, and what a taken file
// records.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/Date.h"
#include "db/Freshness.h"
#include "sources/FileNaming.h"
#include "sources/Kind.h"

namespace talver {

// From early January, a stored day of last year from this day on is close enough to carry on
// from.
inline constexpr int kLateDecemberDay = 357;

// A walk that carries on from its stored file never starts further back than this.
inline constexpr int kLongestWalkDays = 20;

// The stored day a walk carries on from: a day of this year at most `windowDays` back (and not
// still to come), or a day of last year from kLateDecemberDay on that lies after today's day
// number; never more than kLongestWalkDays back. Otherwise nullopt: the walk restarts
// `windowDays` before today. A year or day that reads as no day of the calendar restarts too.
std::optional<CalendarDate> ContinuedDay(int storedYear, int storedDayOfYear,
                                         const CalendarDate& today, int windowDays);

// A station's walk as its kind begins to plan it: shown with `opening`, counting its files,
// keeping its position; refused when the station's file-name template cannot be used.
class SeriesWalk {
 public:
  SeriesWalk(const CycleSource& source, const PlanContext& context, std::string opening);
  SeriesWalk(const SeriesWalk&) = delete;  // `names` points into it
  SeriesWalk& operator=(const SeriesWalk&) = delete;

  const Station& station;
  Walk walk;
  // The template of [NAMES], nullptr for the station's own rule (or when refused).
  const FileNameTemplate* names = nullptr;
  std::string stored;  // the last file taken, trimmed; empty when none
  std::string base;    // the station's directory

  // One file of the series, with its status before it is taken.
  WalkFile File(const CalendarDate& day, int hour, std::string name, std::string status) const;

 private:
  StationNaming naming_;
};

// A kind that walks a station's file series: the walk is set up from the stored file and the
// naming once, here; the kind fills in its files.
class SeriesKind : public Kind {
 public:
  Walk Plan(const CycleSource& source, const PlanContext& context) const final;

 protected:
  // The status shown when the walk's turn comes.
  virtual std::string Opening() const = 0;
  // Adds the files of the walk from `series.stored` and the clock.
  virtual void PlanFiles(SeriesWalk& series, const PlanContext& context) const = 0;
};

// What a station's file is made of once read: its values written by `write`, its freshness when
// it gave any (`newest`), and its position (SaveIni) once taken.
Acceptance SeriesFile(Acquisition& acquisition, const FileRequest& file,
                      std::function<void()> write, std::optional<FreshnessStamp> newest);

}  // namespace talver
