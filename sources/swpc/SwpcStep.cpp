/*
 * Runs the SWPC step of a cycle. LoadFileStorm builds the products from SwpcEndpoints, which
 * ReadSwpcEndpoints reads from [FTP] and [URL]. It connects to FTP only when some product needs
 * it, either live or through a SwpcPrefetch, then hands DSD, AK and the world lists to a
 * ProductSource that sends each to the FTP connection or to the HTTP(S) fetcher. StoreProduct
 * reads each fetched copy, removes it and stores it inside one database transaction. A lost FTP
 * connection stops only the remaining FTP products; the storm corrections, fetched last from the
 * SwpcText URL, still run.
 */
#include "sources/swpc/SwpcStep.h"

#include <functional>
#include <optional>

#include "common/Files.h"
#include "common/Text.h"
#include "sources/Download.h"
#include "sources/swpc/DailyIndices.h"
#include "sources/swpc/Storm.h"
#include "sources/swpc/WorldLists.h"

namespace talver {

namespace {

// Reads a fetched copy and removes it.
std::string TakeFile(const std::filesystem::path& local) {
  // The copy is removed only after a read that returns; a failure to remove it is ignored, and if
  // reading throws the copy stays.
  std::string text = ReadFileText(local);
  std::error_code ignored;
  std::filesystem::remove(local, ignored);
  return text;
}

bool ConnectNasaFTP(Acquisition& acquisition, FtpFiles& files, const SwpcEndpoints& endpoints,
                    const std::vector<SwpcProduct>& products) {
  // Every product not marked http is reported NotAnswering with the server's reason, as none of
  // them can come this cycle; HTTP products are left to the fetcher.
  if (const auto error = files.Connect()) {
    acquisition.display.SetStatus("Нет соединения с " + endpoints.ftpHost);
    acquisition.display.LogDetail(*error);
    for (const SwpcProduct& product : products) {
      if (!product.http) {
        acquisition.Outcome(product.station, OutcomeKind::NotAnswering, product.file, *error);
      }
    }
    return false;
  }
  return true;
}

FileRequest ProductRequest(const SwpcProduct& product, const CalendarDate& today) {
  // Used both to fetch and to plan, so PlannedSwpcRequests lists the same requests that FetchHttp
  // later makes.
  return FileRequest{product.station, product.file, product.url, today, -1, std::nullopt};
}

// Where the step takes its products from: the FTP connection while it lasts, the fetcher for
// the ones with an HTTP(S) URL.
class ProductSource {
 public:
  ProductSource(Acquisition& acquisition, FtpFiles* ftp) : acquisition_(acquisition), ftp_(ftp) {}

  // The local copy of a product in its turn; nullopt when it did not come, which is journaled
  // as the FTP path journals it. After a lost FTP connection the FTP products are passed over.
  std::optional<std::filesystem::path> Fetch(const SwpcProduct& product) {
    // The stop check comes first, so a stop requested between products is noticed before the next
    // transfer.
    acquisition_.CheckStop();
    // A product whose [URL] location was refused is journaled as Refused with no transfer,
    // whichever way it would have come.
    if (!product.error.empty()) {
      NotTaken(product, OutcomeKind::Refused, product.error);
      return std::nullopt;
    }
    return product.http ? FetchHttp(product) : FetchFtp(product);
  }

  // The FTP connection was lost on the way, and why.
  bool FtpLost() const { return ftpLost_; }
  const std::string& LostBecause() const { return lostBecause_; }
  void ReportSkipped() { skipped_.Report(acquisition_); }

 private:
  // One failure gives three reports: a journal line naming the file, a detail line with the
  // reason, and the outcome for the product's station, which may be null.
  void NotTaken(const SwpcProduct& product, OutcomeKind kind, const std::string& why) {
    acquisition_.journal.AddJournalLine(" -", " Файл " + product.file + " не принят.");
    acquisition_.display.LogDetail(product.file + ": " + why);
    acquisition_.Outcome(product.station, kind, product.file, why);
  }

  std::optional<std::filesystem::path> FetchFtp(const SwpcProduct& product) {
    // The product is passed over without a journal line of its own: ConnectNasaFTP has already
    // reported every FTP product when there was no connection, and LoadFileStorm logs a loss once.
    if (!ftp_ || ftpLost_) {
      return std::nullopt;
    }
    try {
      return ftp_->Fetch(product.directory, product.file);
    } catch (const FtpError& error) {
      // A lost connection counts as NotAnswering and any other FTP error as Refused; after a
      // non-connection error the next FTP product is still tried.
      NotTaken(product, error.ConnectionLost() ? OutcomeKind::NotAnswering : OutcomeKind::Refused,
               error.what());
      if (error.ConnectionLost()) {
        // The rest of the FTP products wait for the next cycle; the others go on.
        ftpLost_ = true;
        lostBecause_ = error.what();
      }
      return std::nullopt;
    }
  }

  std::optional<std::filesystem::path> FetchHttp(const SwpcProduct& product) {
    acquisition_.display.SetStatus("Загрузка " + ToUpperAscii(product.file));
    const FileRequest request = ProductRequest(product, acquisition_.clock.NowUtc().date);
    const FetchedFile fetched =
        acquisition_.files.Take(request, [this] { acquisition_.CheckStop(); });
    const FetchResult& result = fetched.result;
    switch (result.outcome) {
      case FetchOutcome::Saved:
        return fetched.local;
      // A skipped download is not journaled here. It is counted in skipped_ and reported with the
      // others by ReportSkipped, and the station gets NotAnswering without a reason.
      case FetchOutcome::Skipped:
        skipped_.Count(request, FileOutcome::Skipped);
        acquisition_.Outcome(product.station, OutcomeKind::NotAnswering, product.file);
        return std::nullopt;
      case FetchOutcome::Refused:
      case FetchOutcome::SaveFailed:
        break;
    }
    // Refusals, failed saves and any outcome the switch does not list end here, with a reason that
    // names the URL and a kind chosen by RefusalOutcome.
    NotTaken(product, RefusalOutcome(result), product.url + ": " + result.error);
    return std::nullopt;
  }

  Acquisition& acquisition_;
  FtpFiles* ftp_;
  // Once set, ftpLost_ is never cleared, so every later FTP product of this source is passed over.
  bool ftpLost_ = false;
  std::string lostBecause_;
  SkippedFiles skipped_;
};

// The reading and storing of one product, its database work in one transaction; a product
// that cannot be read or stored is journaled with its reason.
bool StoreProduct(Acquisition& acquisition, const std::string& file,
                  const std::function<void()>& work, const Station* station = nullptr) {
  // The commit is reached only when work returns. CycleStopped is rethrown so a stop is never
  // journaled as a refused file; any other exception reports the file refused with its message.
  try {
    Transaction transaction(acquisition.database);
    work();
    transaction.Commit();
    return true;
  } catch (const CycleStopped&) {
    throw;
  } catch (const std::exception& error) {
    ReportNotTaken(acquisition, file, error.what());
    acquisition.Outcome(station, OutcomeKind::Refused, file, error.what());
    return false;
  }
}

void ZagruzkaFtpUSA(Acquisition& acquisition, const std::filesystem::path& local,
                    const SwpcProduct& product) {
  const Station& station = *product.station;
  const std::string& file = product.file;
  // list lives outside the lambda so that, after the commit, noData and complete decide what is
  // reported.
  WorldList list;
  const bool read = StoreProduct(
      acquisition, file,
      [&] {
        list = ParseWorldList(TakeFile(local), station);
        // A list with no data writes nothing, yet the empty transaction still commits, and the
        // outcome below is NotPublished.
        if (list.noData) {
          return;
        }
        WriteWorldList(acquisition.database, station, list);
        if (list.complete) {
          StoreFreshness(acquisition, station, list.newest, file);
        }
      },
      &station);
  // When reading or storing failed, StoreProduct has already reported the refusal.
  if (!read) {
    return;
  }
  if (list.noData) {
    acquisition.display.SetStatus("Нет данных");
    acquisition.Outcome(&station, OutcomeKind::NotPublished, file, "в списке нет данных");
    return;
  }
  // An incomplete list still counts as Taken, but it gets neither freshness nor the accepted
  // journal line.
  acquisition.Outcome(&station, OutcomeKind::Taken, file);
  if (list.complete) {
    acquisition.journal.AddJournalLine(" -", " Файл " + file + " принят.");
  }
}

void LoadFileInetUSAFtp(Acquisition& acquisition, ProductSource& source,
                        const std::vector<SwpcProduct>& products) {
  for (const SwpcProduct& product : products) {
    // Products without a station are passed over here, so this loop walks only the world lists.
    if (!product.station) {
      continue;
    }
    const auto local = source.Fetch(product);
    if (!local) {
      continue;
    }
    // A returned path that does not exist ends the whole loop: the progress resets, this station
    // is refused, and the lists after it are not fetched this cycle.
    if (!std::filesystem::exists(*local)) {
      acquisition.progress.SetPosition(0);
      acquisition.display.SetStatus(kMissingDataFileText);
      acquisition.Outcome(product.station, OutcomeKind::Refused, product.file,
                          std::string(kMissingDataFileText));
      return;
    }
    ZagruzkaFtpUSA(acquisition, *local, product);
  }
}

// The daily indices and the world lists, each in its turn from where it is published.
void ProductsPart(Acquisition& acquisition, ProductSource& source,
                  const std::vector<SwpcProduct>& products) {
  // Indexes 0 and 1 rely on SwpcProducts putting DSD.txt and AK.txt first, so the vector must hold
  // at least two products.
  const SwpcProduct& dsd = products[0];
  const SwpcProduct& ak = products[1];
  if (const auto local = source.Fetch(dsd)) {
    StoreProduct(acquisition, dsd.file, [&] {
      ZagruzkaF107W(acquisition.database, acquisition.display, ParseDsd(TakeFile(*local)));
    });
  } else {
    // Only a DSD that did not come sets this status, whether it came over FTP or HTTP(S).
    acquisition.display.SetStatus("Ошибка ФТП");
  }
  if (const auto local = source.Fetch(ak)) {
    StoreProduct(acquisition, ak.file, [&] {
      ZagruzkaAK(acquisition.database, ParseAk(TakeFile(*local)), acquisition.clock.NowLocal().date,
                 acquisition.ApText, acquisition.KiText);
    });
  }
  // The lists come after both indices from the same ProductSource, so an FTP loss during DSD or AK
  // also passes over every FTP list.
  LoadFileInetUSAFtp(acquisition, source, products);
}

void StormCorrections(Acquisition& acquisition, const SwpcEndpoints& endpoints) {
  // Reads the storm files as StormCorrectionsKind does: each is stored under its own date, and
  // only today's updates the shown storm state.
  const auto handler = [&acquisition](const FileRequest& file, std::string_view text) {
    const StormLines storm = ParseStorm(text);
    Acceptance acceptance;
    acceptance.store = [&acquisition, file, storm] {
      StoreStorm(acquisition.database, file.date, storm);
    };
    if (file.fileName == kStormTodayFile) {
      acceptance.recorded = [&acquisition, file, storm] {
        ShowStormState(acquisition.display, storm, file.date, acquisition.ApText,
                       acquisition.KiText);
      };
    }
    return acceptance;
  };
  SkippedFiles skipped;
  for (const FileRequest& request : PlannedStormRequests(acquisition, endpoints)) {
    acquisition.CheckStop();
    acquisition.display.SetStatus("Загрузка " + request.fileName);
    // Each outcome is counted so that skipped storm files are reported once, after both files.
    skipped.Count(request, LoadFileInet(acquisition, request, handler));
  }
  skipped.Report(acquisition);
}

// A product's location from [URL]: empty keeps the FTP default; an ftp:// URL names a file (or
// for the lists a folder) on the FTP server of [FTP]; an http(s):// URL is fetched as is.
ProductLocation ReadLocation(const Settings& settings, std::string_view key,
                             const SwpcEndpoints& endpoints, ProductLocation location,
                             bool folder) {
  // An empty value keeps the location passed in, i.e. the default FTP directory and file already
  // set in SwpcEndpoints.
  std::string value(Trim(settings.Read("URL", key)));
  if (value.empty()) {
    return location;
  }
  const std::size_t scheme = value.find("://");
  const std::string kind = scheme == std::string::npos ? "" : value.substr(0, scheme);
  // A folder value gains a trailing slash, so the path's last part is empty and the whole path
  // becomes the directory.
  if (folder && value.back() != '/') {
    value += '/';
  }
  // An http(s) value sets url and leaves directory and file at their defaults.
  if (EqualsIgnoreCase(kind, "http") || EqualsIgnoreCase(kind, "https")) {
    location.url = value;
    return location;
  }
  if (!EqualsIgnoreCase(kind, "ftp")) {
    location.error =
        "[URL] " + std::string(key) + "=" + value + ": нужен адрес ftp://, http:// или https://";
    return location;
  }
  const std::size_t pathStart = value.find('/', scheme + 3);
  const std::string authority = value.substr(scheme + 3, pathStart - scheme - 3);
  const std::string path = pathStart == std::string::npos ? "/" : value.substr(pathStart);
  std::string host = authority;
  // Without ":port", port 21 is assumed; a port that is not a whole number becomes -1 and is
  // compared as such below.
  int port = 21;
  if (const std::size_t colon = authority.rfind(':'); colon != std::string::npos) {
    host = authority.substr(0, colon);
    if (!ParseWholeNumber(authority.substr(colon + 1), port)) {
      port = -1;
    }
  }
  // The step keeps one FTP connection, to the server of [FTP].
  if (!EqualsIgnoreCase(host, endpoints.ftpHost) || port != endpoints.ftpPort) {
    location.error = "[URL] " + std::string(key) + "=" + value +
                     ": FTP-сервер не тот, что в [FTP] (" + endpoints.ftpHost + ":" +
                     std::to_string(endpoints.ftpPort) + ")";
    return location;
  }
  const std::size_t slash = path.rfind('/');
  location.directory = slash == 0 ? "/" : path.substr(0, slash);
  if (!folder) {
    location.file = path.substr(slash + 1);
  }
  return location;
}

}  // namespace

SwpcEndpoints ReadSwpcEndpoints(const Settings& settings) {
  SwpcEndpoints endpoints;
  endpoints.ftpHost = std::string(Trim(settings.ReadOr("FTP", "Host", "ftp.swpc.noaa.gov")));
  if (!ParseWholeNumber(settings.Read("FTP", "Port"), endpoints.ftpPort) ||
      endpoints.ftpPort <= 0) {
    // A port that does not parse or is not positive falls back to 21.
    endpoints.ftpPort = 21;
  }
  endpoints.textUrl =
      std::string(Trim(settings.ReadOr("URL", "SwpcText", "https://services.swpc.noaa.gov/text/")));
  // The slash is needed because the storm file names are appended to this URL directly.
  if (endpoints.textUrl.back() != '/') {
    endpoints.textUrl += '/';
  }
  const std::size_t scheme = endpoints.textUrl.find("://");
  const std::size_t path =
      endpoints.textUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  endpoints.webAddress = endpoints.textUrl.substr(0, path);
  // Each product starts from its default in SwpcEndpoints, so an empty [URL] key changes nothing.
  endpoints.dsd = ReadLocation(settings, "DSD", endpoints, endpoints.dsd, false);
  endpoints.ak = ReadLocation(settings, "AK", endpoints, endpoints.ak, false);  // [URL] AK
  endpoints.lists = ReadLocation(settings, "Lists", endpoints, endpoints.lists, true);
  return endpoints;
}

std::vector<FileRequest> PlannedStormRequests(const Acquisition& acquisition,
                                              const SwpcEndpoints& endpoints) {
  const CalendarDate utcToday = acquisition.clock.NowUtc().date;
  std::vector<FileRequest> requests;
  for (const std::string_view name : {kStormYesterdayFile, kStormTodayFile}) {
    FileRequest request;
    request.fileName = std::string(name);
    request.url = endpoints.textUrl + request.fileName;
    // Yesterday's file gets today's UTC date minus one day; yesterday comes before today, the
    // order in which they are fetched.
    request.date = name == kStormTodayFile ? utcToday : utcToday.AddDays(-1);
    requests.push_back(std::move(request));
  }
  return requests;
}

std::vector<FileRequest> PlannedSwpcRequests(const Acquisition& acquisition,
                                             const SwpcEndpoints& endpoints) {
  std::vector<FileRequest> requests;
  for (const SwpcProduct& product : SwpcProducts(endpoints)) {
    // Only HTTP products with a usable location are planned; FTP products and refused ones get no
    // request here, and the two storm files follow.
    if (product.http && product.error.empty()) {
      requests.push_back(ProductRequest(product, acquisition.clock.NowUtc().date));
    }
  }
  for (FileRequest& request : PlannedStormRequests(acquisition, endpoints)) {
    requests.push_back(std::move(request));
  }
  return requests;
}

bool NeedsFtp(const SwpcEndpoints& endpoints) {
  // True when at least one product comes over FTP; when none does, LoadFileStorm opens no
  // connection.
  return !SwpcFtpFileOrder(endpoints).empty();
}

void LoadFileStorm(Acquisition& acquisition, const SwpcEndpoints& endpoints,
                   SwpcPrefetch* prefetched) {
  // Offline, the whole step is skipped, storm corrections included, and nothing is reported.
  if (!acquisition.internetOnline) {
    return;
  }
  const std::vector<SwpcProduct> products = SwpcProducts(endpoints);
  // Until its list says otherwise, a world station stands with its server.
  for (const SwpcProduct& product : products) {
    if (product.station) {
      acquisition.BeginSource(*product.station, OutcomeKind::NotAnswering, product.file);
    }
  }
  FtpDisplay display(acquisition);
  std::unique_ptr<FtpFiles> ftp;
  bool connected = false;
  // No FTP connection at all when every product comes over HTTP(S).
  if (NeedsFtp(endpoints)) {
    // A prefetch hands over files its thread has already fetched and replays their protocol trace;
    // otherwise the server is asked for each file in its turn.
    ftp = prefetched ? prefetched->Files(acquisition, display)
                     : LiveFtpFiles(acquisition, endpoints, display);
    connected = ConnectNasaFTP(acquisition, *ftp, endpoints, products);
    if (!connected) {
      // This replaces the status ConnectNasaFTP set with the FTP host, naming the web site
      // instead.
      acquisition.display.SetStatus("Нет соединения с " + endpoints.webAddress);
    }
  }
  bool hasHttp = false;
  for (const SwpcProduct& product : products) {
    // Products with a refused location count as well, so their [URL] errors are still journaled
    // when FTP could not connect.
    hasHttp = hasHttp || product.http || !product.error.empty();
  }
  if (connected || hasHttp) {
    // Without a connection the source gets no FTP client, so FTP products are passed over silently
    // after ConnectNasaFTP's reports.
    ProductSource source(acquisition, connected ? ftp.get() : nullptr);
    try {
      ProductsPart(acquisition, source, products);
    } catch (const CycleStopped&) {
      throw;
    } catch (const std::exception& error) {
      // Any other failure of the products part is only logged, so the skipped report and the storm
      // corrections below still run.
      acquisition.display.LogDetail(std::string("SWPC: ") + error.what());
    }
    if (source.FtpLost()) {
      // The connection is gone: the rest of the FTP products wait for the next cycle, the
      // storm corrections come from another server all the same.
      acquisition.display.LogDetail("SWPC FTP: " + source.LostBecause());
    }
    source.ReportSkipped();
  }
  // Only a connection that was made is disconnected; a failed Connect is not followed by
  // Disconnect.
  if (connected) {
    ftp->Disconnect();
  }
  // The storm corrections run whatever became of the FTP part, since they come from the SwpcText
  // URL.
  StormCorrections(acquisition, endpoints);
}

}  // namespace talver
