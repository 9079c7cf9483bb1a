#include "db/Catalogue.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace talver {

namespace {

// The five tables every station has, in Parameter order, and a station's own spelling of them.
struct UsualTables {
  const char* foF2;
  const char* m3000;
  const char* foF1;
  const char* es;
  const char* foE;
};

std::vector<StationTable> Usual(const UsualTables& names) {
  return {{Parameter::FoF2, names.foF2, true},
          {Parameter::M3000, names.m3000, true},
          {Parameter::FoF1, names.foF1, true},
          {Parameter::Es, names.es, true},
          {Parameter::FoE, names.foE, true}};
}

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
                 .listHourMinute = ""};
}

Station Mo155() {
  auto tables = Usual({"MO155FoF2", "MO155M3000", "MO155FoF1", "MO155Es", "MO155FoE"});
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
                 .listHourMinute = ""};
}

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
                 .listHourMinute = ""};
}

Station Prague() {
  auto tables =
      Usual({"PragaFoF2day", "PragaM3000day", "PragaF0F1day", "PragaFtEsday", "PragafoEday"});
  tables.back().purged = false;  // foE and fmin keep all their rows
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
                 .listHourMinute = ""};
}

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
      .listHourMinute = ""};
}

// The cycle's products of no station sit around the world lists: the daily indices before them,
// the storm corrections after.
constexpr int kDailySolarRank = 5;
constexpr int kDailyGeomagneticRank = 6;
constexpr int kFirstWorldListRank = 7;
constexpr int kStormCorrectionsRank = 100;

// A station of the NOAA daily lists: its name is the list's file name without "_iono.txt",
// the prefix of its tables and the suffix of its freshness columns.
Station World(int listIndex, const char* name, const char* caption, int fetchPosition,
              const char* hourMinute) {
  const std::string prefix(name);
  return Station{.key = prefix,
                 .listIndex = listIndex,
                 .caption = caption,
                 .displayName = prefix,
                 .kind = SourceKind::WorldList,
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
                 .listHourMinute = hourMinute};
}

std::vector<Station> BuildStations() {
  std::vector<Station> stations{Moscow(), Mo155(), Novosibirsk(), Prague(), Rome()};
  // Captions as the operators know them, misprints and trailing blanks included.
  const struct {
    const char* name;
    const char* caption;
    int fetchPosition;  // in the order the lists are fetched, from 1
    const char* hourMinute = "";
  } world[] = {
      {"Roquetes", "Испания (дигизонд ЕА036)", 4},
      {"Warsaw", "Польша (дигизонд MZ152)", 1},
      {"Athens", "Греция (дигизонд)", 2},
      {"Boulder", "США (дигизонд в Болдуер) ", 3},
      {"Louisvale", "ЮАР (дигизонд) ", 5},
      {"Jicamarca", "Перу (ионозодн Jicamarca)", 6},
      {"Canberra", "Австралия (ионозонд Canberra)", 7},
      {"Dourbes", "Бельгия (ионозонд Dourbes)", 8},
      {"Eglin", "США (ионозонд Eglin)", 9},
      {"Gakona", "США (ионозонд Gakona)", 10},
      {"Jeju", "Япония (ионозонд Jeju)", 11},
      {"San_Vito", "Италия (ионозонд San_Vito)", 12},
      {"Juliusruh", "Германия (ионозонд Juliusruh)", 13, "13"},
      {"Learmonth", "Австралия (ионозоднд Learmonth)", 14},
      {"Hobart", "Австралия (ионозонд Hobart)", 15},
      {"Darwin", "Австралия (ионозонд Darwin)", 16},
      {"Camden", "Австралия (ионозонд Camden)", 17},
      {"Niue", "Новая Зеландия (ионозонд Niue)", 18},
  };
  for (const auto& entry : world) {
    stations.push_back(World(static_cast<int>(stations.size()), entry.name, entry.caption,
                             entry.fetchPosition, entry.hourMinute));
  }
  return stations;
}

}  // namespace

const StationTable* Station::FindTable(Parameter parameter) const {
  for (const auto& table : tables) {
    if (table.parameter == parameter) {
      return &table;
    }
  }
  return nullptr;
}

const StationTable& Station::Table(Parameter parameter) const {
  const StationTable* table = FindTable(parameter);
  if (!table) {
    throw std::out_of_range("источник " + key + " не имеет такой таблицы");
  }
  return *table;
}

const std::vector<Station>& Stations() {
  static const std::vector<Station> stations = BuildStations();
  return stations;
}

const Station* StationAtListIndex(int index) {
  for (const auto& station : Stations()) {
    if (station.listIndex == index) {
      return &station;
    }
  }
  return nullptr;
}

const Station& StationByKey(std::string_view key) {
  for (const auto& station : Stations()) {
    if (station.key == key) {
      return station;
    }
  }
  throw std::out_of_range("нет источника " + std::string(key));
}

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

const std::vector<CycleSource>& CycleSources() {
  static const std::vector<CycleSource> sources = [] {
    std::vector<std::pair<int, CycleSource>> ranked{
        {kDailySolarRank, {"DSD", SourceKind::DailySolar, nullptr}},
        {kDailyGeomagneticRank, {"AK", SourceKind::DailyGeomagnetic, nullptr}},
        {kStormCorrectionsRank, {"Storm", SourceKind::StormCorrections, nullptr}},
    };
    for (const auto& station : Stations()) {
      if (station.acquired) {
        ranked.push_back({station.cycleRank, {station.key, station.kind, &station}});
      }
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CycleSource> order;
    for (auto& [rank, source] : ranked) {
      order.push_back(std::move(source));
    }
    return order;
  }();
  return sources;
}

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
