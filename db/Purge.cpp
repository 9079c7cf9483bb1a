/*
 * Selects the station tables subject to retention and deletes their day rows older than the
 * cut-off, counting what went. PurgedTables fixes the visiting order from the station list,
 * KindRank and the added stations. btnClearDanClick walks that list and resolves each name through
 * the schema; for every table the database holds, it counts and then deletes the rows dated before
 * PurgeCutOff.
 */
#include "db/Purge.h"

#include <algorithm>
#include <iterator>

#include "db/Database.h"
#include "db/Schema.h"

namespace talver {

// With today as day D the cut-off is D−30. Since the purge deletes with "<", a row dated D−30
// stays and one dated D−31 goes.
CalendarDate PurgeCutOff(const CalendarDate& localToday) {
  return localToday.AddDays(-kRetentionDays);
}

namespace {

// Sort key for the prefix-named stations: Parus 0, world list and GIRO 1, digisonde 2, any other
// kind 3.
int KindRank(SourceKind kind) {
  switch (kind) {
    case SourceKind::Parus:
      return 0;
    case SourceKind::WorldList:
    case SourceKind::Giro:  // the same world stations, read from the GIRO database
      return 1;
    case SourceKind::Digisonde:
      return 2;
    case SourceKind::DailySolar:
    case SourceKind::DailyGeomagnetic:
    case SourceKind::StormCorrections:
      break;
  }
  return 3;
}

}  // namespace

std::vector<std::string> PurgedTables(const std::vector<const Station*>& added) {
  // First the tables the purge names as prefix + suffix — Parus stations, world stations,
  // then the digisonde — then the rest of the purged tables one by one, in list order.
  constexpr Parameter kByPrefix[] = {Parameter::FoF2, Parameter::M3000, Parameter::FoE,
                                     Parameter::Es, Parameter::FoF1};
  constexpr Parameter kOneByOne[] = {Parameter::FoF2, Parameter::M3000, Parameter::FoE,
                                     Parameter::FoEp, Parameter::Es,    Parameter::FoF1};
  std::vector<const Station*> prefixed;
  for (const auto& station : Stations()) {
    if (station.purgedByPrefix) {
      prefixed.push_back(&station);
    }
  }
  // stable_sort keeps the Stations() order among stations of equal rank.
  std::stable_sort(prefixed.begin(), prefixed.end(), [](const Station* a, const Station* b) {
    return KindRank(a->kind) < KindRank(b->kind);
  });

  std::vector<std::string> tables;
  // A parameter the station has no table for, or whose table is not marked purged, adds nothing.
  const auto add = [&tables](const Station& station, Parameter parameter) {
    const StationTable* table = station.FindTable(parameter);
    if (table && table->purged) {
      tables.push_back(table->name);
    }
  };
  for (const Station* station : prefixed) {
    for (const Parameter parameter : kByPrefix) {
      add(*station, parameter);
    }
  }
  for (const auto& station : Stations()) {
    for (const Parameter parameter : kOneByOne) {
      // A prefix-named station already had its kByPrefix tables added above, so of kOneByOne only
      // FoEp is left for it; every other station is offered all six.
      const bool done =
          station.purgedByPrefix &&
          std::find(std::begin(kByPrefix), std::end(kByPrefix), parameter) != std::end(kByPrefix);
      if (!done) {
        add(station, parameter);
      }
    }
  }
  // Added stations come last, and only with the five prefix parameters.
  for (const Station* station : added) {
    for (const Parameter parameter : kByPrefix) {
      add(*station, parameter);
    }
  }
  return tables;
}

std::int64_t btnClearDanClick(Database& database, const CalendarDate& localToday,
                              const std::vector<const Station*>& added) {
  const std::string cutOff = PurgeCutOff(localToday).Iso();
  std::int64_t removed = 0;
  for (const auto& name : PurgedTables(added)) {
    const TableDef* table = FindTable(name);
    // Names the schema does not know, and tables this database lacks, are skipped without a
    // statement.
    if (!table || !database.Holds(table->name)) {
      continue;
    }
    const std::string where =
        " FROM " + QuoteIdentifier(table->name) + " WHERE " + QuoteIdentifier(DayRow().data) + " < ?";
    try {
      const SqlRows count = database.Query("SELECT count(*)" + where, {cutOff});
      database.Execute("DELETE" + where, {cutOff});
      // An empty count result adds 0, as does a cell AsNumber cannot read.
      removed += count.rows.empty() ? 0 : static_cast<std::int64_t>(AsNumber(count.rows[0][0]).value_or(0));
    } catch (const DatabaseError&) {
      // A statement that fails changes nothing; the purge goes on with the next table.
    }
  }
  return removed;
}

}  // namespace talver
