#include "db/Catalogue.h"

#include <algorithm>
#include <stdexcept>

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
  return Station{std::string(kMoscowKey),
                 0,
                 "Московский центр мониторинга ионосферы (Парус)",
                 "Москва",
                 SourceKind::Parus,
                 true,
                 HourScheme::BareHours,
                 "Moscow",
                 Usual({"MoscowFoF2dayMCMI", "MoskowM3000dayMCMI", "MoscowF0F1dayMCMI",
                        "MoscowFtEsdayMCMI", "MoscowfoEdayMCMI"}),
                 false,
                 {"DataLast", "TimeLast"},
                 {"Moscow", "http://ionos.ingv.it/Moscow/data/", "FileName", "DataFile"},
                 true,
                 "",
                 10,
                 0,
                 ""};
}

Station Mo155() {
  auto tables = Usual({"MO155FoF2", "MO155M3000", "MO155FoF1", "MO155Es", "MO155FoE"});
  tables.push_back({Parameter::FoEp, "MO155FoEp", true});
  return Station{std::string(kMo155Key),
                 1,
                 "ИЗМИРАН (дигизонд МО155)",
                 "ИЗМИРАН",
                 SourceKind::Digisonde,
                 false,
                 HourScheme::QuarterHours,
                 "MO155",
                 std::move(tables),
                 true,
                 {"DataLastMO155", "TimeLastMO155"},
                 {},
                 false,
                 "",
                 0,
                 0,
                 ""};
}

Station Novosibirsk() {
  return Station{std::string(kNovosibirskKey),
                 2,
                 "Новосибирск (Коченево - Парус)",
                 "Новосибирск",
                 SourceKind::Parus,
                 true,
                 HourScheme::BareHours,
                 "Novosibirsk",
                 Usual({"NovosibirskFoF2", "NovosibirskM3000", "NovosibirskFoF1", "NovosibirskEs",
                        "NovosibirskFoE"}),
                 true,
                 {"DataLastNovosibirsk", "TimeLastNovosibirsk"},
                 {"Novosibirsk", "http://ionosonde.ru/parus/38502/", "FileNameNovosibirsk",
                  "DataFileNovosibirsk"},
                 false,
                 "",
                 10,
                 0,
                 ""};
}

Station Prague() {
  auto tables =
      Usual({"PragaFoF2day", "PragaM3000day", "PragaF0F1day", "PragaFtEsday", "PragafoEday"});
  tables.back().purged = false;  // foE and fmin keep all their rows
  tables.push_back({Parameter::Fmin, "PragaFminday", false});
  tables.push_back({Parameter::FoEp, "PragafoEp", true});
  return Station{
      std::string(kPragueKey),
      3,
      "Чехия (Прага, дигизонд PQ052)",
      "Прага",
      SourceKind::Digisonde,
      true,
      HourScheme::BareHours,
      "Praga",
      std::move(tables),
      false,
      {"DataLastPraga", "TimeLastPraga"},
      {"Praga", "http://digisonde.ufa.cas.cz/OneDaySecure/", "FileNamePraga", "DataFilePraga"},
      false,
      "PQ052_",
      10,
      0,
      ""};
}

Station Rome() {
  return Station{std::string(kRomeKey),
                 4,
                 "Италия (ионозонд AIS-INGV)",
                 "Рим",
                 SourceKind::Parus,
                 true,
                 HourScheme::BareHours,
                 "Italiya",
                 Usual({"ItaliyafoF2", "ItaliyaM3000", "ItaliyafoF1", "ItaliyaEs", "ItaliyafoE"}),
                 true,
                 {"DataLastRim", "TimeLastRim"},
                 {"Rim", "http://ionos.ingv.it/Roma/data/", "FileNameRim", "DataFileRim"},
                 true,
                 "",
                 10,
                 0,
                 ""};
}

// A station of the NOAA daily lists: its name is the list's file name without "_iono.txt",
// the prefix of its tables and the suffix of its freshness columns.
Station World(int listIndex, const char* name, const char* caption, int fetchRank,
              const char* hourMinute) {
  const std::string prefix(name);
  return Station{
      prefix,
      listIndex,
      caption,
      prefix,
      SourceKind::WorldList,
      true,
      HourScheme::QuarterHours,
      prefix,
      Usual({(prefix + "FoF2").c_str(), (prefix + "M3000").c_str(), (prefix + "FoF1").c_str(),
             (prefix + "FoEs").c_str(), (prefix + "foE").c_str()}),
      true,
      {"DataLast" + prefix, "TimeLast" + prefix},
      {},
      false,
      "",
      0,
      fetchRank,
      hourMinute};
}

std::vector<Station> BuildStations() {
  std::vector<Station> stations{Moscow(), Mo155(), Novosibirsk(), Prague(), Rome()};
  // Captions as the operators know them, misprints and trailing blanks included.
  const struct {
    const char* name;
    const char* caption;
    int fetchRank;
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
                             entry.fetchRank, entry.hourMinute));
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
  std::stable_sort(order.begin(), order.end(), [](const Station* a, const Station* b) {
    return a->worldFetchRank < b->worldFetchRank;
  });
  return order;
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
