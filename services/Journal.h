// The event journal Log.txt: one line per record, "[time]title>text", titles with ">"
// doubled. The file always holds exactly the records; a new record is appended. A file that
// another program changed (a log rotation) is read again before the next record. A file that
// reaches its limit becomes Log.old.txt and a new one begins, so neither the file nor the
// records in memory grow with the run.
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

  // Points the journal at a file and loads the records it holds.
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

  const std::vector<JournalRecord>& Records() const { return records_; }
  const std::filesystem::path& FileName() const { return file_; }

 private:
  void Rewrite();
  bool FileStillMatches() const;

  const Clock& clock_;
  std::filesystem::path file_;
  bool rotating_ = false;
  std::vector<JournalRecord> records_;
  bool active_ = false;
  // Size the file has when it holds exactly the records; nullopt when it may not.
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
