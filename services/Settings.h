// The settings file talver.INI: opened, used and closed at every use, so a position written
// by one step is what the next step (or the next run) reads. Every write replaces the whole
// file at once, so a crash never leaves part of it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talver {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file does not read back whole (an embedded NUL byte): no key of it is trusted, and it
// is never rewritten from what could be read.
class SettingsReadError : public SettingsError {
 public:
  using SettingsError::SettingsError;
};

// "Файл настроек … недоступен для записи".
class SettingsWriteError : public SettingsError {
 public:
  using SettingsError::SettingsError;
};

class Settings {
 public:
  explicit Settings(std::filesystem::path file) : file_(std::move(file)) {}

  // Sections and keys match without regard to case; anything missing reads as "". Raises
  // SettingsReadError for a file that does not read back whole.
  std::string Read(std::string_view section, std::string_view key) const;
  // Read, with `fallback` for a missing or blank value.
  std::string ReadOr(std::string_view section, std::string_view key,
                     std::string_view fallback) const;
  // Writes at once; raises SettingsWriteError when the file refuses the write, and
  // SettingsReadError when it does not read back whole.
  void Write(std::string_view section, std::string_view key, std::string_view value) const;
  // Several keys of one section in one rewrite.
  void Write(std::string_view section,
             const std::vector<std::pair<std::string_view, std::string_view>>& values) const;

  // Every key of the file in one reading, in file order. Raises SettingsReadError.
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
  };
  std::vector<Entry> Entries() const;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
};

// The value of a key in the text of a settings file, as Read finds it; `file` names it in an
// error. Raises SettingsReadError for a text with a NUL byte.
std::string SettingsValue(std::string_view content, std::string_view section, std::string_view key,
                          const std::filesystem::path& file = "talver.INI");

// The file beside the data: <ProgramFolder>talver.INI.
std::filesystem::path SettingsFileIn(const std::filesystem::path& programFolder);

}  // namespace talver
