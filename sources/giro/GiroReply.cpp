/*
 * Turns the text of a FastChar reply into a GiroReply in one pass over its lines. A line starting
 * with "#" is header: a STATUS error either records the no-data answer or raises GiroFormatError,
 * and a STATUS warning is kept. A header whose first word is "Time" fixes which value position
 * holds each characteristic. Every later non-header line is a row, read against the latest column
 * line, and a row that does not fit goes to leftOut instead of failing the reply.
 */
#include "sources/giro/GiroReply.h"

#include <sstream>

#include "common/Text.h"

namespace talver {

namespace {

// Splits on any run of whitespace, so the reply's column spacing does not matter.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  std::string word;
  while (in >> word) {
    words.push_back(word);
  }
  return words;
}

// "2026-10-06T12:30:00.000Z"; nullopt for any other text.
std::optional<DateTime> ParseTime(std::string_view text) {
  // The fixed positions admit only the dash, T and colon layout; text shorter than 20 characters
  // cannot hold the seconds and the closing Z.
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || text.back() != 'Z') {
    return std::nullopt;
  }
  int year = 0;
  int month = 0;
  int day = 0;
  DateTime time;
  if (!ParseWholeNumber(text.substr(0, 4), year) || !ParseWholeNumber(text.substr(5, 2), month) ||
      !ParseWholeNumber(text.substr(8, 2), day) ||
      !ParseWholeNumber(text.substr(11, 2), time.hour) ||
      !ParseWholeNumber(text.substr(14, 2), time.minute) ||
      !ParseWholeNumber(text.substr(17, 2), time.second)) {
    return std::nullopt;
  }
  const std::string_view rest = text.substr(19, text.size() - 20);  // ".000" or nothing
  if (!rest.empty()) {
    if (rest.front() != '.' || rest.size() > 4 || !ParseWholeNumber(rest.substr(1), time.millisecond)) {
      return std::nullopt;
    }
    // Scales the fraction to milliseconds by its digit count: ".5" parses as 5 and is multiplied
    // twice to give 500, ".05" gives 50, and ".000" stays 0.
    for (std::size_t digits = rest.size() - 1; digits < 3; ++digits) {
      time.millisecond *= 10;
    }
  }
  const auto date = CalendarDate::Make(year, month, day);
  if (!date || time.hour > 23 || time.minute > 59 || time.second > 60 || time.millisecond < 0) {
    return std::nullopt;
  }
  time.date = *date;
  return time;
}

std::string_view StatusOf(std::string_view line) {
  // 7 is the length of "STATUS:". A line without it yields an empty status, which starts with
  // neither ERROR nor WARNING.
  const std::size_t at = line.find("STATUS:");
  return at == std::string_view::npos ? std::string_view() : Trim(line.substr(at + 7));
}

}  // namespace

GiroReply ParseGiroReply(std::string_view text) {
  const std::string_view start = Trim(text);
  if (start.empty()) {
    throw GiroFormatError("пустой ответ");
  }
  if (start.front() == '<') {
    throw GiroFormatError("вместо таблицы пришла страница HTML");
  }
  GiroReply reply;
  // The position of each asked-for characteristic among the row's value columns.
  std::array<std::optional<std::size_t>, kGiroNames.size()> columns;
  std::size_t valueColumns = 0;
  bool table = false;
  for (const std::string_view raw : SplitLines(text)) {
    const std::string_view line = Trim(raw);
    if (line.empty()) {
      continue;
    }
    if (line.front() == '#') {
      const std::string_view status = StatusOf(line);
      if (status.rfind("ERROR", 0) == 0) {
        const std::string said(Trim(line.substr(1)));
        if (status.find("No measurement data") != std::string_view::npos) {
          reply.noData = said;
          continue;
        }
        throw GiroFormatError("служба ответила: " + said);
      }
      if (status.rfind("WARNING", 0) == 0) {
        reply.warnings.emplace_back(Trim(line.substr(1)));
        continue;
      }
      const auto words = Words(line.substr(1));
      if (!words.empty() && words[0] == "Time") {
        table = true;
        // A second column line replaces the mapping of the first, so the rows below it follow the
        // new order.
        valueColumns = 0;
        columns = {};
        for (std::size_t i = 1; i < words.size(); ++i) {
          // CS and each QD take no value position: "Time CS foF2 QD foE QD" gives foF2 position 0
          // and foE position 1.
          if (words[i] == "CS" || words[i] == "QD") {
            continue;
          }
          for (std::size_t c = 0; c < kGiroNames.size(); ++c) {
            if (words[i] == kGiroNames[c]) {
              columns[c] = valueColumns;
            }
          }
          ++valueColumns;
        }
      }
      continue;
    }
    if (!table) {
      continue;  // a row before the column line cannot be read
    }
    const auto words = Words(line);
    const auto time = words.empty() ? std::nullopt : ParseTime(words[0]);
    int confidence = 0;
    // A row is the time, the CS score, then one value word and one QD word per value position.
    // With two value positions a row must have 6 words, and foE at position 1 is words[4].
    if (!time || words.size() != 2 + 2 * valueColumns || !ParseWholeNumber(words[1], confidence)) {
      reply.leftOut.emplace_back(line);
      continue;
    }
    GiroSounding sounding{*time, confidence, {}};
    for (std::size_t c = 0; c < kGiroNames.size(); ++c) {
      if (columns[c]) {
        const std::string& value = words[2 + 2 * *columns[c]];
        if (value != "---") {
          sounding.values[c] = value;
        }
      }
    }
    reply.soundings.push_back(std::move(sounding));
  }
  // A reply with only a no-data status and no column line is returned as an empty reply.
  if (!table && reply.noData.empty()) {
    throw GiroFormatError("в ответе нет строки столбцов \"# Time CS …\"");
  }
  return reply;
}

}  // namespace talver
