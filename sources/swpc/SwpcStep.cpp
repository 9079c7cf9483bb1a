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
  std::string text = ReadFileText(local);
  std::error_code ignored;
  std::filesystem::remove(local, ignored);
  return text;
}

bool ConnectNasaFTP(Acquisition& acquisition, FtpFiles& files, const SwpcEndpoints& endpoints) {
  if (const auto error = files.Connect()) {
    acquisition.display.SetStatus("Нет соединения с " + endpoints.ftpHost);
    acquisition.display.LogDetail(*error);
    for (const Station* station : WorldListOrder()) {
      acquisition.Outcome(station, OutcomeKind::NotAnswering, WorldListFile(*station), *error);
    }
    return false;
  }
  return true;
}

// One product in its turn. A file the server would not give is journaled and passed over; a
// lost connection raises on and ends the FTP part.
std::optional<std::filesystem::path> FetchProduct(Acquisition& acquisition, FtpFiles& files,
                                                  const std::string& directory,
                                                  const std::string& file,
                                                  const Station* station = nullptr) {
  acquisition.CheckStop();
  try {
    return files.Fetch(directory, file);
  } catch (const FtpError& error) {
    acquisition.journal.AddJournalLine(" -", " Файл " + file + " не принят.");
    acquisition.display.LogDetail(file + ": " + error.what());
    acquisition.Outcome(station,
                        error.ConnectionLost() ? OutcomeKind::NotAnswering : OutcomeKind::Refused,
                        file, error.what());
    if (error.ConnectionLost()) {
      throw;
    }
    return std::nullopt;
  }
}

// The reading and storing of one product, its database work in one transaction; a product
// that cannot be read or stored is journaled with its reason.
bool StoreProduct(Acquisition& acquisition, const std::string& file,
                  const std::function<void()>& work, const Station* station = nullptr) {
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
                    const Station& station) {
  const std::string file = local.filename().string();
  WorldList list;
  const bool read = StoreProduct(
      acquisition, file,
      [&] {
        list = ParseWorldList(TakeFile(local), station);
        if (list.noData) {
          return;
        }
        WriteWorldList(acquisition.database, station, list);
        if (list.complete) {
          StoreFreshness(acquisition, station, list.newest, file);
        }
      },
      &station);
  if (!read) {
    return;
  }
  if (list.noData) {
    acquisition.display.SetStatus("Нет данных");
    acquisition.Outcome(&station, OutcomeKind::NotPublished, file, "в списке нет данных");
    return;
  }
  acquisition.Outcome(&station, OutcomeKind::Taken, file);
  if (list.complete) {
    acquisition.journal.AddJournalLine(" -", " Файл " + file + " принят.");
  }
}

void LoadFileInetUSAFtp(Acquisition& acquisition, FtpFiles& files) {
  for (const Station* station : WorldListOrder()) {
    const auto local =
        FetchProduct(acquisition, files, kListsDirectory, WorldListFile(*station), station);
    if (!local) {
      continue;
    }
    if (!std::filesystem::exists(*local)) {
      acquisition.progress.SetPosition(0);
      acquisition.display.SetStatus(kMissingDataFileText);
      acquisition.Outcome(station, OutcomeKind::Refused, WorldListFile(*station),
                          std::string(kMissingDataFileText));
      return;
    }
    ZagruzkaFtpUSA(acquisition, *local, *station);
  }
}

void FtpPart(Acquisition& acquisition, FtpFiles& files) {
  std::optional<std::filesystem::path> dsd;
  try {
    dsd = FetchProduct(acquisition, files, kLatestDirectory, "DSD.txt");
  } catch (const FtpError&) {
    acquisition.display.SetStatus("Ошибка ФТП");
    throw;
  }
  if (!dsd) {
    acquisition.display.SetStatus("Ошибка ФТП");
  } else {
    StoreProduct(acquisition, "DSD.txt", [&] {
      ZagruzkaF107W(acquisition.database, acquisition.display, ParseDsd(TakeFile(*dsd)));
    });
  }
  if (const auto ak = FetchProduct(acquisition, files, kLatestDirectory, "AK.txt")) {
    StoreProduct(acquisition, "AK.txt", [&] {
      ZagruzkaAK(acquisition.database, ParseAk(TakeFile(*ak)), acquisition.clock.NowLocal().date,
                 acquisition.ApText, acquisition.KiText);
    });
  }
  LoadFileInetUSAFtp(acquisition, files);
}

void StormCorrections(Acquisition& acquisition, const SwpcEndpoints& endpoints) {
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
    skipped.Count(request, LoadFileInet(acquisition, request, handler));
  }
  skipped.Report(acquisition);
}

}  // namespace

SwpcEndpoints ReadSwpcEndpoints(const Settings& settings) {
  SwpcEndpoints endpoints;
  endpoints.ftpHost = std::string(Trim(settings.ReadOr("FTP", "Host", "ftp.swpc.noaa.gov")));
  if (!ParseWholeNumber(settings.Read("FTP", "Port"), endpoints.ftpPort) ||
      endpoints.ftpPort <= 0) {
    endpoints.ftpPort = 21;
  }
  endpoints.textUrl =
      std::string(Trim(settings.ReadOr("URL", "SwpcText", "https://services.swpc.noaa.gov/text/")));
  if (endpoints.textUrl.back() != '/') {
    endpoints.textUrl += '/';
  }
  const std::size_t scheme = endpoints.textUrl.find("://");
  const std::size_t path =
      endpoints.textUrl.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  endpoints.webAddress = endpoints.textUrl.substr(0, path);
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
    request.date = name == kStormTodayFile ? utcToday : utcToday.AddDays(-1);
    requests.push_back(std::move(request));
  }
  return requests;
}

void LoadFileStorm(Acquisition& acquisition, const SwpcEndpoints& endpoints,
                   SwpcPrefetch* prefetched) {
  if (!acquisition.internetOnline) {
    return;
  }
  // Until its list says otherwise, a world station stands with its server.
  for (const Station* station : WorldListOrder()) {
    acquisition.BeginSource(*station, OutcomeKind::NotAnswering, WorldListFile(*station));
  }
  FtpDisplay display(acquisition);
  const std::unique_ptr<FtpFiles> files = prefetched
                                              ? prefetched->Files(acquisition, display)
                                              : LiveFtpFiles(acquisition, endpoints, display);
  if (!ConnectNasaFTP(acquisition, *files, endpoints)) {
    acquisition.display.SetStatus("Нет соединения с " + endpoints.webAddress);
  } else {
    try {
      FtpPart(acquisition, *files);
    } catch (const CycleStopped&) {
      throw;
    } catch (const std::exception& error) {
      // The connection is gone: the rest of the FTP products wait for the next cycle, the
      // storm corrections come from another server all the same.
      acquisition.display.LogDetail(std::string("SWPC FTP: ") + error.what());
    }
    files->Disconnect();
  }
  StormCorrections(acquisition, endpoints);
}

}  // namespace talver
