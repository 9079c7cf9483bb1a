// The one catalogue of every source the server knows and every table it names. The schema,
// the purge, the source list, the station walks and the assessment all derive their lists
// from here; no other file spells a station's tables or a table's columns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talver {

// How the value columns of a day table are named.
enum class HourScheme {
  BareHours,     // "0" … "23" and "24"
  QuarterHours,  // "0000", "0015", … "2345" and "2400"
};

// The ionospheric characteristics a day table holds.
enum class Parameter : std::uint8_t { FoF2, M3000, FoF1, Es, FoE, Fmin, FoEp };

// How a source publishes; each kind has its policy in sources/.
enum class SourceKind : std::uint8_t {
  Parus,             // one text file per UT hour on a web server
  Digisonde,         // SAO day files on a web server
  WorldList,         // a daily list on the SWPC FTP server
  Giro,              // the GIRO database's soundings of a station, by its URSI code
  DailySolar,        // SWPC's daily solar data (DSD.txt)
  DailyGeomagnetic,  // SWPC's daily geomagnetic indices (AK.txt)
  StormCorrections,  // SWPC's storm-time corrections of yesterday and today
};

struct StationTable {
  Parameter parameter;
  std::string name;  // exact, as the delivered database spells it
  bool purged;       // loses its rows older than 30 days at exit
};

// The pair of freshness-table columns that hold a source's newest date and time.
struct FreshnessColumns {
  std::string date;
  std::string time;
};

// Where a station's files are found and where its position is kept ([URL] and [FILE]).
struct WebSource {
  std::string urlKey;
  std::string defaultUrl;
  std::string fileNameKey;  // the last file taken
  std::string fileDateKey;  // when it was taken
};

struct Station {
  std::string key;  // our own name for it; a world station's is its list name
  int listIndex;    // entry of the source list cmbIstDan
  std::string caption;
  std::string displayName;  // what status lines and the log call it
  SourceKind kind;
  bool acquired;  // MO155 is listed, read and purged, but never fetched
  HourScheme scheme;
  std::string tablePrefix;
  std::vector<StationTable> tables;  // in Parameter order
  // The purge addresses the five usual tables of this station as prefix + suffix.
  bool purgedByPrefix;
  FreshnessColumns freshness;
  WebSource web;           // empty for sources not fetched over HTTP
  bool threeDigitDay;      // Parus file names: day number with leading zeros
  std::string filePrefix;  // SAO file names: prefix + year + day + ".SAO"
  int windowDays;          // how far back a catch-up reaches
  int cycleRank;           // its place in the acquisition cycle, from 1; 0: not acquired
  // World lists: the minute of each hour whose soundings stand for the hour, the others
  // being skipped ("13" for a station that sounds at minute 13); empty: every sounding counts.
  std::string listHourMinute;
  std::string ursiCode;  // the station's URSI code in the GIRO database; empty for none

  const StationTable* FindTable(Parameter parameter) const;
  // Raises std::out_of_range for a parameter the station has no table for.
  const StationTable& Table(Parameter parameter) const;
};

// 23 sources and two blank entries; the stations a user adds come after them.
inline constexpr int kSourceListSize = 25;

// Every source, in the order of the source list.
const std::vector<Station>& Stations();
// The source at a list index; nullptr for the blank entries and outside the list.
const Station* StationAtListIndex(int index);
// Raises std::out_of_range for an unknown key.
const Station& StationByKey(std::string_view key);
// The world stations in the order their lists are fetched.
std::vector<const Station*> WorldListOrder();

// One step of the acquisition cycle: a station it acquires, or a product of no station.
struct CycleSource {
  std::string key;
  SourceKind kind;
  const Station* station = nullptr;  // whose tables, position and outcome it is
};
// What a cycle visits, in its order: the Parus stations, Prague, the daily indices, the world
// stations, the stations a user added, then the storm corrections.
std::vector<CycleSource> CycleSources(const std::vector<const Station*>& added = {});

// The stations a user added ([GIRO] Stations, "CODE:Name" pairs apart by blanks): each read
// from the GIRO database under its URSI code, with the world stations' layout of tables, and
// listed after the catalogue's entries. The same code, name and place give the same entry for
// the whole run, so what points at it stays valid.
struct AddedStations {
  std::vector<const Station*> stations;
  std::vector<std::string> refused;  // the entries that cannot be used, each with why
};
AddedStations ReadAddedStations(std::string_view text);

// Every station added in this run so far, whatever the settings say now.
std::vector<const Station*> InternedAddedStations();

// The catalogue's stations, then the added ones, in list order.
std::vector<const Station*> AllStations(const std::vector<const Station*>& added = {});
// The source at a list index, added stations included; nullptr for the blank entries and
// outside the list.
const Station* StationAtListIndex(int index, const std::vector<const Station*>& added);

// Keys of the stations the cycle names one by one.
inline constexpr std::string_view kMoscowKey = "Moscow";
inline constexpr std::string_view kMo155Key = "MO155";
inline constexpr std::string_view kNovosibirskKey = "Novosibirsk";
inline constexpr std::string_view kPragueKey = "Prague";
inline constexpr std::string_view kRomeKey = "Rome";

// The columns every day table has before its hour columns.
struct DayRowNames {
  std::string data, year, month, day;
};
const DayRowNames& DayRow();

// Storm-time correction lines, one row per day and UT hour.
struct StormNames {
  std::string table, data, ut, hap, intAp;
  std::array<std::string, 6> corrections;  // +70, +50, +30, -30, -50, -70
};
const StormNames& StormTable();

// The daily Ap and its eight 3-hourly K indices; at most two rows.
struct AkNames {
  std::string table, data, ap;
  std::array<std::string, 8> k;
};
const AkNames& AkTable();

// The latest solar flux and sunspot number; one row.
struct F107WNames {
  std::string table, flux, wolf, data;
};
const F107WNames& F107WTable();

// The one row of every source's newest date and time (columns: each station's freshness).
const std::string& FreshnessTable();

}  // namespace talver
