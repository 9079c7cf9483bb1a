/*
 * Gathers one row per station for the sources view. Each row holds the caption, the acquired flag,
 * the last file from the settings, the freshness of the newest value and any matching collection
 * outcome. Settings and positions are read once before the loop, while each station's freshness
 * stamp is read on its own. The rows end sorted by list index, and AllAcquiredFresh summarises
 * them.
 */
#include "assessment/SourcesOverview.h"

#include "db/Collectors.h"

#include <algorithm>
#include <optional>

#include "assessment/Freshness.h"
#include "db/Catalogue.h"
#include "db/Database.h"
#include "services/Config.h"

namespace talver {

std::vector<SourceStateView> SourcesOverview(Database& database, const Settings& settings,
                                             const std::vector<SourceOutcome>& outcomes,
                                             const DateTime& nowUtc) {
  std::optional<Config> config;
  try {
    config = ReadConfig(settings);
  } catch (const SettingsError&) {
    // A settings file that does not read whole names no file; the journal says why.
  }
  // Positions are applied only when the settings read and the database keeps positions.
  if (config && KeepsPositions(database)) {
    try {
      config->UsePositions(ReadPositions(database));
    } catch (const DatabaseError&) {
      config->files.clear();  // no position shown rather than a stale one
    }
  }
  const std::vector<const Station*> added =
      config ? ReadAddedStations(config->giro.stations).stations : std::vector<const Station*>{};
  std::vector<SourceStateView> rows;
  for (const Station* entry : AllStations(added)) {
    const Station& station = *entry;
    SourceStateView row;
    row.listIndex = station.listIndex;
    row.key = station.key;
    row.caption = station.caption;
    row.acquired = station.acquired;
    // The last file is looked up only for stations with a file-name key, and only when the
    // settings read.
    if (!station.web.fileNameKey.empty() && config) {
      row.lastFile = config->LastFile(station.web.fileNameKey);
    }
    FreshnessStamp stamp;
    try {
      stamp = ReadFreshness(database, station.freshness);
    } catch (const DatabaseError&) {
    }
    const FreshnessView freshness = FreshnessOf(stamp, nowUtc);
    row.freshnessText = freshness.text;
    // Set only when both parts exist, in the "time date" order that StampTime reads back.
    if (!stamp.date.empty() && !stamp.time.empty()) {
      row.freshnessStamp = stamp.time + " " + stamp.date;
    }
    row.freshnessColour = freshness.colour;
    row.freshness = freshness.word;
    // A station never acquired gets a NotAcquired outcome built here, whatever `outcomes` holds.
    // For the others, the first outcome with the same key is taken, and if there is none the
    // outcome stays unset.
    if (!station.acquired) {
      SourceOutcome never;
      never.key = station.key;
      never.kind = OutcomeKind::NotAcquired;
      row.outcome = never;
    } else {
      const auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                      [&](const SourceOutcome& o) { return o.key == station.key; });
      if (found != outcomes.end()) {
        row.outcome = *found;
      }
    }
    rows.push_back(std::move(row));
  }
  // Sorting puts the rows in list order. std::sort does not keep the relative order of rows with
  // equal indexes.
  std::sort(rows.begin(), rows.end(), [](const SourceStateView& a, const SourceStateView& b) {
    return a.listIndex < b.listIndex;
  });
  return rows;
}

bool AllAcquiredFresh(const std::vector<SourceStateView>& rows) {
  // Stations not acquired are left out of the check, so an empty list, or one with no acquired
  // station, gives true.
  return std::all_of(rows.begin(), rows.end(), [](const SourceStateView& row) {
    return !row.acquired || row.freshness == FreshnessWord::Fresh;
  });
}

}  // namespace talver
