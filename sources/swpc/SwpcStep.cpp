#include "sources/swpc/SwpcStep.h"

#include "common/Files.h"
#include "common/Text.h"
#include "sources/Download.h"
#include "sources/swpc/DailyIndices.h"
#include "sources/swpc/Storm.h"
#include "sources/swpc/WorldLists.h"

namespace talver {

namespace {

// An FTP error while DSD.txt is fetched ends the whole step.
class DsdTransferFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::filesystem::path Fetch(Acquisition& acquisition, FtpFiles& files, const std::string& directory,
                            const std::string& file) {
  acquisition.CheckStop();
  return files.Fetch(directory, file);
}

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
    return false;
  }
  return true;
}

void ZagruzkaFtpUSA(Acquisition& acquisition, const std::filesystem::path& local,
                    const Station& station) {
  const std::string file = local.filename().string();
  const WorldList list = ParseWorldList(ReadFileText(local), station);
  const auto remove = [&] {
    std::error_code ignored;
    std::filesystem::remove(local, ignored);
  };
  if (list.noData) {
    acquisition.display.SetStatus("Нет данных");
    remove();
    return;
  }
  WriteWorldList(acquisition.database, station, list);
  remove();
  if (!list.complete) {
    return;
  }
  acquisition.journal.AddJournalLine(" -", " Файл " + file + " принят.");
  RecordFreshness(acquisition, station, list.newest, file);
}

void LoadFileInetUSAFtp(Acquisition& acquisition, FtpFiles& files) {
  for (const Station* station : WorldListOrder()) {
    const auto local = Fetch(acquisition, files, kListsDirectory, WorldListFile(*station));
    if (!std::filesystem::exists(local)) {
      acquisition.progress.SetPosition(0);
      acquisition.display.SetStatus(kMissingDataFileText);
      return;
    }
    try {
      ZagruzkaFtpUSA(acquisition, local, *station);
    } catch (const std::exception& error) {
      acquisition.display.LogDetail(WorldListFile(*station) + ": " + error.what());
    }
  }
}

void FtpPart(Acquisition& acquisition, FtpFiles& files) {
  std::filesystem::path dsd;
  try {
    dsd = Fetch(acquisition, files, kLatestDirectory, "DSD.txt");
  } catch (const FtpError& error) {
    throw DsdTransferFailed(error.what());
  }
  ZagruzkaF107W(acquisition.database, acquisition.display, ParseDsd(TakeFile(dsd)));

  const auto ak = Fetch(acquisition, files, kLatestDirectory, "AK.txt");
  const DailyGeomagneticData indices = ParseAk(ReadFileText(ak));
  ZagruzkaAK(acquisition.database, indices, acquisition.clock.NowLocal().date, acquisition.ApText,
             acquisition.KiText);
  TakeFile(ak);
  LoadFileInetUSAFtp(acquisition, files);
}

void StormCorrections(Acquisition& acquisition, const SwpcEndpoints& endpoints) {
  const auto handler = [&acquisition](const FileRequest& file, std::string_view text) {
    const StormLines storm = ParseStorm(text);
    return AcceptFile([&acquisition, file, storm] {
      StoreStorm(acquisition.database, file.date, storm);
      if (file.fileName == kStormTodayFile) {
        ShowStormState(acquisition.display, storm, file.date, acquisition.ApText,
                       acquisition.KiText);
      }
    });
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
  FtpDisplay display(acquisition);
  const std::unique_ptr<FtpFiles> files = prefetched
                                              ? prefetched->Files(acquisition, display)
                                              : LiveFtpFiles(acquisition, endpoints, display);
  if (!ConnectNasaFTP(acquisition, *files, endpoints)) {
    acquisition.display.SetStatus("Нет соединения с " + endpoints.webAddress);
  } else {
    try {
      FtpPart(acquisition, *files);
    } catch (const DsdTransferFailed& error) {
      acquisition.display.SetStatus("Ошибка ФТП");
      acquisition.display.LogDetail(error.what());
      files->Disconnect();
      return;
    } catch (const CycleStopped&) {
      throw;
    } catch (const std::exception& error) {
      acquisition.display.LogDetail(std::string("SWPC FTP: ") + error.what());
      files->Disconnect();
    }
  }
  StormCorrections(acquisition, endpoints);
}

}  // namespace talver
