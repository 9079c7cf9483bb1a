// The space-weather products of SWPC as kinds: the daily solar data (DSD.txt), the daily
// geomagnetic indices (AK.txt) and the world stations' daily lists, each from where [URL] says
// (SWPC's FTP server by default, or HTTP(S)), and the storm corrections over HTTPS.
#pragma once

#include <string>
#include <string_view>

#include "services/Config.h"
#include "sources/Kind.h"

namespace talver {

inline constexpr const char* kLatestDirectory = "/pub/latest";
inline constexpr const char* kListsDirectory = "/pub/lists/iono_day";

// Where a product comes from, as [URL] DSD, AK or Lists give it.
struct ProductLocation {
  std::string url;    // its URL; for the lists their folder's, ending in "/"
  std::string error;  // a location that cannot be used: why (then `url` is empty)
};

// An empty key keeps the FTP server's own place (`defaultPath`, a file or for the lists a
// folder); an ftp:// address must name the server of [FTP]; an http(s):// one is fetched as is.
ProductLocation ReadProductLocation(const Config& config, std::string_view key,
                                    std::string_view value, std::string_view defaultPath,
                                    bool folder);

// The product's name in the journal and on the status bar: the last part of its URL.
std::string ProductName(std::string_view url);

const Kind& DailySolarKind();
const Kind& DailyGeomagneticKind();
const Kind& WorldListKind();
const Kind& StormCorrectionsKind();

}  // namespace talver
