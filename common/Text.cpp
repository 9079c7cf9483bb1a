/*
 * Locale-independent text helpers: number reading and writing, line and column splitting, and
 * ASCII case handling. StrToFloatTolerant accepts '.' or any one other separator and returns -1
 * for text it cannot read. FloatToStrSep writes numbers with a chosen separator and an upper-case
 * 'E'. IsPlainNumber accepts the dot form with an upper-case 'E'. Both IsPlainNumber and
 * StrToFloatTolerant finish through ConvertWholeText, so the text must convert in full.
 */
#include "common/Text.h"

#include <cctype>
#include <charconv>

namespace talver {

// An empty search returns the source unchanged. Scanning resumes after each replacement, so
// replaced text is never rescanned: "aaaa" with "aa" to "a" gives "aa".
std::string StrReplaceAll(std::string_view source, std::string_view search,
                          std::string_view replacement) {
  if (search.empty()) {
    return std::string(source);
  }
  std::string result;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = source.find(search, from);
    if (at == std::string_view::npos) {
      break;
    }
    result.append(source.substr(from, at - from));
    result.append(replacement);
    from = at + search.size();
  }
  result.append(source.substr(from));
  return result;
}

namespace {

// '.' and ',' are not number characters, so any separator counts as an "other" character.
bool IsNumberCharacter(char c) {
  return c == '+' || c == '-' || c == 'E' || (c >= '0' && c <= '9');
}

// Locale-independent conversion of the whole text; from_chars refuses a leading '+'.
bool ConvertWholeText(std::string_view text, double& value) {
  // One leading '+' is dropped, and "++1" and "+-1" are refused. A leading '-' is left for
  // from_chars.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      return false;
    }
  }
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

double StrToFloatTolerant(std::string_view text) {
  const std::string_view trimmed = Trim(text);
  // "e" is no number character, and no separator either: "1e2" is not 1.2.
  if (trimmed.empty() || trimmed.find('e') != std::string_view::npos) {
    return -1;
  }
  int others = 0;
  char separator = 0;
  for (const char c : trimmed) {
    if (!IsNumberCharacter(c)) {
      ++others;
      separator = c;
    }
  }
  // "3,14" has one other character, becomes "3.14" and reads as 3.14. "1,234.5" has two and gives
  // -1, as does "N/A". An inner blank also counts as a separator: "1 2" reads as 1.2.
  if (others >= 2) {
    return -1;
  }
  std::string normalised(trimmed);
  if (others == 1) {
    normalised = StrReplaceAll(normalised, std::string(1, separator), ".");
  }
  double value = 0;
  return ConvertWholeText(normalised, value) ? value : -1;
}

std::string FloatToStrSep(char separator, double number) {
  // to_chars, unlike printf, ignores the process locale that the window toolkit sets.
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 14);
  std::string text(buffer, result.ptr);
  for (char& c : text) {
    if (c == 'e') {
      c = 'E';
    }
  }
  if (text.find(separator) == std::string::npos) {
    text = StrReplaceAll(text, ".", std::string(1, separator));
  }
  return text;
}

// Accepts an optional sign, then digits with an optional '.' fraction, needing at least one digit
// overall, then an optional 'E' with at least one exponent digit. A lower-case 'e' stops the scan,
// so the i == n test fails.
bool IsPlainNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    ++i;
  }
  std::size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
    ++i;
    ++digits;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (i < n && text[i] == 'E') {  // as StrToFloatTolerant reads it: "1e2" is no number
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    std::size_t exponentDigits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++i;
      ++exponentDigits;
    }
    if (exponentDigits == 0) {
      return false;
    }
  }
  // A number out of a double's range ("1E999") would be stored as something else.
  double value = 0;
  return i == n && ConvertWholeText(text, value);
}

// Trims the text and allows one leading '+'; the rest must convert to an int in full. "12.0" and
// values beyond int's range give false.
bool ParseWholeNumber(std::string_view text, int& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Columns are 1-based and inclusive, as in fixed-width formats: Columns("ab cd", 4, 5) gives "cd".
// A last column past the end is clipped, and a first column past the end gives empty.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
  if (first == 0 || last < first || first > line.size()) {
    return {};
  }
  return Trim(line.substr(first - 1, last - first + 1));
}

// CR, LF and CRLF each end a line, and empty lines are kept: "a\n\nb" gives "a", "" and "b". A
// final terminator adds no empty line. The views point into text, which must outlive them.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) {
    lines.push_back(text.substr(start));
  }
  return lines;
}

namespace {
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string ToUpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return result;
}

// Compares letters case-blind in ASCII only; every other byte, such as UTF-8 Cyrillic, must match
// exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace talver
