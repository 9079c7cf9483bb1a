// A kind of source, as a small policy: how its files are named and a stored name read back,
// how its walk is planned from the stored position and the clock, and how one file is read and
// stored. Parus, SAO, the world lists, the daily indices and the storm corrections are kinds;
// one walk (sources/Walk.h) runs them all.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "services/Config.h"
#include "services/FileEvent.h"
#include "sources/FileRequest.h"

namespace talver {

struct Acquisition;

// Raised by a kind that will not take a file it received (not of its format, say); the file is
// then refused with the reason.
class RejectedFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a kind makes of a text it will take.
struct Acceptance {
  // The database work of the file, all in one transaction: it fails whole or not at all.
  std::function<void()> store;
  // After the commit: what is shown.
  std::function<void()> recorded;
  // A file of a station's series: taking it moves the station's position to it. Where the
  // database keeps the positions, the position is written in the file's own transaction;
  // otherwise in talver.INI after the commit (SaveIni).
  bool movesPosition = false;
  // Appended to the journal line " Файл … принят.": what of the file was left out.
  std::string note;
  // False for a product the journal never names when it is taken (the daily indices).
  bool journaled = true;
  // The file says it holds no data (a list reading "No data"): what it says. Nothing is stored.
  std::string nothingIn;
  // Taken, but it gave no value: why, for the outcome ("значений нет").
  std::string empty;
  // The UT hours it gave, for a source that is taken by the hour (the GIRO database).
  int hours = 0;
};

// One file of a walk: what to fetch, and what the status bar says around it.
struct WalkFile {
  FileRequest request;
  std::string status;       // panel 0 before the file is taken
  std::string statusAfter;  // panel 0 after it, whatever became of it; empty: none
  // Settled when planned, never fetched (a product whose address cannot be used).
  std::optional<FileEvent> settled;
};

// What one source does in a cycle, as its kind planned it.
class Kind;

struct Walk {
  const Kind* kind = nullptr;        // whose policy runs it
  std::string name;                  // what the status lines and the log call the source
  const Station* station = nullptr;  // whose outcome the files give; nullptr for none
  std::vector<WalkFile> files;       // in walk order
  std::string opening;               // panel 0 when its turn comes; empty: none
  bool countsFiles = false;          // ProgressBar1 counts its files
  // It walks a series from a stored position: a file that cannot be stored ends the walk
  // there, so that the position stays on that file.
  bool keepsPosition = false;
  // The walk cannot run this cycle (its file-name template is refused): why. Its position
  // stays where it is.
  std::string refused;
  // The journal names its files by their URL, or (false) by their names.
  bool journalsUrl = true;
  // What its journal lines speak of: files, or a station's data (one request of a database).
  FileEvent::Subject subject = FileEvent::Subject::File;
  // Shown after "Нет соединения с <server>" when an FTP server of the walk cannot be reached.
  std::string unreachable;
  // Walks of one group in a row report the files their given-up servers skipped in one line,
  // when the last of them ends; a walk of no group reports its own.
  std::string group;
};

class Database;

// What a kind plans from: the settings as read at the cycle's start, the UT clock, and the
// database (where a station's newest stored hour is its position).
struct PlanContext {
  const Config& config;
  DateTime nowUtc;
  Database* database = nullptr;
};

class Kind {
 public:
  virtual ~Kind() = default;
  // The kind that runs a source of this kind under these settings (the world stations read the
  // GIRO database unless [URL] Lists names their daily lists).
  virtual const Kind& For(const Config& config) const;
  // The walk of this cycle for one source of the kind.
  virtual Walk Plan(const CycleSource& source, const PlanContext& context) const = 0;
  // Database work due before a file is fetched, whether or not it comes (the day rows of a
  // Parus day); in a transaction of its own. Raises DatabaseError.
  virtual void Prepare(Acquisition& acquisition, const FileRequest& file) const;
  // Reads a received text and says what to store and record. Raises RejectedFile.
  virtual Acceptance Read(Acquisition& acquisition, const FileRequest& file,
                          std::string_view text) const = 0;
  // After a file of the source was not taken.
  virtual void NotTaken(Acquisition& acquisition, const FileEvent& event) const;
};

// The kind of a catalogue entry.
const Kind& KindOf(SourceKind kind);

// What a parser returns; its own error (`FormatError`) refuses the file with its words.
template <typename FormatError, typename Parse>
auto ReadOrRefuse(Parse parse) -> decltype(parse()) {
  try {
    return parse();
  } catch (const FormatError& error) {
    throw RejectedFile(error.what());
  }
}

}  // namespace talver
