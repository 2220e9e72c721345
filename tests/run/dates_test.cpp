// DOS dates and times, unpacked and shown in the control's language.
#include <gtest/gtest.h>

#include "run/dates.h"
#include "tests/run/core_fixture.h"

namespace keepsake {
namespace {

// Checks how packed DOS words are split into day, month, year and hour, minute, second, and how
// such parts are written as text. Unpacking needs no host, so it is a plain test; formatting takes
// a control handle and follows the Language field of its record, so it runs on the CoreTest
// fixture.
TEST(UnpackDos, TakesTheBitFieldsApart) {
  // The day is in the low 5 bits, the month in the next 4 and the years since 1980 in the top 7:
  // 0xFF9F gives 31, 12 and 127, hence 2107.
  struct {
    uint16_t date;
    unsigned day, month, year;
  } dates[] = {
      {0, 0, 0, 1980},
      {0xFF9F, 31, 12, 2107},                        // 31 December 2107, all year bits set
      {(44 << 9) | (2 << 5) | 29, 29, 2, 2024},      // 29 February 2024
  };
  for (const auto& d : dates) {
    const DateParts parts = UnpackDosDate(d.date);
    EXPECT_EQ(parts.Day, d.day) << d.date;
    EXPECT_EQ(parts.Month, d.month) << d.date;
    EXPECT_EQ(parts.Year, d.year) << d.date;
  }
  // Seconds are stored halved, so 29 reads back as 58. Nothing is clamped: 0xFFFF gives 31:63:62.
  struct {
    uint16_t time;
    unsigned hour, minute, second;
  } times[] = {
      {0, 0, 0, 0},
      {29, 0, 0, 58},
      {(23 << 11) | (59 << 5) | 29, 23, 59, 58},
      {0xFFFF, 31, 63, 62},
  };
  for (const auto& t : times) {
    const TimeParts parts = UnpackDosTime(t.time);
    EXPECT_EQ(parts.Hour, t.hour) << t.time;
    EXPECT_EQ(parts.Minute, t.minute) << t.time;
    EXPECT_EQ(parts.Second, t.second) << t.time;
  }
}

using FormatTest = CoreTest;

TEST_F(FormatTest, DateFollowsLanguageTimeDoesNot) {
  struct {
    int16_t language;
    DateParts date;
    const char* text;
  } cases[] = {
      {0, {0, 0, 1980}, "00/00/1980"},
      {1, {0, 0, 1980}, "00.00.1980"},
      {0, {31, 12, 2107}, "12/31/2107"},
      {1, {31, 12, 2107}, "31.12.2107"},
      {2, {5, 7, 1994}, "07/05/1994"},
      {-1, {5, 7, 1994}, "07/05/1994"},
      {1, {255, 255, 65535}, "255.255.65535"},  // a damaged header fits the buffer
  };
  for (const auto& c : cases) {
    // Language 1 gives day.month.year with dots; the other values tried, 2 and -1 included, give
    // the month/day/year form of 0.
    Record()->Language = c.language;
    char text[kDateTextSize];
    FormatDate(Handle(), c.date, text);
    EXPECT_STREQ(text, c.text);
  }
  for (int16_t language : {0, 1}) {
    Record()->Language = language;
    char text[kTimeTextSize];
    FormatTime(Handle(), UnpackDosTime(0), text);
    EXPECT_STREQ(text, "00:00:00");
    FormatTime(Handle(), {9, 5, 58}, text);
    EXPECT_STREQ(text, "09:05:58");
  }
  char text[kTimeTextSize];
  // Three-digit parts are printed whole, so the buffer must hold 11 characters and the terminator.
  // The fourth value, 99, does not appear in the text.
  FormatTime(Handle(), ToTimeParts({255, 255, 255, 99}), text);
  EXPECT_STREQ(text, "255:255:255");
}

}  // namespace
}  // namespace keepsake
