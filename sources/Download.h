// LoadFileInet: fetch one requested file over HTTP(S) into Tmp, record it in the journal and
// hand its text to the handler of its source; and what a station records once it took a file.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/Freshness.h"
#include "sources/Acquisition.h"
#include "sources/FileRequest.h"

namespace talver {

// Raised by a handler that will not take a file it received (not of its format, say); the
// file is then reported as not accepted, like one the server does not have.
class RejectedFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a handler makes of a text it will take.
struct Acceptance {
  // The database work of the file, all in one transaction: it fails whole or not at all.
  std::function<void()> store;
  // After the commit: what is shown, and where the station's walk now stands (SaveIni).
  std::function<void()> recorded;
  // Appended to the journal line " Файл … принят.": what of the file was left out.
  std::string note;
};
// Reads the received text (purely) and returns what to do with it; may raise RejectedFile.
using ReceivedFileHandler =
    std::function<Acceptance(const FileRequest& request, std::string_view text)>;

enum class FileOutcome {
  Taken,      // received, journaled as accepted and handed on
  Refused,    // no answer, an error, a cut-off body or a status other than 200
  NotSaved,   // the body could not be kept in Tmp
  Rejected,   // its handler would not take it
  Skipped,    // never sent: its server stopped answering in this cycle
  NotStored,  // the database would not take its values: nothing of it stays, it is not taken
};

// Takes the file of the request (fetched ahead, or now) and hands its text to the handler; its
// database work runs in one transaction, committed before the file is recorded as taken. A
// skipped file leaves no trace here: its walk reports its server once (SkippedFiles). After a
// file not stored, a walk goes no further: its position must stay on that file.
FileOutcome LoadFileInet(Acquisition& acquisition, const FileRequest& request,
                         const ReceivedFileHandler& handler);

// The files a walk did not send because their server stopped answering, reported once per
// server when the walk ends: " Сервер … не отвечает: пропущено N файлов.".
class SkippedFiles {
 public:
  void Count(const FileRequest& request, FileOutcome outcome);
  void Report(Acquisition& acquisition) const;

 private:
  std::vector<std::pair<std::string, int>> hosts_;  // in the order they were first skipped
};

// Records a file as the station's last taken: its name, then the UTC time of taking it.
void SaveIni(const Settings& settings, std::string_view fileKey, std::string_view dateKey,
             std::string_view fileName, const DateTime& nowUtc);

// SaveIni for the station of a taken file. A settings file that refuses the write is reported
// once per cycle; the file stays stored and is fetched again next cycle.
void RecordTakenFile(Acquisition& acquisition, const FileRequest& request);

// LastTimeData for a station, within the file's transaction; a failure is shown in the
// 0854CBF4 box naming the file, and raises on to fail the file.
void StoreFreshness(Acquisition& acquisition, const Station& station, const FreshnessStamp& newest,
                    std::string_view fileName);

// " Файл … не принят. Причина: …" in the journal and on the status bar.
void ReportNotTaken(Acquisition& acquisition, const std::string& name, const std::string& why);

// What a refused transfer says of its source: a server that did not answer, a file not yet
// published (404), or one refused.
OutcomeKind RefusalOutcome(const FetchResult& result);

// A station whose file-name template cannot be used is passed over for the cycle, its position
// kept: one journal line and the status bar say why.
void RefuseNaming(Acquisition& acquisition, const Station& station, const std::string& why);

inline constexpr std::string_view kMissingDataFileText = "Файл данных не найден";

}  // namespace talver
