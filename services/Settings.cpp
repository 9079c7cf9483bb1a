/*
 * Reads and writes the INI settings file through SimpleIni, loading the whole file afresh on every
 * call rather than caching it. Reads raise SettingsReadError for content with a NUL byte or for a
 * file that exists but cannot be read; a missing file reads as empty. Write loads the current
 * file, sets the given keys in one section and saves the file back whole. It raises
 * SettingsWriteError when the file has no write bits or when saving fails.
 */
#include "services/Settings.h"

// Values are ASCII; no code-page conversion is wanted (and Debian ships no ConvertUTF.h).
#define SI_NO_CONVERSION
#include <SimpleIni.h>
#include <sys/stat.h>

#include "common/Files.h"
#include "common/Text.h"

namespace talver {

namespace {

// The parser would stop at a NUL byte and everything after it would read as missing, so such
// a text is refused whole.
void Parse(CSimpleIniA& ini, std::string_view content, const std::filesystem::path& file) {
  // Content is treated as UTF-8, saved as "key=value" without spaces around '=', and a repeated
  // key holds a single value.
  ini.SetUnicode(true);
  ini.SetSpaces(false);
  ini.SetMultiKey(false);
  const std::size_t nul = content.find('\0');
  if (nul != std::string_view::npos) {
    throw SettingsReadError("Файл настроек " + file.string() +
                            " не читается целиком: байт NUL на смещении " + std::to_string(nul));
  }
  ini.LoadData(content.data(), content.size());
}

// A missing file is an empty one.
void Load(CSimpleIniA& ini, const std::filesystem::path& file) {
  std::string content;
  try {
    content = ReadFileText(file);
  } catch (const std::exception&) {
    // Only a failure on a file that exists is an error; for an absent file content stays empty and
    // parses to no sections.
    if (std::filesystem::exists(file)) {
      throw SettingsReadError("Файл настроек " + file.string() + " не читается");
    }
  }
  Parse(ini, content, file);
}

// Root ignores permission bits, so a file the operator made read-only is honoured here.
bool IsReadOnly(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be stat'ed, such as one not yet created, counts as writable, so Write may
  // create it.
  if (stat(file.c_str(), &info) != 0) {
    return false;
  }
  // Read-only means no write bit at all; any one of the owner, group or other bits allows the
  // write.
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

std::string Unwritable(const std::filesystem::path& file) {
  return "Файл настроек " + file.string() + " недоступен для записи";
}

}  // namespace

std::string SettingsValue(std::string_view content, std::string_view section, std::string_view key,
                          const std::filesystem::path& file) {
  CSimpleIniA ini;
  Parse(ini, content, file);
  const std::string sectionText(section);
  const std::string keyText(key);
  // A missing key yields the empty default, so missing and empty values read the same.
  const char* value = ini.GetValue(sectionText.c_str(), keyText.c_str(), "");
  return value ? std::string(value) : std::string();
}

std::string Settings::Read(std::string_view section, std::string_view key) const {
  std::string content;
  try {
    content = ReadFileText(file_);
  } catch (const std::exception&) {
    if (std::filesystem::exists(file_)) {
      throw SettingsReadError("Файл настроек " + file_.string() + " не читается");
    }
  }
  return SettingsValue(content, section, key, file_);
}

std::vector<Settings::Entry> Settings::Entries() const {
  CSimpleIniA ini;
  Load(ini, file_);
  std::vector<Entry> entries;
  CSimpleIniA::TNamesDepend sections;
  ini.GetAllSections(sections);
  // Sorting by LoadOrder gives sections and keys in file order, so ReadConfig's regrouping sees
  // them as written.
  sections.sort(CSimpleIniA::Entry::LoadOrder());
  for (const auto& section : sections) {
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section.pItem, keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& key : keys) {
      const char* value = ini.GetValue(section.pItem, key.pItem, "");
      entries.push_back({section.pItem, key.pItem, value ? value : ""});
    }
  }
  return entries;
}

std::string Settings::ReadOr(std::string_view section, std::string_view key,
                             std::string_view fallback) const {
  std::string value = Read(section, key);
  // A value of only whitespace also takes the fallback; a non-blank value is returned untrimmed.
  if (Trim(value).empty()) {
    return std::string(fallback);
  }
  return value;
}

void Settings::Write(std::string_view section, std::string_view key, std::string_view value) const {
  Write(section, {{key, value}});
}

void Settings::Write(
    std::string_view section,
    const std::vector<std::pair<std::string_view, std::string_view>>& values) const {
  // Checked before anything is loaded, so a read-only file is neither parsed nor rewritten.
  if (IsReadOnly(file_)) {
    throw SettingsWriteError(Unwritable(file_));
  }
  CSimpleIniA ini;
  Load(ini, file_);
  const std::string sectionText(section);
  for (const auto& [key, value] : values) {
    const std::string keyText(key);
    const std::string valueText(value);
    ini.SetValue(sectionText.c_str(), keyText.c_str(), valueText.c_str());
  }
  std::string content;
  // The false argument saves without a UTF-8 signature at the start of the file.
  if (ini.Save(content, false) < 0) {
    throw SettingsWriteError(Unwritable(file_));
  }
  try {
    WriteFileText(file_, content);
  } catch (const std::exception& error) {
    throw SettingsWriteError(Unwritable(file_) + ": " + error.what());
  }
}

// The settings file always sits directly in the program folder under this fixed name.
std::filesystem::path SettingsFileIn(const std::filesystem::path& programFolder) {
  return programFolder / "talver.INI";
}

}  // namespace talver
