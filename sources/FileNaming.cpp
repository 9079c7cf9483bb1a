/*
 * Turns a [NAMES] template into a list of parts, each a literal or a date or hour field, and
 * builds a matching regex in the same pass. Name formats the parts for a day and hour. Read
 * matches a name against the regex and takes the capture groups back in part order, checking that
 * repeated fields agree and that the day fits the year. ReadNameTemplate adds the station's key
 * and text to any error, and StationNaming keeps either the template or that message.
 */
#include "sources/FileNaming.h"

#include <cstdio>

#include "common/Text.h"

namespace talver {

namespace {

std::string Digits(int number, int width) {
  char buffer[16];
  // Zero-padded to the width, but never cut: year 12345 at width 4 stays "12345".
  std::snprintf(buffer, sizeof buffer, "%0*d", width, number);
  return buffer;
}

// Escapes regex metacharacters so literal text matches only itself: "a.b" becomes "a\.b".
std::string EscapeForPattern(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

}  // namespace

FileNameTemplate::FileNameTemplate(std::string_view text, bool hourly) : text_(text) {
  static const struct {
    std::string_view name;
    Field field;
  } kPlaceholders[] = {{"{yyyy}", Field::Year4}, {"{yy}", Field::Year2}, {"{ddd}", Field::Day3},
                       {"{d}", Field::Day},      {"{L}", Field::Letter}, {"{HH}", Field::Hour2}};
  std::string pattern;
  bool year = false;
  bool day = false;
  bool hour = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('{', at);
    // When `at` is not on a brace, the text up to the next '{' (or to the end when there is none)
    // is literal: "ab{yy}" first yields "ab".
    if (open != at) {
      const std::string_view literal = text.substr(at, open - at);
      // A '}' outside a placeholder has no opening brace.
      if (literal.find('}') != std::string_view::npos) {
        throw NamingError("лишняя \"}\" в шаблоне");
      }
      parts_.push_back({Field::Literal, std::string(literal)});
      pattern += EscapeForPattern(literal);
      at = open == std::string_view::npos ? text.size() : open;
      continue;
    }
    const std::size_t close = text.find('}', open);
    // An unclosed '{' takes the rest of the text, which matches no name and is reported as
    // unknown.
    const std::string_view placeholder = text.substr(
        open, close == std::string_view::npos ? std::string_view::npos : close - open + 1);
    bool known = false;
    for (const auto& [name, field] : kPlaceholders) {
      if (placeholder == name) {
        known = true;
        parts_.push_back({field, ""});
        // These flags let the checks after the loop demand a year and a day, and an hour exactly
        // when the files are hourly.
        year = year || field == Field::Year2 || field == Field::Year4;
        day = day || field == Field::Day3 || field == Field::Day;
        hour = hour || field == Field::Letter || field == Field::Hour2;
        switch (field) {
          case Field::Year2:
          case Field::Hour2:
            // Each field adds one capture group in parts_ order, and Read depends on that order to
            // pair groups with parts.
            pattern += "([0-9]{2})";
            break;
          case Field::Year4:
            pattern += "([0-9]{4})";
            break;
          case Field::Day3:
            pattern += "([0-9]{3})";
            break;
          case Field::Day:
            // No leading zero: "7" and "123" match, but "07" does not.
            pattern += "([1-9][0-9]{0,2})";
            break;
          case Field::Letter:
            pattern += "([A-X])";
            break;
          case Field::Literal:
            break;
        }
      }
    }
    if (!known) {
      throw NamingError("неизвестная подстановка " + std::string(placeholder));
    }
    at = open + placeholder.size();
  }
  if (!year || !day) {
    throw NamingError("в шаблоне нет года или дня года");
  }
  if (hourly && !hour) {
    throw NamingError("в шаблоне нет часа ({L} или {HH})");
  }
  if (!hourly && hour) {
    throw NamingError("у суточных файлов нет часа");
  }
  pattern_ = std::regex(pattern);
}

// For 1 February 2024, {yy}{ddd} gives "24032" and {d} gives "32".
std::string FileNameTemplate::Name(const CalendarDate& day, int hour) const {
  std::string name;
  for (const Part& part : parts_) {
    switch (part.field) {
      case Field::Literal:
        name += part.literal;
        break;
      case Field::Year2:
        name += Digits(day.year % 100, 2);
        break;
      case Field::Year4:
        name += Digits(day.year, 4);
        break;
      case Field::Day3:
        name += Digits(day.DayOfYear(), 3);
        break;
      case Field::Day:
        name += std::to_string(day.DayOfYear());
        break;
      case Field::Letter:
        name += HourToLetter(hour);
        break;
      case Field::Hour2:
        name += Digits(hour, 2);
        break;
    }
  }
  return name;
}

std::optional<NamedPosition> FileNameTemplate::Read(std::string_view name) const {
  std::match_results<std::string_view::const_iterator> match;
  // regex_match requires the whole name to match, not just part of it.
  if (!std::regex_match(name.begin(), name.end(), match, pattern_)) {
    return std::nullopt;
  }
  NamedPosition position;
  std::optional<int> year;
  std::optional<int> day;
  std::optional<int> hour;
  // The same field twice must say the same.
  const auto agree = [](std::optional<int>& kept, int value) {
    if (kept && *kept != value) {
      return false;
    }
    kept = value;
    return true;
  };
  std::size_t group = 1;
  for (const Part& part : parts_) {
    if (part.field == Field::Literal) {
      continue;
    }
    // Group numbers start at 1 and advance only on field parts, mirroring the pattern's groups.
    const std::string text = match[static_cast<int>(group++)].str();
    int value = 0;
    if (part.field != Field::Letter && !ParseWholeNumber(text, value)) {
      return std::nullopt;
    }
    bool consistent = true;
    switch (part.field) {
      case Field::Year2:
        // A two-digit year is read as 20xx: "24" becomes 2024.
        consistent = agree(year, 2000 + value);
        break;
      case Field::Year4:
        consistent = agree(year, value);
        break;
      case Field::Day3:
      case Field::Day:
        consistent = agree(day, value);
        break;
      case Field::Letter:
        consistent = agree(hour, LetterToHour(text));
        break;
      case Field::Hour2:
        // The pattern allows "99", so hours above 23 are refused here.
        consistent = value <= 23 && agree(hour, value);
        break;
      case Field::Literal:
        break;
    }
    if (!consistent) {
      return std::nullopt;
    }
  }
  position.year = year.value_or(0);
  position.dayOfYear = day.value_or(0);
  position.hour = hour.value_or(0);
  // {d} admits up to 999, and day 366 is valid only in a leap year; both are caught here.
  if (position.dayOfYear < 1 || position.dayOfYear > DaysInYear(position.year)) {
    return std::nullopt;
  }
  return position;
}

std::optional<FileNameTemplate> ReadNameTemplate(const Config& config, const Station& station) {
  const std::string text = config.NameTemplate(station.web.urlKey);
  if (text.empty()) {
    return std::nullopt;
  }
  try {
    // Only Parus stations have hourly files, so only their templates must carry an hour.
    return FileNameTemplate(text, station.kind == SourceKind::Parus);
  } catch (const NamingError& error) {
    throw NamingError("Шаблон имён файлов [NAMES] " + station.web.urlKey + "=" + text +
                      " не принят: " + error.what() + ". Станция пропущена.");
  }
}

StationNaming::StationNaming(const Config& config, const Station& station) {
  try {
    template_ = ReadNameTemplate(config, station);
  } catch (const NamingError& error) {
    // A failing template leaves template_ empty and why_ set, so the constructor does not throw
    // and Usable() is false.
    why_ = error.what();
  }
}

}  // namespace talver
