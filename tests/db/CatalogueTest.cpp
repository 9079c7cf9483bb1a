// Every list the server derives from the catalogue — the schema, the purge, the source list,
// the station records and the world-list order — against the names and orders the operators'
// database and documents fix.
#include "db/Catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "assessment/SourceList.h"
#include "common/Text.h"
#include "db/Purge.h"
#include "db/Schema.h"

namespace talver {
namespace {

// One source of the list: its caption and its day tables in the order foF2, M(3000)F2, foF1,
// Es, foE, fmin, foEp ("" where it has none), with "-" before a table the purge leaves alone.
struct Source {
  std::string caption;
  std::array<std::string, 7> tables;
  // BareHours day tables have the hour columns 0 to 24; QuarterHours tables use four-digit
  // hour-and-minute columns, as the schema tests check.
  HourScheme scheme;
  // Appended to DataLast and TimeLast to name the station's freshness columns; it is empty for the
  // first source, whose columns are the bare DataLast and TimeLast.
  std::string freshnessSuffix;
};

// Builds the uniform entry of a world station: five tables named from the key plus a fixed suffix,
// no fmin or foEp table, quarter-hour columns, and the key as the freshness suffix. For "Warsaw"
// the tables are WarsawFoF2, WarsawM3000, WarsawFoF1, WarsawFoEs and WarsawfoE.
Source World(const std::string& name, const std::string& caption) {
  return {caption,
          {name + "FoF2", name + "M3000", name + "FoF1", name + "FoEs", name + "foE", "", ""},
          HourScheme::QuarterHours,
          name};
}

// The expected source list in its list order, built once in a function-local static. The
// hand-written entries keep each table name exactly as the database spells it, case and letters
// included, and an entry's index is the position SourceAt is asked for.
const std::vector<Source>& ExpectedSources() {
  static const std::vector<Source> sources{
      {"Московский центр мониторинга ионосферы (Парус)",
       {"MoscowFoF2dayMCMI", "MoskowM3000dayMCMI", "MoscowF0F1dayMCMI", "MoscowFtEsdayMCMI",
        "MoscowfoEdayMCMI", "", ""},
       HourScheme::BareHours,
       ""},
      {"ИЗМИРАН (дигизонд МО155)",
       {"MO155FoF2", "MO155M3000", "MO155FoF1", "MO155Es", "MO155FoE", "", "MO155FoEp"},
       HourScheme::QuarterHours,
       "MO155"},
      {"Новосибирск (Коченево - Парус)",
       {"NovosibirskFoF2", "NovosibirskM3000", "NovosibirskFoF1", "NovosibirskEs", "NovosibirskFoE",
        "", ""},
       HourScheme::BareHours,
       "Novosibirsk"},
      {"Чехия (Прага, дигизонд PQ052)",
       {"PragaFoF2day", "PragaM3000day", "PragaF0F1day", "PragaFtEsday", "-PragafoEday",
        "-PragaFminday", "PragafoEp"},
       HourScheme::BareHours,
       "Praga"},
      {"Италия (ионозонд AIS-INGV)",
       {"ItaliyafoF2", "ItaliyaM3000", "ItaliyafoF1", "ItaliyaEs", "ItaliyafoE", "", ""},
       HourScheme::BareHours,
       "Rim"},
      World("Roquetes", "Испания (дигизонд ЕА036)"),
      World("Warsaw", "Польша (дигизонд MZ152)"),
      World("Athens", "Греция (дигизонд)"),
      World("Boulder", "США (дигизонд в Болдуер) "),
      World("Louisvale", "ЮАР (дигизонд) "),
      World("Jicamarca", "Перу (ионозодн Jicamarca)"),
      World("Canberra", "Австралия (ионозонд Canberra)"),
      World("Dourbes", "Бельгия (ионозонд Dourbes)"),
      World("Eglin", "США (ионозонд Eglin)"),
      World("Gakona", "США (ионозонд Gakona)"),
      World("Jeju", "Япония (ионозонд Jeju)"),
      World("San_Vito", "Италия (ионозонд San_Vito)"),
      World("Juliusruh", "Германия (ионозонд Juliusruh)"),
      World("Learmonth", "Австралия (ионозоднд Learmonth)"),
      World("Hobart", "Австралия (ионозонд Hobart)"),
      World("Darwin", "Австралия (ионозонд Darwin)"),
      World("Camden", "Австралия (ионозонд Camden)"),
      World("Niue", "Новая Зеландия (ионозонд Niue)"),
  };
  return sources;
}

// Same order as Source::tables, so index p pairs a parameter with its expected table name.
constexpr Parameter kParameters[] = {Parameter::FoF2, Parameter::M3000, Parameter::FoF1,
                                     Parameter::Es,   Parameter::FoE,   Parameter::Fmin,
                                     Parameter::FoEp};

// Strips the "-" that marks a table the purge leaves alone, giving the real table name.
std::string Unmarked(const std::string& table) {
  return table.starts_with("-") ? table.substr(1) : table;
}

TEST(Catalogue, SourceListEntriesTablesAndFreshnessColumns) {
  const auto& expected = ExpectedSources();
  // 23 real sources; positions 23 and 24 are blank slots, checked after the loop.
  ASSERT_EQ(expected.size(), 23u);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Source& want = expected[i];
    const Station* station = SourceAt(static_cast<int>(i));
    ASSERT_NE(station, nullptr) << i;
    EXPECT_EQ(station->caption, want.caption) << i;
    EXPECT_EQ(station->scheme, want.scheme) << want.caption;
    EXPECT_EQ(station->freshness.date, "DataLast" + want.freshnessSuffix);
    EXPECT_EQ(station->freshness.time, "TimeLast" + want.freshnessSuffix);
    for (std::size_t p = 0; p < std::size(kParameters); ++p) {
      const StationTable* table = station->FindTable(kParameters[p]);
      // An empty expected name means the station has no table for that parameter, so FindTable
      // must return null.
      if (want.tables[p].empty()) {
        EXPECT_EQ(table, nullptr) << want.caption << " " << p;
        continue;
      }
      ASSERT_NE(table, nullptr) << want.tables[p];
      EXPECT_EQ(table->name, Unmarked(want.tables[p]));
      // purged is true for every table without the "-" mark; in this list only PragafoEday and
      // PragaFminday carry it.
      EXPECT_EQ(table->purged, !want.tables[p].starts_with("-")) << want.tables[p];
    }
  }
  // The list has 25 slots. The two after the sources are blank and give null, as does any index
  // outside 0 to 24.
  for (const int blank : {23, 24}) {
    EXPECT_EQ(SourceAt(blank), nullptr);
  }
  EXPECT_EQ(SourceAt(25), nullptr);
  EXPECT_EQ(SourceAt(-1), nullptr);
  std::vector<std::string> captions;
  for (const auto& source : expected) {
    captions.push_back(source.caption);
  }
  // The blank slots appear in the caption list as two empty captions at its end.
  captions.insert(captions.end(), {"", ""});
  EXPECT_EQ(SourceListCaptions(), captions);
}

TEST(Catalogue, SchemaHoldsEveryStationTableAndTheFourOthers) {
  // Besides the station tables, the schema holds exactly these four tables.
  std::set<std::string> expected{"STORM", "AK", "F107W", "NameFileLast"};
  std::vector<std::string> freshness;
  for (const auto& source : ExpectedSources()) {
    for (const auto& table : source.tables) {
      if (!table.empty()) {
        expected.insert(Unmarked(table));
      }
    }
    freshness.push_back("DataLast" + source.freshnessSuffix);
    freshness.push_back("TimeLast" + source.freshnessSuffix);
  }
  std::set<std::string> tables;
  for (const auto& table : Tables()) {
    EXPECT_TRUE(tables.insert(table.name).second) << "twice: " << table.name;
  }
  EXPECT_EQ(tables, expected);
  // 118 distinct station tables plus the four others give 122. The set comparison alone would hide
  // a duplicate, so the insert check above reports any name listed twice.
  EXPECT_EQ(tables.size(), 122u);

  std::vector<std::string> columns;
  for (const auto& column : FindTable("NameFileLast")->columns) {
    columns.push_back(column.name);
  }
  // NameFileLast must hold exactly the DataLast/TimeLast pairs in source order, 46 columns for 23
  // sources.
  EXPECT_EQ(columns, freshness);
}

TEST(Catalogue, PurgeOrderIsPrefixGroupsThenSingleTables) {
  std::vector<std::string> expected;
  // The prefix groups come first, and within each group the five tables follow in the order FoF2,
  // M3000, FoE, Es or FoEs, FoF1.
  for (const char* prefix :
       {"Novosibirsk", "Italiya",   "Roquetes", "Warsaw", "Athens", "Boulder", "Louisvale",
        "Jicamarca",   "Canberra",  "Dourbes",  "Eglin",  "Gakona", "Jeju",    "San_Vito",
        "Juliusruh",   "Learmonth", "Hobart",   "Darwin", "Camden", "Niue",    "MO155"}) {
    const std::string p(prefix);
    // Only the world stations name their Es table with FoEs; Novosibirsk, Italiya and MO155 use
    // Es.
    const bool world = p != "Novosibirsk" && p != "Italiya" && p != "MO155";
    for (const std::string& suffix : {std::string("FoF2"), std::string("M3000"), std::string("FoE"),
                                      std::string(world ? "FoEs" : "Es"), std::string("FoF1")}) {
      expected.push_back(p + suffix);
    }
  }
  // Single tables follow the groups: Moscow's, MO155's FoEp and Prague's, with PragafoEday and
  // PragaFminday left out.
  for (const char* table : {"MoscowFoF2dayMCMI", "MoskowM3000dayMCMI", "MoscowfoEdayMCMI",
                            "MoscowFtEsdayMCMI", "MoscowF0F1dayMCMI", "MO155FoEp", "PragaFoF2day",
                            "PragaM3000day", "PragafoEp", "PragaFtEsday", "PragaF0F1day"}) {
    expected.emplace_back(table);
  }
  const auto purged = PurgedTables();
  // Lengths are compared first, so the per-index loop cannot read past either list.
  ASSERT_EQ(purged.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The purge may spell a table in another case; the database resolves both alike.
    EXPECT_TRUE(EqualsIgnoreCase(purged[i], expected[i])) << i << ": " << purged[i];
  }
}

TEST(Catalogue, WorldListsAreFetchedInTheirOwnOrder) {
  std::vector<std::string> order;
  // This order differs from the source list: Roquetes comes after Boulder here instead of before
  // Warsaw.
  for (const Station* station : WorldListOrder()) {
    order.push_back(station->key);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Warsaw", "Athens", "Boulder", "Roquetes", "Louisvale",
                                             "Jicamarca", "Canberra", "Dourbes", "Eglin", "Gakona",
                                             "Jeju", "San_Vito", "Juliusruh", "Learmonth", "Hobart",
                                             "Darwin", "Camden", "Niue"}));
  for (const Station* station : WorldListOrder()) {
    // Only Juliusruh has a list hour-minute, "13"; every other world station leaves it empty.
    EXPECT_EQ(station->listHourMinute, station->key == "Juliusruh" ? "13" : "") << station->key;
  }
}

TEST(Catalogue, StationsFetchedOverHttpAndTheirSettingsKeys) {
  // For each station: its source kind, the settings keys for its URL, last file name and file
  // date, the tail of its default URL, and the name shown in the status.
  const struct {
    std::string_view key;
    SourceKind kind;
    const char* urlKey;
    const char* fileNameKey;
    const char* fileDateKey;
    const char* defaultUrlEnd;
    const char* status;
  } cases[] = {
      {kMoscowKey, SourceKind::Parus, "Moscow", "FileName", "DataFile", "/Moscow/data/", "Москва"},
      {kNovosibirskKey, SourceKind::Parus, "Novosibirsk", "FileNameNovosibirsk",
       "DataFileNovosibirsk", "/parus/38502/", "Новосибирск"},
      {kRomeKey, SourceKind::Parus, "Rim", "FileNameRim", "DataFileRim", "/Roma/data/", "Рим"},
      {kPragueKey, SourceKind::Digisonde, "Praga", "FileNamePraga", "DataFilePraga",
       "/OneDaySecure/", "Прага"},
  };
  for (const auto& c : cases) {
    const Station& station = StationByKey(c.key);
    EXPECT_EQ(station.kind, c.kind) << c.key;
    EXPECT_TRUE(station.acquired) << c.key;
    EXPECT_EQ(station.web.urlKey, c.urlKey);
    EXPECT_EQ(station.web.fileNameKey, c.fileNameKey);
    EXPECT_EQ(station.web.fileDateKey, c.fileDateKey);
    EXPECT_TRUE(station.web.defaultUrl.ends_with(c.defaultUrlEnd)) << station.web.defaultUrl;
    EXPECT_EQ(station.displayName, c.status);
    // Each of the four stations keeps a ten-day window.
    EXPECT_EQ(station.windowDays, 10);
  }
  // Moscow and Rome set threeDigitDay and Novosibirsk does not; Prague's files carry the fixed
  // prefix "PQ052_".
  EXPECT_TRUE(StationByKey(kMoscowKey).threeDigitDay);
  EXPECT_TRUE(StationByKey(kRomeKey).threeDigitDay);
  EXPECT_FALSE(StationByKey(kNovosibirskKey).threeDigitDay);
  EXPECT_EQ(StationByKey(kPragueKey).filePrefix, "PQ052_");
  // MO155 is in the catalogue but not acquired, and an unknown key throws std::out_of_range
  // instead of yielding a default station.
  EXPECT_FALSE(StationByKey(kMo155Key).acquired);
  EXPECT_THROW(StationByKey("Nowhere"), std::out_of_range);
}

}  // namespace
}  // namespace talver
