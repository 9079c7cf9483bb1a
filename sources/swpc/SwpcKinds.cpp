#include "sources/swpc/SwpcKinds.h"

#include "common/Text.h"
#include "db/Database.h"
#include "sources/Walk.h"
#include "sources/giro/GiroKind.h"
#include "sources/swpc/DailyIndices.h"
#include "sources/swpc/Storm.h"
#include "sources/swpc/WorldLists.h"

namespace talver {

namespace {

// The indices and the lists report the files their servers skipped together.
constexpr const char* kProductsGroup = "SWPC";

// "ftp://host:port/%2Fpub/latest/": "%2F" makes the path absolute for libcurl, one CWD to it.
std::string FtpFolderUrl(const Config& config, std::string_view directory) {
  std::string path(directory);
  if (!path.empty() && path.front() == '/') {
    path = "%2F" + path.substr(1);
  }
  // The slash is added only when missing, so a directory given with or without one gives the same
  // folder URL, ready for a file name to be appended.
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  return "ftp://" + config.ftp.host + ":" + std::to_string(config.ftp.port) + "/" + path;
}

// The web site SWPC's products are published on, named when its FTP server cannot be reached.
std::string WebAddress(const Config& config) {
  // Keeps the scheme and host of [URL] SwpcText by cutting at the first slash after "://". Without
  // "://" the search starts at 0, and with no later slash the whole text is returned.
  const std::string& text = config.url.swpcText;
  const std::size_t scheme = text.find("://");
  return text.substr(0, text.find('/', scheme == std::string::npos ? 0 : scheme + 3));
}

// One product in its turn, from its location; a location that cannot be used refuses it
// without a transfer.
Walk ProductWalk(const CycleSource& source, const PlanContext& context,
                 const ProductLocation& location, const std::string& name) {
  Walk walk;
  walk.name = name;
  walk.journalsUrl = false;
  walk.group = kProductsGroup;
  walk.unreachable = "Нет соединения с " + WebAddress(context.config);
  WalkFile file;
  FileRequest& request = file.request;
  request.station = source.station;
  request.fileName = name;
  // A URL ending in "/" is a folder (the lists), so the name is appended; a file URL is used
  // whole. The empty URL of a location with an error leaves the request without one.
  request.url = location.url.empty() ? "" : location.url + (location.url.back() == '/' ? name : "");
  request.date = context.nowUtc.date;
  file.status = "Загрузка " + ToUpperAscii(name);
  // The refusal's detail is the reason text from ReadProductLocation; the name doubles as address
  // and shown name because the location gives no usable URL.
  if (!location.error.empty()) {
    FileEvent refused;
    refused.kind = OutcomeKind::Refused;
    refused.file = name;
    refused.address = name;
    refused.shownAs = name;
    refused.detail = location.error;
    file.settled = refused;
  }
  walk.files.push_back(std::move(file));
  return walk;
}

// A daily index from [URL] `key` (empty: `file` in the FTP server's latest folder), named by its
// URL's last part.
Walk IndexWalk(const CycleSource& source, const PlanContext& context, std::string_view key,
               const std::string& value, const std::string& file) {
  // The default path joins the latest folder and the file, e.g. "/pub/latest/DSD.txt", which
  // ReadProductLocation splits again at its last slash.
  const ProductLocation location = ReadProductLocation(
      context.config, key, value, std::string(kLatestDirectory) + "/" + file, false);
  // An https URL ending in ".../text/x.txt" names the product "x.txt", and the FTP default gives
  // back DSD.txt. A refused location has no URL, so the given file name is used.
  return ProductWalk(source, context, location,
                     location.error.empty() ? ProductName(location.url) : file);
}

class DailySolar final : public Kind {
 public:
  Walk Plan(const CycleSource& source, const PlanContext& context) const override {
    return IndexWalk(source, context, "DSD", context.config.url.dsd, "DSD.txt");
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest&,
                  std::string_view text) const override {
    // ReadOrRefuse turns an IndexFileError from the parser into a refusal of this file.
    const DailySolarData data = ReadOrRefuse<IndexFileError>([&] { return ParseDsd(text); });
    Acceptance acceptance;
    acceptance.journaled = false;
    // The data is copied into store, but acquisition is captured by reference, so it must outlive
    // the Acceptance.
    acceptance.store = [&acquisition, data] {
      ZagruzkaF107W(acquisition.database, acquisition.display, data);
    };
    return acceptance;
  }

  void NotTaken(Acquisition& acquisition, const FileEvent&) const override {
    // Only the status bar reports a DSD that was not taken; DailyGeomagnetic does not override
    // NotTaken.
    acquisition.display.SetStatus("Ошибка ФТП", Severity::Warning);
  }
};

class DailyGeomagnetic final : public Kind {
 public:
  Walk Plan(const CycleSource& source, const PlanContext& context) const override {
    return IndexWalk(source, context, "AK", context.config.url.ak, "AK.txt");  // [URL] AK
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest&,
                  std::string_view text) const override {
    // SWPC's daily geomagnetic data (DGD) over HTTPS, or the AK.txt of its FTP server.
    const DailyGeomagneticData data = ReadOrRefuse<IndexFileError>(
        [&] { return IsDailyGeomagneticData(text) ? ParseDgd(text) : ParseAk(text); });
    Acceptance acceptance;
    acceptance.journaled = false;
    // The local date is read when store runs, not when the text was parsed.
    acceptance.store = [&acquisition, data] {
      ZagruzkaAK(acquisition.database, data, acquisition.clock.NowLocal().date, acquisition.ApText,
                 acquisition.KiText);
    };
    return acceptance;
  }
};

class WorldLists final : public Kind {
 public:
  // By default the world stations' soundings come from the GIRO database, their daily lists
  // being no longer published.
  const Kind& For(const Config& config) const override {
    // The [URL] Lists value is trimmed and compared to kListsFromGiro ignoring case; on a match
    // the GIRO kind is returned in place of this one.
    return EqualsIgnoreCase(Trim(config.url.lists), kListsFromGiro) ? GiroKind() : *this;
  }

  Walk Plan(const CycleSource& source, const PlanContext& context) const override {
    // folder is true, so the location is the lists' folder, and ProductWalk appends each station's
    // own file name from WorldListFile.
    const ProductLocation location = ReadProductLocation(
        context.config, "Lists", context.config.url.lists, kListsDirectory, true);
    return ProductWalk(source, context, location, WorldListFile(*source.station));
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    const Station& station = *file.station;
    const WorldList list =
        ReadOrRefuse<WorldListError>([&] { return ParseWorldList(text, station); });
    Acceptance acceptance;
    // A list that says it has no data stores nothing and is reported through nothingIn rather than
    // refused.
    if (list.noData) {
      acceptance.nothingIn = "в списке нет данных";
      return acceptance;
    }
    if (!list.complete) {
      acceptance.note = " Строки после строки с нечитаемой датой пропущены.";
    }
    // The station is captured by reference from file.station and must outlive the Acceptance; the
    // list and the file name are copied.
    acceptance.store = [&acquisition, &station, list, name = file.fileName] {
      WriteWorldList(acquisition.database, station, list);
      // An incomplete list is still written, but its freshness is not stored.
      if (list.complete) {
        StoreFreshness(acquisition, station, list.newest, name);
      }
    };
    return acceptance;
  }
};

class StormCorrections final : public Kind {
 public:
  // Yesterday's file, then today's (UTC), from the SWPC text directory.
  Walk Plan(const CycleSource&, const PlanContext& context) const override {
    Walk walk;
    walk.name = "SWPC";
    const CalendarDate today = context.nowUtc.date;
    // Yesterday's file is dated today's UTC date minus one day and today's file today's UTC date.
    // Each URL is the SwpcText value with the name appended as is.
    for (const std::string_view name : {kStormYesterdayFile, kStormTodayFile}) {
      WalkFile file;
      file.request.fileName = std::string(name);
      file.request.url = context.config.url.swpcText + file.request.fileName;
      file.request.date = name == kStormTodayFile ? today : today.AddDays(-1);
      file.status = "Загрузка " + file.request.fileName;
      walk.files.push_back(std::move(file));
    }
    return walk;
  }

  Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                  std::string_view text) const override {
    const StormLines storm = ParseStorm(text);
    Acceptance acceptance;
    acceptance.store = [&acquisition, file, storm] {
      StoreStorm(acquisition.database, file.date, storm);
    };
    // Both files are stored under their own dates; only today's sets recorded, so the storm state
    // shown is always today's.
    if (file.fileName == kStormTodayFile) {
      acceptance.recorded = [&acquisition, file, storm] {
        ShowStormState(acquisition.display, storm, file.date, acquisition.ApText,
                       acquisition.KiText);
      };
    }
    return acceptance;
  }
};

}  // namespace

ProductLocation ReadProductLocation(const Config& config, std::string_view key,
                                    std::string_view value, std::string_view defaultPath,
                                    bool folder) {
  ProductLocation location;
  std::string text(Trim(value));
  if (text.empty()) {
    const std::size_t slash = folder ? defaultPath.size() : defaultPath.rfind('/');
    location.url = FtpFolderUrl(config, defaultPath.substr(0, slash)) +
                   std::string(folder ? "" : defaultPath.substr(slash + 1));
    return location;
  }
  const std::size_t scheme = text.find("://");
  // Without "://" the kind stays empty and the value is refused below; the scheme is compared
  // ignoring case.
  const std::string kind = scheme == std::string::npos ? "" : text.substr(0, scheme);
  // A folder value gains a trailing slash so that its path later splits with an empty last part.
  if (folder && text.back() != '/') {
    text += '/';
  }
  const std::string named = "[URL] " + std::string(key) + "=" + text;
  if (EqualsIgnoreCase(kind, "http") || EqualsIgnoreCase(kind, "https")) {
    location.url = text;
    return location;
  }
  if (!EqualsIgnoreCase(kind, "ftp")) {
    location.error = named + ": нужен адрес ftp://, http:// или https://";
    return location;
  }
  const std::size_t pathStart = text.find('/', scheme + 3);
  const std::string authority = text.substr(scheme + 3, pathStart - scheme - 3);
  const std::string path = pathStart == std::string::npos ? "/" : text.substr(pathStart);
  std::string host = authority;
  // Without ":port" the key's fallback port is assumed, so such an address matches [FTP] only when
  // that is its port.
  int port = kFtpPortKey.fallback;
  if (const std::size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    // A port that is not a whole number becomes -1, so the address is refused below unless [FTP]'s
    // port is -1 too.
    if (!ParseWholeNumber(authority.substr(colon + 1), port)) {
      port = -1;
    }
  }
  // The products share the one connection to the server of [FTP].
  if (!EqualsIgnoreCase(host, config.ftp.host) || port != config.ftp.port) {
    location.error = named + ": FTP-сервер не тот, что в [FTP] (" + config.ftp.host + ":" +
                     std::to_string(config.ftp.port) + ")";
    return location;
  }
  // A file at the root has its slash at 0, so its folder is "/" and its URL ends in "%2F/" plus
  // the name. For a folder, the trailing slash leaves the last part empty.
  const std::size_t slash = path.rfind('/');
  location.url = FtpFolderUrl(config, slash == 0 ? "/" : path.substr(0, slash)) +
                 (folder ? "" : path.substr(slash + 1));
  return location;
}

std::string ProductName(std::string_view url) {
  // With no slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is the name; a URL
  // ending in "/" gives an empty name.
  return std::string(url.substr(url.rfind('/') + 1));
}

const Kind& DailySolarKind() {
  // A function-local static: one instance per kind, built on the first call with thread-safe
  // initialization, and kept for the program's lifetime.
  static const DailySolar kind;
  return kind;
}

const Kind& DailyGeomagneticKind() {
  static const DailyGeomagnetic kind;
  return kind;
}

const Kind& WorldListKind() {
  static const WorldLists kind;
  return kind;
}

const Kind& StormCorrectionsKind() {
  static const StormCorrections kind;
  return kind;
}

}  // namespace talver
