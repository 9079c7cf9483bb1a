#include "services/Journal.h"

#include <fstream>

#include "common/Files.h"
#include "common/Text.h"

namespace talver {

std::string FormatJournalLine(const JournalRecord& record) {
  return "[" + record.time + "]" + StrReplaceAll(record.title, ">", ">>") + ">" + record.text +
         "\r\n";
}

std::optional<JournalRecord> ParseJournalLine(std::string_view line) {
  const std::size_t open = line.find('[');
  if (open == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t close = line.find(']', open + 1);
  if (close == std::string_view::npos) {
    return std::nullopt;
  }
  JournalRecord record;
  record.time = std::string(line.substr(open + 1, close - open - 1));
  const std::string_view rest = line.substr(close + 1);
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == '>') {
      if (i + 1 < rest.size() && rest[i + 1] == '>') {
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  record.title = StrReplaceAll(rest.substr(0, i), ">>", ">");
  if (i < rest.size()) {
    record.text = std::string(rest.substr(i + 1));
  }
  return record;
}

std::vector<JournalRecord> ParseJournalFile(std::string_view content) {
  std::vector<JournalRecord> records;
  for (const std::string_view line : SplitLines(content)) {
    if (auto record = ParseJournalLine(line)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

namespace {

std::string LinesOf(const std::vector<JournalRecord>& records) {
  std::string lines;
  for (const auto& record : records) {
    lines += FormatJournalLine(record);
  }
  return lines;
}

// While the file cannot be written, records wait in memory; past this many the oldest go, so a
// disk that stays full does not also fill the memory.
constexpr std::size_t kPendingRecordsMax = 10'000;

}  // namespace

void Journal::SetFileName(const std::filesystem::path& file) {
  file_ = file;
  pending_.clear();
  syncedSize_.reset();
  Flush();
}

bool Journal::FileStillMatches() const {
  return syncedSize_ && FileSizeBytes(file_) == *syncedSize_;
}

void Journal::AddJournalLine(std::string_view title, std::string_view text) {
  if (!active_) {
    return;
  }
  if (pending_.size() >= kPendingRecordsMax) {
    pending_.erase(pending_.begin());
  }
  pending_.push_back({clock_.NowLocal().Text(), std::string(title), std::string(text)});
  Flush();
  if (syncedSize_ && *syncedSize_ >= kJournalResetBytes && !rotating_) {
    Rotate();
    rotating_ = true;  // the first lines of the new file never rotate it again
    AddJournalLine("", "");
    AddJournalLine(" -", " Журнал продолжен; прежние записи — в " +
                             OldJournalFile(file_).filename().string() + ".");
    rotating_ = false;
  }
}

void Journal::Flush() {
  if (file_.empty()) {
    return;
  }
  if (!FileStillMatches()) {
    // Not as we left it (a log rotation truncated or moved it, or a write of ours failed): the
    // journal follows the file as it is now. Lines of other shapes, other line ends or an
    // unended last line make it rewritten as its records, so that an appended record never
    // joins a line the journal does not hold.
    std::string content;
    bool missing = false;
    try {
      content = ReadFileText(file_);
    } catch (const std::exception&) {
      missing = true;  // an empty journal; the first record creates the file
    }
    if (missing && pending_.empty()) {
      return;
    }
    const std::string records = LinesOf(ParseJournalFile(content));
    if (records != content || missing) {
      Write(records + LinesOf(pending_));
      return;
    }
    syncedSize_ = static_cast<std::int64_t>(content.size());
  }
  if (pending_.empty()) {
    return;
  }
  const std::string lines = LinesOf(pending_);
  std::ofstream out(file_, std::ios::binary | std::ios::app);
  out << lines;
  out.flush();
  if (out) {
    *syncedSize_ += static_cast<std::int64_t>(lines.size());
    pending_.clear();
  } else {
    syncedSize_.reset();  // the records stay pending; the next line tries again
  }
}

void Journal::Rotate() {
  std::error_code error;
  std::filesystem::rename(file_, OldJournalFile(file_), error);
  Write("");
}

std::filesystem::path OldJournalFile(const std::filesystem::path& file) {
  return file.parent_path() / (file.stem().string() + ".old" + file.extension().string());
}

void Journal::ClearJournal() {
  pending_.clear();
  Write("");
}

std::vector<JournalRecord> Journal::Records() const {
  std::vector<JournalRecord> records;
  try {
    records = ParseJournalFile(ReadFileText(file_));
  } catch (const std::exception&) {
    records.clear();
  }
  records.insert(records.end(), pending_.begin(), pending_.end());
  return records;
}

void Journal::Write(const std::string& content) {
  try {
    WriteFileText(file_, content);
    syncedSize_ = static_cast<std::int64_t>(content.size());
    pending_.clear();
  } catch (const std::exception&) {
    syncedSize_.reset();  // the journal never reports its own errors
  }
}

void OpenJournalAtStartup(Journal& journal, const std::filesystem::path& file) {
  journal.SetActive(true);
  if (FileSizeBytes(file) >= kJournalResetBytes) {
    // Kept whole under its old name rather than read in: the new file starts empty.
    std::error_code error;
    std::filesystem::rename(file, OldJournalFile(file), error);
  }
  journal.SetFileName(file);
}

void AddOpeningLines(Journal& journal) {
  journal.AddJournalLine("", "");
  journal.AddJournalLine(" -", "         ОТКРЫТИЕ  ПРОГРАММЫ.");
}

}  // namespace talver
