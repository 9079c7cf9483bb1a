// The event journal Log.txt: one line per record, "[time]title>text", titles with ">"
// doubled. The records live in the file, not in memory: a new record is appended, and only
// records that could not be written yet wait in memory. A file that another program changed
// (a log rotation) is read again before the next record. A file that reaches its limit
// becomes Log.old.txt and a new one begins, so neither the file nor the memory grows with the
// run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Clock.h"

namespace talver {

struct JournalRecord {
  std::string time;
  std::string title;
  std::string text;

  bool operator==(const JournalRecord&) const = default;
};

// The file line of a record, with its CR LF.
std::string FormatJournalLine(const JournalRecord& record);
// A record from one file line (without its line end); nullopt for lines of other shapes.
std::optional<JournalRecord> ParseJournalLine(std::string_view line);
std::vector<JournalRecord> ParseJournalFile(std::string_view content);

class Journal {
 public:
  explicit Journal(const Clock& clock) : clock_(clock) {}

  // Points the journal at a file; one that holds lines of other shapes is rewritten as its
  // records.
  void SetFileName(const std::filesystem::path& file);
  void SetActive(bool active) { active_ = active; }

  // AddJournalLine: adds a record and writes it to the file; a file that reaches its limit
  // then makes way for a new one (see Rotate).
  void AddJournalLine(std::string_view title, std::string_view text);
  // Renames the file to its ".old" name (Log.old.txt), replacing an older one, and begins an
  // empty one.
  void Rotate();
  // ClearJournal: removes every record and empties the file.
  void ClearJournal();

  // The file's records and those still waiting to be written, read from the file.
  std::vector<JournalRecord> Records() const;
  const std::filesystem::path& FileName() const { return file_; }

 private:
  // Brings the file up to date: the waiting records appended, or the file rewritten as its
  // records and them when it is not as the journal left it.
  void Flush();
  void Write(const std::string& content);
  bool FileStillMatches() const;

  const Clock& clock_;
  std::filesystem::path file_;
  bool rotating_ = false;
  std::vector<JournalRecord> pending_;  // not written yet
  bool active_ = false;
  // Size the file has as the journal left it; nullopt when it may have changed.
  std::optional<std::int64_t> syncedSize_;
};

// A file of this size or larger becomes Log.old.txt, at start-up or while running.
inline constexpr std::int64_t kJournalResetBytes = 2'000'000;

// The name a full journal file is kept under: Log.txt gives Log.old.txt.
std::filesystem::path OldJournalFile(const std::filesystem::path& file);

// Start-up: load and activate; a file of kJournalResetBytes or more becomes Log.old.txt and an
// empty one begins.
void OpenJournalAtStartup(Journal& journal, const std::filesystem::path& file);
// The separator and the opening line that start every run in the file.
void AddOpeningLines(Journal& journal);

}  // namespace talver
