#include "sources/Download.h"

#include "common/Files.h"
#include "services/Trace.h"

namespace talver {

namespace {

// A transfer that failed: the journal line is the usual one, the cause goes to the log.
void Refuse(Acquisition& acquisition, const FileRequest& request, const std::string& cause) {
  acquisition.display.SetStatus("Файл " + request.fileName + " не принят.");
  acquisition.journal.AddJournalLine(" -", " Файл " + request.url + " не принят.");
  acquisition.display.LogDetail(request.url + ": " + cause);
}

// A file its handler would not take: the journal says why.
void Reject(Acquisition& acquisition, const FileRequest& request, const std::string& why) {
  acquisition.display.SetStatus("Файл " + request.fileName + " не принят.");
  acquisition.journal.AddJournalLine(" -", " Файл " + request.url + " не принят. Причина: " + why);
}

// The local copy lives only while its handler works.
struct RemoveWhenDone {
  std::filesystem::path file;
  ~RemoveWhenDone() {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
};

}  // namespace

FileOutcome LoadFileInet(Acquisition& acquisition, const FileRequest& request,
                         const ReceivedFileHandler& handler) {
  const auto local = acquisition.TmpFolder() / request.fileName;
  const HttpClient client(acquisition.http);
  const HttpResult result =
      client.Get(request.url, local, [&](std::int64_t received, std::int64_t announced) {
        acquisition.progress.Set(received, announced);
      });
  if (result.outcome == HttpOutcome::Refused) {
    Refuse(acquisition, request, result.error);
    return FileOutcome::Refused;
  }
  if (result.outcome == HttpOutcome::SaveFailed) {
    acquisition.display.SetStatus("Файл данных не найден!!!");
    acquisition.display.LogDetail(result.error);
    return FileOutcome::NotSaved;
  }
  const RemoveWhenDone cleanup{local};
  std::string text;
  try {
    text = ReadFileText(local);
  } catch (const std::exception&) {
    acquisition.progress.SetPosition(0);
    acquisition.display.SetStatus(kMissingDataFileText);
    return FileOutcome::NotSaved;
  }
  AcceptFile accept;
  try {
    accept = handler(request, text);
  } catch (const RejectedFile& rejected) {
    Reject(acquisition, request, rejected.what());
    return FileOutcome::Rejected;
  }
  acquisition.journal.AddJournalLine(" -", " Файл " + request.url + " принят.");
  if (accept) {
    accept();
  }
  acquisition.progress.SetPosition(0);
  acquisition.display.SetStatus(kLoadedWaitingText);
  return FileOutcome::Taken;
}

void SaveIni(const Settings& settings, std::string_view fileKey, std::string_view dateKey,
             std::string_view fileName, const DateTime& nowUtc) {
  settings.Write("FILE", fileKey, fileName);
  settings.Write("FILE", dateKey, nowUtc.Text());
}

void RecordTakenFile(Acquisition& acquisition, const FileRequest& request,
                     const std::optional<FreshnessStamp>& newest) {
  const Station& station = *request.station;
  SaveIni(acquisition.settings, station.web.fileNameKey, station.web.fileDateKey, request.fileName,
          acquisition.clock.NowUtc());
  if (newest) {
    RecordFreshness(acquisition, station, *newest, request.fileName);
  }
}

void RecordFreshness(Acquisition& acquisition, const Station& station, const FreshnessStamp& newest,
                     std::string_view fileName) {
  try {
    LastTimeData(acquisition.database, station.freshness, newest);
  } catch (const std::exception& error) {
    acquisition.display.ShowMessage({"",
                                     "0854CBF4: Ошибка в записи данных имени файла \r\n" +
                                         std::string(fileName) + "\r\n\r\n" + error.what(),
                                     MessageIcon::Error});
  }
}

}  // namespace talver
