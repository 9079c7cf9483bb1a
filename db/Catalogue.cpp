/*
 * Builds a fixed catalogue of sources once and answers lookups over it. The five hand-written
 * stations take list indices 0–4 and the 18 world stations take 5–22, in the order they are built.
 * Stations a user adds are parsed from settings text and checked against every catalogue name and
 * table. Each accepted one is kept in a deque guarded by a mutex, so a pointer to it stays usable
 * for the run, and it gets a list index from kSourceListSize upward. CycleSources merges the
 * no-station products, the acquired stations and the added stations into one order sorted by
 * cycleRank.
 */
#include "db/Catalogue.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace talver {

namespace {

// The five tables every station has, in Parameter order, and a station's own spelling of them.
struct UsualTables {
  // Usual copies each pointed-to text into a std::string, so pointers into temporaries built in
  // the caller's own expression are enough.
  const char* foF2;
  const char* m3000;
  const char* foF1;
  const char* es;
  const char* foE;
};

// Gives the five usual tables in Parameter order, each purged. Callers may only append after them
// (Fmin, then FoEp), which keeps the whole vector in enum order.
std::vector<StationTable> Usual(const UsualTables& names) {
  return {{Parameter::FoF2, names.foF2, true},
          {Parameter::M3000, names.m3000, true},
          {Parameter::FoF1, names.foF1, true},
          {Parameter::Es, names.es, true},
          {Parameter::FoE, names.foE, true}};
}

// Cycle rank 1 makes this the first acquired source. threeDigitDay asks for zero-padded day
// numbers in file names, and purgedByPrefix false means the purge goes by the tables' own names.
// Table names must match the database exactly as written.
Station Moscow() {
  return Station{.key = std::string(kMoscowKey),
                 .listIndex = 0,
                 .caption = "Московский центр мониторинга ионосферы (Парус)",
                 .displayName = "Москва",
                 .kind = SourceKind::Parus,
                 .acquired = true,
                 .scheme = HourScheme::BareHours,
                 .tablePrefix = "Moscow",
                 .tables = Usual({"MoscowFoF2dayMCMI", "MoskowM3000dayMCMI", "MoscowF0F1dayMCMI",
                                  "MoscowFtEsdayMCMI", "MoscowfoEdayMCMI"}),
                 .purgedByPrefix = false,
                 .freshness = {"DataLast", "TimeLast"},
                 .web = {"Moscow", "http://ionos.ingv.it/Moscow/data/", "FileName", "DataFile"},
                 .threeDigitDay = true,
                 .filePrefix = "",
                 .windowDays = 10,
                 .cycleRank = 1,
                 .listHourMinute = "",
                 .ursiCode = ""};
}

// acquired false together with cycleRank 0 keeps this station out of CycleSources, while its
// tables are still listed and purged.
Station Mo155() {
  auto tables = Usual({"MO155FoF2", "MO155M3000", "MO155FoF1", "MO155Es", "MO155FoE"});
  // FoEp is the last enumerator, so appending it keeps the tables in Parameter order.
  tables.push_back({Parameter::FoEp, "MO155FoEp", true});
  return Station{.key = std::string(kMo155Key),
                 .listIndex = 1,
                 .caption = "ИЗМИРАН (дигизонд МО155)",
                 .displayName = "ИЗМИРАН",
                 .kind = SourceKind::Digisonde,
                 .acquired = false,
                 .scheme = HourScheme::QuarterHours,
                 .tablePrefix = "MO155",
                 .tables = std::move(tables),
                 .purgedByPrefix = true,
                 .freshness = {"DataLastMO155", "TimeLastMO155"},
                 .web = {},
                 .threeDigitDay = false,
                 .filePrefix = "",
                 .windowDays = 0,
                 .cycleRank = 0,
                 .listHourMinute = "",
                 .ursiCode = ""};
}

// Rank 2 puts this station right after Moscow in the cycle.
Station Novosibirsk() {
  return Station{.key = std::string(kNovosibirskKey),
                 .listIndex = 2,
                 .caption = "Новосибирск (Коченево - Парус)",
                 .displayName = "Новосибирск",
                 .kind = SourceKind::Parus,
                 .acquired = true,
                 .scheme = HourScheme::BareHours,
                 .tablePrefix = "Novosibirsk",
                 .tables = Usual({"NovosibirskFoF2", "NovosibirskM3000", "NovosibirskFoF1",
                                  "NovosibirskEs", "NovosibirskFoE"}),
                 .purgedByPrefix = true,
                 .freshness = {"DataLastNovosibirsk", "TimeLastNovosibirsk"},
                 .web = {"Novosibirsk", "http://ionosonde.ru/parus/38502/", "FileNameNovosibirsk",
                         "DataFileNovosibirsk"},
                 .threeDigitDay = false,
                 .filePrefix = "",
                 .windowDays = 10,
                 .cycleRank = 2,
                 .listHourMinute = "",
                 .ursiCode = ""};
}

// Rank 4 puts Prague after Rome (rank 3) and before the daily indices (rank 5). Its SAO files are
// named "PQ052_" plus year plus day.
Station Prague() {
  auto tables =
      Usual({"PragaFoF2day", "PragaM3000day", "PragaF0F1day", "PragaFtEsday", "PragafoEday"});
  tables.back().purged = false;  // foE and fmin keep all their rows
  // Fmin is inserted before FoEp so that the tables stay in enum order.
  tables.push_back({Parameter::Fmin, "PragaFminday", false});
  tables.push_back({Parameter::FoEp, "PragafoEp", true});
  return Station{.key = std::string(kPragueKey),
                 .listIndex = 3,
                 .caption = "Чехия (Прага, дигизонд PQ052)",
                 .displayName = "Прага",
                 .kind = SourceKind::Digisonde,
                 .acquired = true,
                 .scheme = HourScheme::BareHours,
                 .tablePrefix = "Praga",
                 .tables = std::move(tables),
                 .purgedByPrefix = false,
                 .freshness = {"DataLastPraga", "TimeLastPraga"},
                 .web = {"Praga", "http://digisonde.ufa.cas.cz/OneDaySecure/", "FileNamePraga",
                         "DataFilePraga"},
                 .threeDigitDay = false,
                 .filePrefix = "PQ052_",
                 .windowDays = 10,
                 .cycleRank = 4,
                 .listHourMinute = "",
                 .ursiCode = ""};
}

// The key, the table prefix and the freshness suffix differ here ("Rome", "Italiya", "Rim"), so
// code must use the matching field and not one name for all three.
Station Rome() {
  return Station{
      .key = std::string(kRomeKey),
      .listIndex = 4,
      .caption = "Италия (ионозонд AIS-INGV)",
      .displayName = "Рим",
      .kind = SourceKind::Parus,
      .acquired = true,
      .scheme = HourScheme::BareHours,
      .tablePrefix = "Italiya",
      .tables = Usual({"ItaliyafoF2", "ItaliyaM3000", "ItaliyafoF1", "ItaliyaEs", "ItaliyafoE"}),
      .purgedByPrefix = true,
      .freshness = {"DataLastRim", "TimeLastRim"},
      .web = {"Rim", "http://ionos.ingv.it/Roma/data/", "FileNameRim", "DataFileRim"},
      .threeDigitDay = true,
      .filePrefix = "",
      .windowDays = 10,
      .cycleRank = 3,
      .listHourMinute = "",
      .ursiCode = ""};
}

// The cycle's products of no station sit around the world lists: the daily indices before them,
// the storm corrections after.
constexpr int kDailySolarRank = 5;
// Ranks 1–4 belong to the named stations, so the two daily products come right after Prague.
constexpr int kDailyGeomagneticRank = 6;
// A world station at fetch position p gets rank 6 + p, so the range runs from 7 for Warsaw to 24
// for Niue.
constexpr int kFirstWorldListRank = 7;
// Added stations take ranks 25, 26, and so on. With at most 75 added stations, the storm
// corrections come last.
constexpr int kStormCorrectionsRank = 100;

// A world station: its name is its daily list's file name without "_iono.txt", the prefix of
// its tables and the suffix of its freshness columns.
Station World(int listIndex, const std::string& name, const std::string& caption, int fetchPosition,
              const char* hourMinute, const std::string& ursiCode,
              SourceKind kind = SourceKind::WorldList) {
  // The one name serves as key, display name, table prefix and freshness suffix. For example,
  // "Warsaw" at fetch position 1 gets rank 7, tables WarsawFoF2 through WarsawfoE (the Es table
  // ends in "FoEs"), and columns DataLastWarsaw and TimeLastWarsaw.
  const std::string& prefix = name;
  return Station{.key = prefix,
                 .listIndex = listIndex,
                 .caption = caption,
                 .displayName = prefix,
                 .kind = kind,
                 .acquired = true,
                 .scheme = HourScheme::QuarterHours,
                 .tablePrefix = prefix,
                 .tables = Usual({(prefix + "FoF2").c_str(), (prefix + "M3000").c_str(),
                                  (prefix + "FoF1").c_str(), (prefix + "FoEs").c_str(),
                                  (prefix + "foE").c_str()}),
                 .purgedByPrefix = true,
                 .freshness = {"DataLast" + prefix, "TimeLast" + prefix},
                 .web = {},
                 .threeDigitDay = false,
                 .filePrefix = "",
                 .windowDays = 0,
                 .cycleRank = kFirstWorldListRank + fetchPosition - 1,
                 .listHourMinute = hourMinute,
                 .ursiCode = ursiCode};
}

// This must equal the size of the world table. Added stations take their fetch positions after it.
constexpr int kWorldStations = 18;

// List indices follow the vector position, not fetch order: Roquetes is index 5 though it is
// fetched fourth.
std::vector<Station> BuildStations() {
  std::vector<Station> stations{Moscow(), Mo155(), Novosibirsk(), Prague(), Rome()};
  // Captions as the operators know them, misprints and trailing blanks included.
  const struct {
    const char* name;
    const char* caption;
    const char* ursiCode;  // in the GIRO database
    int fetchPosition;     // in the order the lists are fetched, from 1
    // An empty string means every sounding counts. Only Juliusruh sets a minute.
    const char* hourMinute = "";
  } world[] = {
      {"Roquetes", "Испания (дигизонд ЕА036)", "EB040", 4},
      {"Warsaw", "Польша (дигизонд MZ152)", "MZ152", 1},
      {"Athens", "Греция (дигизонд)", "AT138", 2},
      {"Boulder", "США (дигизонд в Болдуер) ", "BC840", 3},
      {"Louisvale", "ЮАР (дигизонд) ", "LV12P", 5},
      {"Jicamarca", "Перу (ионозодн Jicamarca)", "JI91J", 6},
      {"Canberra", "Австралия (ионозонд Canberra)", "CB53N", 7},
      {"Dourbes", "Бельгия (ионозонд Dourbes)", "DB049", 8},
      {"Eglin", "США (ионозонд Eglin)", "EG931", 9},
      {"Gakona", "США (ионозонд Gakona)", "GA762", 10},
      {"Jeju", "Япония (ионозонд Jeju)", "JJ433", 11},
      {"San_Vito", "Италия (ионозонд San_Vito)", "VT139", 12},
      {"Juliusruh", "Германия (ионозонд Juliusruh)", "JR055", 13, "13"},
      {"Learmonth", "Австралия (ионозоднд Learmonth)", "LM42B", 14},
      {"Hobart", "Австралия (ионозонд Hobart)", "HO54K", 15},
      {"Darwin", "Австралия (ионозонд Darwin)", "DW41K", 16},
      {"Camden", "Австралия (ионозонд Camden)", "CN53L", 17},
      {"Niue", "Новая Зеландия (ионозонд Niue)", "ND61R", 18},
  };
  // Adding or removing a world station without updating kWorldStations stops the build here.
  static_assert(std::size(world) == kWorldStations);
  for (const auto& entry : world) {
    // The current size is the next list index, so the entries run from 5 to 22.
    stations.push_back(World(static_cast<int>(stations.size()), entry.name, entry.caption,
                             entry.fetchPosition, entry.hourMinute, entry.ursiCode));
  }
  return stations;
}

}  // namespace

// This is a linear search that returns the first match. It gives nullptr when the station lacks
// the table, for example Fmin on every station but Prague.
const StationTable* Station::FindTable(Parameter parameter) const {
  for (const auto& table : tables) {
    if (table.parameter == parameter) {
      return &table;
    }
  }
  return nullptr;
}

// Use this where the table is required. FindTable suits optional ones.
const StationTable& Station::Table(Parameter parameter) const {
  const StationTable* table = FindTable(parameter);
  if (!table) {
    throw std::out_of_range("источник " + key + " не имеет такой таблицы");
  }
  return *table;
}

// The function-local static is built on the first call, once even under concurrent first calls,
// and the returned reference lives for the whole program.
const std::vector<Station>& Stations() {
  static const std::vector<Station> stations = BuildStations();
  return stations;
}

namespace {

// The test is ASCII only, so any non-Latin byte fails it.
bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The cast to unsigned char keeps bytes above 127 within the range std::tolower accepts. Lengths
// are compared first because std::equal reads b as far as a.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Why a name cannot be an added station's: its tables would be another's. Empty when it can.
std::string NameClash(std::string_view name) {
  // A name equal, ignoring case, to any key or table prefix is refused. For example, "italiya"
  // matches Rome's prefix.
  for (const auto& station : Stations()) {
    if (SameIgnoringCase(station.key, name) || SameIgnoringCase(station.tablePrefix, name)) {
      return "имя станции каталога";
    }
  }
  // The probe builds the five table names a world station of this name would get. Each one is then
  // compared with every catalogue table and with the fixed product tables.
  const Station probe = World(0, std::string(name), "", 1, "", "");
  for (const auto& table : probe.tables) {
    for (const auto& station : Stations()) {
      for (const auto& known : station.tables) {
        if (SameIgnoringCase(known.name, table.name)) {
          return "таблица " + known.name + " уже есть в каталоге";
        }
      }
    }
    for (const std::string* other :
         {&StormTable().table, &AkTable().table, &F107WTable().table, &FreshnessTable()}) {
      if (SameIgnoringCase(*other, table.name)) {
        return "таблица " + *other + " уже есть в каталоге";
      }
    }
  }
  // An empty result is how ReadAddedStations learns the name is usable.
  return "";
}

// This mutex guards `interned` in both Intern and InternedAddedStations.
std::mutex internMutex;
// A deque keeps references to existing elements valid when push_back adds more. Entries are only
// ever appended, so every pointer handed out stays valid for the run.
std::deque<Station> interned;

// The entries of added stations for the whole run: what points at one stays valid.
const Station& Intern(Station station) {
  const std::lock_guard lock(internMutex);
  // The key, URSI code and list index must all match. Then the earlier entry is returned and the
  // new one is dropped, so reading the same settings again yields the same pointers. Any
  // difference makes a new entry beside the old.
  for (const Station& known : interned) {
    if (known.key == station.key && known.ursiCode == station.ursiCode &&
        known.listIndex == station.listIndex) {
      return known;
    }
  }
  interned.push_back(std::move(station));
  return interned.back();
}

}  // namespace

// This returns a snapshot taken under the lock. Entries appended later are not in it.
std::vector<const Station*> InternedAddedStations() {
  const std::lock_guard lock(internMutex);
  std::vector<const Station*> stations;
  for (const Station& station : interned) {
    stations.push_back(&station);
  }
  return stations;
}

// Entries are split by blanks or tabs. Example: with nothing accepted yet, "AB12C:Foo" becomes
// position 0, with list index 25, caption "Foo (GIRO AB12C)", fetch position 19, rank 25 and kind
// Giro.
AddedStations ReadAddedStations(std::string_view text) {
  AddedStations added;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) {
      break;
    }
    // find_first_of returns npos for the last entry, and std::min turns that into the text's end.
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    at = end;
    const std::string_view entry = text.substr(start, end - start);
    // Without a colon the whole entry counts as the code and the name is empty, so "AB12C" passes
    // the code check but is refused by the name check.
    const std::size_t colon = entry.find(':');
    const std::string_view code = entry.substr(0, colon);
    const std::string_view name =
        colon == std::string_view::npos ? std::string_view() : entry.substr(colon + 1);
    const auto refuse = [&](const std::string& why) {
      added.refused.push_back("[GIRO] Stations: " + std::string(entry) + ": " + why);
    };
    if (code.size() != 5 || !std::all_of(code.begin(), code.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        })) {
      refuse("нужен код URSI из пяти заглавных букв и цифр, затем \":\" и имя");
      continue;
    }
    // The empty check comes first so that name[0] is always in range.
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter) ||
        !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
      refuse("имя из латинских букв, цифр и \"_\", с буквы в начале");
      continue;
    }
    if (const std::string clash = NameClash(name); !clash.empty()) {
      refuse(clash);
      continue;
    }
    // Names repeated within the same text are compared ignoring case, against the entries already
    // accepted only.
    if (std::any_of(added.stations.begin(), added.stations.end(),
                    [&](const Station* other) { return SameIgnoringCase(other->key, name); })) {
      refuse("имя уже названо");
      continue;
    }
    // Refused entries take no position, so accepted stations get consecutive list indices and
    // ranks.
    const int position = static_cast<int>(added.stations.size());
    added.stations.push_back(
        &Intern(World(kSourceListSize + position, std::string(name),
                      std::string(name) + " (GIRO " + std::string(code) + ")",
                      kWorldStations + 1 + position, "", std::string(code), SourceKind::Giro)));
  }
  return added;
}

// The catalogue's own entries come first, then the added ones in the given order.
std::vector<const Station*> AllStations(const std::vector<const Station*>& added) {
  std::vector<const Station*> all;
  for (const auto& station : Stations()) {
    all.push_back(&station);
  }
  all.insert(all.end(), added.begin(), added.end());
  return all;
}

// A new vector is built on each call. Indices 23 and 24, the blank entries, match nothing and give
// nullptr.
const Station* StationAtListIndex(int index, const std::vector<const Station*>& added) {
  for (const Station* station : AllStations(added)) {
    if (station->listIndex == index) {
      return station;
    }
  }
  return nullptr;
}

// This searches the catalogue only, so an index of 25 or above always gives nullptr.
const Station* StationAtListIndex(int index) {
  for (const auto& station : Stations()) {
    if (station.listIndex == index) {
      return &station;
    }
  }
  return nullptr;
}

// The match is exact and case-sensitive: "Prague" is found, "Praga" is not.
const Station& StationByKey(std::string_view key) {
  for (const auto& station : Stations()) {
    if (station.key == key) {
      return station;
    }
  }
  throw std::out_of_range("нет источника " + std::string(key));
}

// Only WorldList entries are taken, sorted by rank, which is fetch order: Warsaw, Athens, Boulder,
// Roquetes, and so on.
std::vector<const Station*> WorldListOrder() {
  std::vector<const Station*> order;
  for (const auto& station : Stations()) {
    if (station.kind == SourceKind::WorldList) {
      order.push_back(&station);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Station* a, const Station* b) { return a->cycleRank < b->cycleRank; });
  return order;
}

// The resulting order is Moscow, Novosibirsk, Rome, Prague, DSD, AK, the world stations, the added
// stations, then Storm. The product entries carry a null station.
std::vector<CycleSource> CycleSources(const std::vector<const Station*>& added) {
  std::vector<std::pair<int, CycleSource>> ranked{
      {kDailySolarRank, {"DSD", SourceKind::DailySolar, nullptr}},
      {kDailyGeomagneticRank, {"AK", SourceKind::DailyGeomagnetic, nullptr}},
      {kStormCorrectionsRank, {"Storm", SourceKind::StormCorrections, nullptr}},
  };
  for (const Station* station : AllStations(added)) {
    if (station->acquired) {
      ranked.push_back({station->cycleRank, {station->key, station->kind, station}});
    }
  }
  // The stable sort keeps insertion order among equal ranks.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CycleSource> order;
  for (auto& [rank, source] : ranked) {
    order.push_back(std::move(source));
  }
  return order;
}

// Each name set below is a function-local static, built on first use and shared by reference.
const DayRowNames& DayRow() {
  static const DayRowNames names{"Data", "Year", "Month", "Day"};
  return names;
}

const StormNames& StormTable() {
  static const StormNames names{"STORM", "Data",  "UT",
                                "Hap",   "IntAp", {"70", "50", "30", "_30", "_50", "_70"}};
  return names;
}

const AkNames& AkTable() {
  static const AkNames names{"AK", "Data", "Ap", {"3", "6", "9", "12", "15", "18", "21", "24"}};
  return names;
}

const F107WNames& F107WTable() {
  static const F107WNames names{"F107W", "F107", "W", "Data"};
  return names;
}

const std::string& FreshnessTable() {
  static const std::string name = "NameFileLast";
  return name;
}

}  // namespace talver
