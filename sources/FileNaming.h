// How a station names its files: its own rule, or a template from the settings file ([NAMES])
// for a station that changed how it publishes. A template is text with placeholders:
// {yy} {yyyy} the year, {ddd} the day of the year in three digits, {d} without leading zeros,
// {L} the hour letter A … X, {HH} the hour in two digits.
#pragma once

#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/Date.h"
#include "db/Catalogue.h"
#include "services/Config.h"

namespace talver {

// A template that cannot name files: its text says why.
class NamingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a name stands in the station's series; hour 0 for day files.
struct NamedPosition {
  int year = 0;
  int dayOfYear = 0;
  int hour = 0;
};

class FileNameTemplate {
 public:
  // Raises NamingError for an unknown placeholder, or one missing that the files need (the
  // year and the day, and for hourly files the hour).
  FileNameTemplate(std::string_view text, bool hourly);

  std::string Name(const CalendarDate& day, int hour = 0) const;
  // The position a name of this template gives; nullopt when it does not match.
  std::optional<NamedPosition> Read(std::string_view name) const;
  const std::string& Text() const { return text_; }

 private:
  enum class Field { Literal, Year2, Year4, Day3, Day, Letter, Hour2 };
  struct Part {
    Field field;
    std::string literal;
  };

  std::string text_;
  std::vector<Part> parts_;
  std::regex pattern_;
};

// The station's template from [NAMES]; nullopt when the key is empty or missing, which keeps
// the station's own rule. Raises NamingError for a template it cannot use.
std::optional<FileNameTemplate> ReadNameTemplate(const Config& config, const Station& station);

// How a station names its files in this cycle, read once from [NAMES].
class StationNaming {
 public:
  StationNaming(const Config& config, const Station& station);
  // False when its template cannot be used: the station waits, and Why() says why.
  bool Usable() const { return why_.empty(); }
  const std::string& Why() const { return why_; }
  // nullptr for the station's own rule.
  const FileNameTemplate* Template() const { return template_ ? &*template_ : nullptr; }

 private:
  std::optional<FileNameTemplate> template_;
  std::string why_;
};

}  // namespace talver
