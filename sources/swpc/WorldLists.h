// The daily lists of the world ionosondes on the SWPC FTP server: a pure parser and the
// writer that stores each sounding in the station's five day tables.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "db/Freshness.h"

namespace talver {

class Database;

class WorldListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Warsaw_iono.txt"; the station's name is the file's name without "_iono.txt".
std::string WorldListFile(const Station& station);

// Index of each characteristic in WorldSounding::values.
enum WorldCharacteristic { kWorldFoF2, kWorldM3000, kWorldFoF1, kWorldFoE, kWorldFoEs };
inline constexpr std::array<Parameter, 5> kWorldParameters{
    Parameter::FoF2, Parameter::M3000, Parameter::FoF1, Parameter::FoE, Parameter::Es};

struct WorldSounding {
  std::string column;                 // the time as column name: "0715"
  std::array<std::string, 5> values;  // empty where the list gives its missing-value text
};

struct WorldListDay {
  CalendarDate date;
  std::string yearText, monthText, dayText;  // as the list writes them
  std::vector<WorldSounding> soundings;
};

struct WorldList {
  bool noData = false;  // the list says "No data"
  std::vector<WorldListDay> days;
  // False when a line's date could not be read: the days before it stand, nothing after.
  bool complete = true;
  // The newest day and time, "08.10.2019" as the list writes it and "23:45"; empty when the
  // list is not complete.
  FreshnessStamp newest;
};

// ZagruzkaFtpUSA's reading: 16 header lines, then one sounding per line; the date switches
// where a line's day changes. Raises WorldListError for a list of fewer than 17 lines.
WorldList ParseWorldList(std::string_view text, const Station& station);

// Creates each day's five rows (AddStrokaTable), then stores the values; a 00:00 value also
// goes into column "2400" of the day before.
void WriteWorldList(Database& database, const Station& station, const WorldList& list);

}  // namespace talver
