/*
 * Takes one file a walk requested and settles it. The fetch result is mapped to a FileOutcome and
 * a source outcome, the saved local copy is read and removed on return, and the text goes to the
 * handler. The handler's store step runs inside one database transaction, and its recorded step
 * runs only after the commit. SkippedFiles tallies never-sent files by host for one report at the
 * walk's end. SaveIni, RecordTakenFile and StoreFreshness are the steps a handler uses to record a
 * taken file.
 */
#include "sources/Download.h"

#include "common/Files.h"
#include "services/Trace.h"

namespace talver {

namespace {

// A transfer that failed: the journal line is the usual one, the cause goes to the log.
void Refuse(Acquisition& acquisition, const FileRequest& request, const std::string& cause) {
  // The status bar names the file, the journal gives its URL, and the cause goes only to the
  // detail log.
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
  // The error_code overload keeps the destructor from throwing, so a copy that is already gone or
  // locked is left silently.
  ~RemoveWhenDone() {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
  }
};

}  // namespace

void ReportNotTaken(Acquisition& acquisition, const std::string& name, const std::string& why) {
  const std::string text = " Файл " + name + " не принят. Причина: " + why;
  acquisition.journal.AddJournalLine(" -", text);
  acquisition.display.SetStatus(text);
}

OutcomeKind RefusalOutcome(const FetchResult& result) {
  // A transport failure outweighs any status. Otherwise only 404 means not yet published: a 500
  // reply gives Refused.
  if (result.transportFailure) {
    return OutcomeKind::NotAnswering;
  }
  return result.status == 404 ? OutcomeKind::NotPublished : OutcomeKind::Refused;
}

void RefuseNaming(Acquisition& acquisition, const Station& station, const std::string& why) {
  acquisition.journal.AddJournalLine(" -", " " + why);
  acquisition.display.SetStatus(why);
  // The file name is empty because the outcome belongs to the station, not to any one file.
  acquisition.Outcome(&station, OutcomeKind::Refused, "", why);
}

FileOutcome LoadFileInet(Acquisition& acquisition, const FileRequest& request,
                         const ReceivedFileHandler& handler) {
  const FetchedFile fetched = acquisition.files.Take(request, [&] { acquisition.CheckStop(); });
  const FetchResult& result = fetched.result;
  const auto outcome = [&](OutcomeKind kind, const std::string& reason = "") {
    acquisition.Outcome(request.station, kind, request.fileName, reason);
  };
  switch (result.outcome) {
    case FetchOutcome::Skipped:
      outcome(OutcomeKind::NotAnswering);
      return FileOutcome::Skipped;
    case FetchOutcome::Refused:
      Refuse(acquisition, request, result.error);
      outcome(RefusalOutcome(result), result.error);
      return FileOutcome::Refused;
    case FetchOutcome::SaveFailed:
      acquisition.display.SetStatus("Файл данных не найден!!!");
      acquisition.display.LogDetail(result.error);
      outcome(OutcomeKind::Refused, result.error);
      return FileOutcome::NotSaved;
    case FetchOutcome::Saved:
      break;
  }
  // This is declared after the switch because only a Saved fetch has a local copy. It stays alive
  // until return, so the copy lasts through the handler and the store.
  const RemoveWhenDone cleanup{fetched.local};
  std::string text;
  try {
    // A copy that cannot be read is reported like a missing data file, before any handler sees it.
    text = ReadFileText(fetched.local);
  } catch (const std::exception&) {
    acquisition.display.SetStatus(kMissingDataFileText);
    outcome(OutcomeKind::Refused, std::string(kMissingDataFileText));
    return FileOutcome::NotSaved;
  }
  Acceptance acceptance;
  try {
    // Only RejectedFile is caught here; any other exception from the handler leaves LoadFileInet.
    acceptance = handler(request, text);
  } catch (const RejectedFile& rejected) {
    Reject(acquisition, request, rejected.what());
    outcome(OutcomeKind::Refused, rejected.what());
    return FileOutcome::Rejected;
  }
  try {
    // The store step runs between construction and Commit, so an exception from it skips the
    // commit.
    Transaction transaction(acquisition.database);
    if (acceptance.store) {
      acceptance.store();
    }
    transaction.Commit();
  } catch (const CycleStopped&) {
    throw;
  } catch (const std::exception& error) {
    ReportNotTaken(acquisition, request.url, error.what());
    outcome(OutcomeKind::Refused, error.what());
    return FileOutcome::NotStored;
  }
  // This runs only once the commit succeeded; an exception from it is not caught here.
  if (acceptance.recorded) {
    acceptance.recorded();
  }
  outcome(OutcomeKind::Taken);
  acquisition.journal.AddJournalLine(" -", " Файл " + request.url + " принят." + acceptance.note);
  acquisition.display.SetStatus(kLoadedWaitingText);
  return FileOutcome::Taken;
}

// Only Skipped files are counted. The linear search keeps hosts in first-skip order: three skipped
// files of host A, then one of B, give [(A,3),(B,1)].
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
  // Each host gets its own journal line and status, so the status bar ends on the last host.
  for (const auto& [host, count] : hosts_) {
    const std::string text =
        " Сервер " + host + " не отвечает: пропущено " + std::to_string(count) + " файлов.";
    acquisition.journal.AddJournalLine(" -", text);
    acquisition.display.SetStatus(text);
  }
}

void SaveIni(const Settings& settings, std::string_view fileKey, std::string_view dateKey,
             std::string_view fileName, const DateTime& nowUtc) {
  const std::string time = nowUtc.Text();
  // The name and the time go to the FILE section in one Write call.
  settings.Write("FILE", {{fileKey, fileName}, {dateKey, time}});
}

void RecordTakenFile(Acquisition& acquisition, const FileRequest& request) {
  // Precondition: the request belongs to a station, because station is dereferenced without a
  // check.
  const Station& station = *request.station;
  try {
    SaveIni(acquisition.settings, station.web.fileNameKey, station.web.fileDateKey,
            request.fileName, acquisition.clock.NowUtc());
  } catch (const SettingsError& error) {
    // Only SettingsError is reported here; the commit already happened, so the file's values stay
    // stored.
    acquisition.ReportOnce(error.what());
  }
}

void StoreFreshness(Acquisition& acquisition, const Station& station, const FreshnessStamp& newest,
                    std::string_view fileName) {
  try {
    LastTimeData(acquisition.database, station.freshness, newest);
  } catch (const std::exception& error) {
    acquisition.display.ShowMessage({"",
                                     "0854CBF4: Ошибка в записи данных имени файла \r\n" +
                                         std::string(fileName) + "\r\n\r\n" + error.what(),
                                     MessageIcon::Error});
    // Rethrowing makes the caller's store step fail, so LoadFileInet returns NotStored and skips
    // the commit.
    throw;
  }
}

}  // namespace talver
