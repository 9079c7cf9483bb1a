/*
 * Turns the settings file into a typed Config snapshot and writes back the few keys the server
 * records. ReadConfig first regroups every entry Settings returns into case-insensitive section
 * maps. A Reader then pulls out each key, trimming text, applying defaults and checking whole
 * numbers against their NumberKey limits. A number out of limits is noted in Config::outOfLimits
 * and replaced by its fallback. Whole sections [URL], [NAMES] and [FILE] are kept as maps for
 * Station, NameTemplate and LastFile to look up later. SaveIni and SaveSelectedSource go through
 * Settings::Write, which loads the current file before saving it.
 */
#include "services/Config.h"

#include <algorithm>
#include <cctype>

#include "common/Text.h"

namespace talver {

namespace {

// Returns a pointer into the map, or nullptr when the section is absent; the pointer stays valid
// only while that map lives.
const KeyValues* Section(const std::map<std::string, KeyValues, KeyLess>& sections,
                         std::string_view name) {
  const auto found = sections.find(std::string(name));
  return found == sections.end() ? nullptr : &found->second;
}

// A missing key and a key written with an empty value both give an empty string; Reader::Has
// exists for the one case that must tell them apart.
std::string ValueIn(const KeyValues& values, std::string_view key) {
  const auto found = values.find(std::string(key));
  return found == values.end() ? std::string() : found->second;
}

// Holds references to the regrouped sections and to the Config being filled, so it must not
// outlive ReadConfig's locals; Number also appends to config_.outOfLimits as a side effect.
class Reader {
 public:
  Reader(const std::map<std::string, KeyValues, KeyLess>& sections, Config& config)
      : sections_(sections), config_(config) {}

  std::string Text(std::string_view section, std::string_view key) const {
    const KeyValues* values = Section(sections_, section);
    return values ? ValueIn(*values, key) : std::string();
  }
  std::string Trimmed(std::string_view section, std::string_view key) const {
    return std::string(Trim(Text(section, key)));
  }
  // A blank value is the default without a word; one outside the limits is named.
  int Number(std::string_view section, std::string_view key, const NumberKey& limits) {
    const std::string text = Trimmed(section, key);
    if (text.empty()) {
      return limits.fallback;
    }
    int value = 0;
    if (ParseWholeNumber(text, value) && value >= limits.minimum && value <= limits.maximum) {
      return value;
    }
    // Text that does not parse is treated like a value out of range. For example, Connections=20
    // with limits 1..16 and fallback 4 records "[INET] Connections=20: допустимо от 1 до 16, взято
    // 4" and returns 4.
    config_.outOfLimits.push_back("[" + std::string(section) + "] " + std::string(key) + "=" +
                                  text + ": допустимо от " + std::to_string(limits.minimum) +
                                  " до " + std::to_string(limits.maximum) + ", взято " +
                                  std::to_string(limits.fallback));
    return limits.fallback;
  }
  bool Has(std::string_view section, std::string_view key) const {
    const KeyValues* values = Section(sections_, section);
    return values && values->find(std::string(key)) != values->end();
  }
  KeyValues All(std::string_view section) const {
    const KeyValues* values = Section(sections_, section);
    return values ? *values : KeyValues{};
  }

 private:
  const std::map<std::string, KeyValues, KeyLess>& sections_;
  Config& config_;
};

std::string WithSlash(std::string url) {
  if (!url.empty() && url.back() != '/') {
    url += '/';
  }
  return url;
}

}  // namespace

// Lowercases each char after casting it to unsigned char, since tolower on a negative char is
// undefined; "Inet" and "INET" are then equivalent keys, and a prefix sorts before the longer key.
bool KeyLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The value is trimmed before the blank test, so a value of only spaces also takes the fallback;
// either way the result ends in a slash.
std::string Config::Url::Station(std::string_view key, std::string_view fallback) const {
  const std::string value(Trim(ValueIn(stations, key)));
  return WithSlash(value.empty() ? std::string(fallback) : value);
}

std::string Config::NameTemplate(std::string_view key) const {
  return std::string(Trim(ValueIn(names, key)));
}

std::string Config::LastFile(std::string_view key) const {
  return ValueIn(files, key);
}

Config ReadConfig(const Settings& settings) {
  std::map<std::string, KeyValues, KeyLess> sections;
  // Sections whose names differ only in case merge into one map, and emplace keeps the first value
  // when a key repeats under KeyLess.
  for (auto& entry : settings.Entries()) {
    sections[entry.section].emplace(std::move(entry.key), std::move(entry.value));
  }
  Config config;
  Reader read(sections, config);

  const std::string online = read.Trimmed("INET", "Online");
  // Only the exact trimmed texts "1" and "0" decide; anything else, a blank included, means Auto.
  config.inet.online = online == "1"   ? Config::Inet::Online::Always
                       : online == "0" ? Config::Inet::Online::Never
                                       : Config::Inet::Online::Auto;
  config.inet.passive = read.Text("INET", "Passive");
  config.inet.caFile = read.Trimmed("INET", "CAFile");
  config.inet.connections = read.Number("INET", "Connections", kConnectionsKey);
  config.inet.transferTimeoutSeconds = read.Number("INET", "TransferTimeout", kTransferTimeoutKey);

  config.bdiono.database = read.Trimmed("BDIONO", "Database");
  config.bdiono.busyTimeoutSeconds = read.Number("BDIONO", "BusyTimeout", kBusyTimeoutKey);
  // Standby stays on unless the trimmed value is exactly "0"; a missing key counts as on.
  config.bdiono.standby = read.Trimmed("BDIONO", "Standby") != "0";
  // IstDan is read untrimmed and without NumberKey limits. Text that does not parse, or a negative
  // number, resets it to 0 without an entry in outOfLimits.
  if (!ParseWholeNumber(read.Text("BDIONO", "IstDan"), config.bdiono.istDan) ||
      config.bdiono.istDan < 0) {
    config.bdiono.istDan = 0;
  }

  const std::string host = read.Trimmed("FTP", "Host");
  // A blank host keeps the default from Ftp's member initializer.
  if (!host.empty()) {
    config.ftp.host = host;
  }
  config.ftp.port = read.Number("FTP", "Port", kFtpPortKey);

  const std::string text = read.Trimmed("URL", "SwpcText");
  config.url.swpcText = WithSlash(text.empty() ? std::string(kSwpcTextDefault) : text);
  const auto orDefault = [](std::string value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : value;
  };
  // Unlike swpcText, these addresses get no slash added; a blank value takes its default.
  config.url.dsd = orDefault(read.Trimmed("URL", "DSD"), kDsdDefault);
  config.url.ak = orDefault(read.Trimmed("URL", "AK"), kAkDefault);  // [URL] AK, the product
  config.url.lists = orDefault(read.Trimmed("URL", "Lists"), kListsFromGiro);
  config.url.giro = orDefault(read.Trimmed("URL", "Giro"), kGiroDefault);
  config.giro.minConfidence = read.Number("GIRO", "MinConfidence", kMinConfidenceKey);
  config.giro.stations = read.Trimmed("GIRO", "Stations");
  // A missing key keeps kListenDefault; only a key present in [HTTP] replaces it.
  if (read.Has("HTTP", "Listen")) {
    config.http.listen = read.Trimmed("HTTP", "Listen");  // written empty: no listener
  }
  config.http.token = read.Trimmed("HTTP", "Token");
  // The whole [URL] section is copied, so stations also holds the named keys read above, such as
  // DSD and Giro.
  config.url.stations = read.All("URL");
  config.names = read.All("NAMES");
  config.files = read.All("FILE");
  return config;
}

std::vector<std::pair<std::string, std::string>> TakenFileEntries(std::string_view fileKey,
                                                                  std::string_view dateKey,
                                                                  std::string_view fileName,
                                                                  const DateTime& nowUtc) {
  // Always exactly two pairs, the file first and the time second; SaveIni reads them by position.
  return {{std::string(fileKey), std::string(fileName)}, {std::string(dateKey), nowUtc.Text()}};
}

void SaveIni(const Settings& settings, std::string_view fileKey, std::string_view dateKey,
             std::string_view fileName, const DateTime& nowUtc) {
  const auto entries = TakenFileEntries(fileKey, dateKey, fileName, nowUtc);
  settings.Write("FILE",
                 {{entries[0].first, entries[0].second}, {entries[1].first, entries[1].second}});
}

void Config::UsePositions(const std::vector<std::pair<std::string, std::string>>& positions) {
  // Clearing first makes the positions replace [FILE] outright rather than merge with it; a
  // repeated key keeps its last value.
  files.clear();
  for (const auto& [key, value] : positions) {
    files[key] = value;
  }
}

void SaveSelectedSource(const Settings& settings, int index) {
  // Writes the index as given; ReadConfig later reads a negative one back as 0.
  settings.Write("BDIONO", "IstDan", std::to_string(index));
}

}  // namespace talver
