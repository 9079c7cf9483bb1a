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

// What to do once a received file is accepted.
using AcceptFile = std::function<void()>;
// Reads the received text (purely) and returns what to do with it; may raise RejectedFile.
using ReceivedFileHandler =
    std::function<AcceptFile(const FileRequest& request, std::string_view text)>;

enum class FileOutcome {
  Taken,     // received, journaled as accepted and handed on
  Refused,   // no answer, an error, a cut-off body or a status other than 200
  NotSaved,  // the body could not be kept in Tmp
  Rejected,  // its handler would not take it
  Skipped,   // never sent: its server stopped answering in this cycle
};

// Takes the file of the request (fetched ahead, or now) and hands its text to the handler. A
// skipped file leaves no trace here: its walk reports its server once (SkippedFiles).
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

// What a station records once it took a file: the file as its last (SaveIni), and, when the
// file brought data, the time of its newest value in the station's freshness columns.
void RecordTakenFile(Acquisition& acquisition, const FileRequest& request,
                     const std::optional<FreshnessStamp>& newest);

// LastTimeData for a station; a failure is shown in the 0854CBF4 box naming the file.
void RecordFreshness(Acquisition& acquisition, const Station& station, const FreshnessStamp& newest,
                     std::string_view fileName);

inline constexpr std::string_view kMissingDataFileText = "Файл данных не найден";

}  // namespace talver
