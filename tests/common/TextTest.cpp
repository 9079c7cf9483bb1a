/*
 * Table-driven checks of the text helpers: substring replacement, tolerant and strict number
 * parsing, number formatting with a chosen decimal separator, line splitting and fixed-column
 * extraction. Each failing case streams its input after the assertion, so the failing row is named
 * in the output.
 */
#include "common/Text.h"

#include <gtest/gtest.h>

namespace talver {
namespace {

TEST(StrReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    const char* source;
    const char* search;
    const char* replacement;
    const char* expected;
  };
  // "aaa" with "a" replaced by "aa" gives six letters, because each inserted text is stepped over
  // and never searched again. An empty search string leaves the source as it is instead of
  // matching everywhere.
  const Case cases[] = {
      {"aaa", "a", "aa", "aaaaaa"}, {"a>b>>c", ">", ">>", "a>>b>>>>c"}, {"a>>b", ">>", ">", "a>b"},
      {"abc", "", "x", "abc"},      {"abc", "z", "x", "abc"},           {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrReplaceAll(c.source, c.search, c.replacement), c.expected) << c.source;
  }
}

TEST(StrToFloatTolerant, AcceptsEitherSeparatorAndRejectsTheRest) {
  struct Case {
    const char* text;
    double expected;
  };
  // A comma or a dot is accepted as separator and surrounding blanks are ignored, but only an
  // upper-case E exponent passes. Every rejected text yields -1, including lower-case e, mixed
  // separators and a lone sign.
  const Case cases[] = {
      {"4,35", 4.35}, {"4.35", 4.35},     {" 7 ", 7},  {"+4.5", 4.5}, {"-2.5", -2.5},
      {"1E3", 1000},  {"1e3", -1},        {"9e9", -1}, {"1.0e1", -1}, {"", -1},
      {"   ", -1},    {"1,2.3", -1},      {"abc", -1}, {"N/A", -1},   {"E", -1},
      {"-", -1},      {"9999.000", 9999},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(StrToFloatTolerant(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(FloatToStrSep, GeneralFormatWithChosenSeparator) {
  EXPECT_EQ(FloatToStrSep('.', 280), "280");
  EXPECT_EQ(FloatToStrSep('.', 4.35), "4.35");
  // 0.1 + 0.2 is not exactly 0.3 as a double, so the expected "0.3" shows that the general format
  // rounds away the last binary digits.
  EXPECT_EQ(FloatToStrSep('.', 0.1 + 0.2), "0.3");
  EXPECT_EQ(FloatToStrSep('.', -12.5), "-12.5");
  EXPECT_EQ(FloatToStrSep(',', 4.35), "4,35");
}

TEST(IsPlainNumber, OnlyPlainDecimalNumbers) {
  for (const char* yes : {"4.35", "05.1", "-1", "+2", "1E5", "2.5E-3", ".5", "5.", "0"}) {
    EXPECT_TRUE(IsPlainNumber(yes)) << yes;
  }
  // Lower-case e, a comma, a leading blank, a lone sign or dot, hex, inf, nan and exponents
  // outside double range such as 1E999 are all refused. Only the strict decimal form with an
  // upper-case E passes.
  for (const char* no : {"N/A", "NO", "4,35", "", " 4.35", "1E", "1e2", "2.5e-3", "+", ".", "1.2.3",
                         "0x10", "1;DROP TABLE STORM", "inf", "nan", "1E999", "5E-655555"}) {
    EXPECT_FALSE(IsPlainNumber(no)) << no;
  }
}

TEST(SplitLines, MixedLineEndsAndNoExtraLastLine) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
  // A trailing line end does not add an empty last line, whereas an empty line between two line
  // ends is kept.
  EXPECT_EQ(SplitLines("a\n"), (Lines{"a"}));
  EXPECT_EQ(SplitLines("a\r\n"), (Lines{"a"}));
  EXPECT_EQ(SplitLines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(SplitLines(""), Lines{});
}

TEST(Columns, OneBasedInclusiveAndTrimmed) {
  // Positions are 1-based and inclusive, so 2 to 4 of "abcdef" is "bcd". The result is trimmed of
  // blanks, an end past the text is clipped, and a start past the text yields "".
  EXPECT_EQ(Columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(Columns("ab  cd  ", 3, 8), "cd");
  EXPECT_EQ(Columns("abc", 2, 10), "bc");
  EXPECT_EQ(Columns("abc", 5, 10), "");
}

}  // namespace
}  // namespace talver
