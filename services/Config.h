// Every key of talver.INI the server reads, typed, with its default and its limits. A Config
// is a snapshot read whole from the file at each use, so an edit takes effect at the next use;
// no other file spells a section or a key of the settings file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "services/Settings.h"

namespace talver {

// Settings keys are matched without regard to case.
struct KeyLess {
  bool operator()(std::string_view a, std::string_view b) const;
};
using KeyValues = std::map<std::string, std::string, KeyLess>;

// A whole-number key: its value within [minimum, maximum], or its default.
struct NumberKey {
  int minimum;
  int maximum;
  int fallback;
};

// [INET]
inline constexpr NumberKey kConnectionsKey{1, 16, 4};
inline constexpr NumberKey kTransferTimeoutKey{1, 3600, 120};
// [BDIONO]
inline constexpr NumberKey kBusyTimeoutKey{0, 3600, 60};
// [FTP]
inline constexpr NumberKey kFtpPortKey{1, 65535, 21};

// [GIRO]
inline constexpr NumberKey kMinConfidenceKey{0, 100, 50};

inline constexpr std::string_view kSwpcTextDefault = "https://services.swpc.noaa.gov/text/";
inline constexpr std::string_view kSwpcFtpHostDefault = "ftp.swpc.noaa.gov";
// What SWPC publishes today: the daily indices over HTTPS; the world stations' soundings come
// from the GIRO database.
inline constexpr std::string_view kDsdDefault =
    "https://services.swpc.noaa.gov/text/daily-solar-indices.txt";
inline constexpr std::string_view kAkDefault =
    "https://services.swpc.noaa.gov/text/daily-geomagnetic-indices.txt";
inline constexpr std::string_view kListsFromGiro = "giro";
inline constexpr std::string_view kGiroDefault = "https://lgdc.uml.edu/fastchar/getbest";
// The web page and the metrics: on this machine only, unless the operator says otherwise.
inline constexpr std::string_view kListenDefault = "127.0.0.1:8470";

struct Config {
  struct Inet {
    enum class Online { Auto, Always, Never };
    Online online = Online::Auto;  // Online: "auto" asks the system, "1" and "0" decide
    std::string passive;           // Passive: "1" ticks "Пассивный режим"
    std::filesystem::path caFile;  // CAFile: an extra CA bundle for TLS
    int connections = kConnectionsKey.fallback;                 // transfers to one server at once
    int transferTimeoutSeconds = kTransferTimeoutKey.fallback;  // one transfer in all
  } inet;

  struct Bdiono {
    std::string database;  // Database: a file or a postgresql:// URI; empty: dbPrognoz.sqlite
    int busyTimeoutSeconds = kBusyTimeoutKey.fallback;
    int istDan = 0;  // IstDan: the selected source; a value that is no index reads as 0
    // Standby: on PostgreSQL, "1" takes part in the election of the active collector, "0"
    // refuses to start while another one is active.
    bool standby = true;
  } bdiono;

  struct Ftp {
    std::string host{kSwpcFtpHostDefault};
    int port = kFtpPortKey.fallback;
  } ftp;

  struct Url {
    std::string swpcText{kSwpcTextDefault};  // the SWPC text directory, ending in "/"
    // Where the daily solar data and the daily geomagnetic indices come from: an http(s)://
    // address, or an ftp:// one on the server of [FTP], as the operator wrote it.
    std::string dsd{kDsdDefault};
    std::string ak{kAkDefault};
    // The world stations: "giro" (the GIRO database), or the folder of their daily lists,
    // ftp:// or http(s)://.
    std::string lists{kListsFromGiro};
    std::string giro{kGiroDefault};  // GIRO's FastChar service
    KeyValues stations;              // [URL] by a station's key: its web directory
    // A station's directory, ending in "/"; `fallback` when the key is blank.
    std::string Station(std::string_view key, std::string_view fallback) const;
  } url;

  struct Giro {
    // A sounding counts when its confidence score is at least this (or 999 manual, -1 unknown).
    int minConfidence = kMinConfidenceKey.fallback;
    std::string stations;  // Stations: "CODE:Name" pairs a user added, as written
  } giro;

  struct Http {
    std::string listen{kListenDefault};  // Listen: host:port of the web page; empty: none
    std::string token;  // Token: what every request carries as "Authorization: Bearer …"
  } http;

  KeyValues names;  // [NAMES] by a station's key: its file-name template, blank for its own rule
  KeyValues files;  // [FILE]: each station's last file taken, and when

  // The station's file-name template; empty for its own rule.
  std::string NameTemplate(std::string_view key) const;
  // The last file a station took, as [FILE] keeps it under `key`.
  std::string LastFile(std::string_view key) const;
  // The positions kept elsewhere (in a database shared by collectors) in place of [FILE].
  void UsePositions(const std::vector<std::pair<std::string, std::string>>& positions);

  // The keys whose values lay outside their limits, each as the journal names it; their
  // defaults are used.
  std::vector<std::string> outOfLimits;
};

// The settings file as a Config. Raises SettingsReadError for a file that does not read back
// whole.
Config ReadConfig(const Settings& settings);

// The [FILE] entries of a station's last file taken and the UTC time of taking it.
std::vector<std::pair<std::string, std::string>> TakenFileEntries(std::string_view fileKey,
                                                                  std::string_view dateKey,
                                                                  std::string_view fileName,
                                                                  const DateTime& nowUtc);

// SaveIni: records a station's last file taken and the UTC time of taking it, in one write.
void SaveIni(const Settings& settings, std::string_view fileKey, std::string_view dateKey,
             std::string_view fileName, const DateTime& nowUtc);

// A pick in the source list ([BDIONO] IstDan).
void SaveSelectedSource(const Settings& settings, int index);

}  // namespace talver
