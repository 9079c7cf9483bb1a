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
  const FetchedFile fetched = acquisition.files.Take(request, [&] { acquisition.CheckStop(); });
  switch (fetched.result.outcome) {
    case FetchOutcome::Skipped:
      return FileOutcome::Skipped;
    case FetchOutcome::Refused:
      Refuse(acquisition, request, fetched.result.error);
      return FileOutcome::Refused;
    case FetchOutcome::SaveFailed:
      acquisition.display.SetStatus("Файл данных не найден!!!");
      acquisition.display.LogDetail(fetched.result.error);
      return FileOutcome::NotSaved;
    case FetchOutcome::Saved:
      break;
  }
  const RemoveWhenDone cleanup{fetched.local};
  std::string text;
  try {
    text = ReadFileText(fetched.local);
  } catch (const std::exception&) {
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
  acquisition.display.SetStatus(kLoadedWaitingText);
  return FileOutcome::Taken;
}

void SkippedFiles::Count(const FileRequest& request, FileOutcome outcome) {
  if (outcome != FileOutcome::Skipped) {
    return;
  }
  const std::string host = HostOf(request.url);
  for (auto& [known, count] : hosts_) {
    if (known == host) {
      ++count;
      return;
    }
  }
  hosts_.emplace_back(host, 1);
}

void SkippedFiles::Report(Acquisition& acquisition) const {
  for (const auto& [host, count] : hosts_) {
    const std::string text =
        " Сервер " + host + " не отвечает: пропущено " + std::to_string(count) + " файлов.";
    acquisition.journal.AddJournalLine(" -", text);
    acquisition.display.SetStatus(text);
  }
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
