// Date serials of the 1900 date system: calendar fields with the day's
// rounding, the shift of the serials below 60, the valid range, the way
// back from a calendar date, weekdays and the eras to 令和.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/win/text.h"
#include "render/format/date_serial.h"

namespace cf::format {
namespace {

// Checks date serials against calendar dates in both directions, then the display fields, weekdays
// and era names built on them. Two readings of a serial meet here: SerialToCalendar counts plainly
// from 1899-12-30 as day 0, while DisplayDateTime shows serials below 60 one day later. The
// expected dates of the tests differ for that reason, and a case can't be moved from one to the
// other unchanged. Text turns the fields into one string for comparison; it prints the fraction
// without leading zeros.
std::string Text(const CalendarFields& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%d", f.year, f.month, f.day, f.hour, f.minute,
                f.second, f.fraction);
  return text;
}

TEST(DateSerial, SerialsToCalendarFields) {
  struct Case {
    double serial;
    int digits;
    const char* expected;
  };
  // Below zero the whole part counts days back while the fraction still counts forward from
  // midnight: -1.25 is day -1, 1899-12-29, at 06:00. `digits` sets the places the seconds are
  // rounded to: 0.0000123 of a day is 1.06272 s, with three digits 1.063, and Text prints its
  // fraction 63 as "01.63".
  const Case cases[] = {
      {61, 0, "1900-03-01 00:00:00.0"},
      {45000.25, 0, "2023-03-15 06:00:00.0"},
      {43586, 0, "2019-05-01 00:00:00.0"},
      {2958465.0, 0, "9999-12-31 00:00:00.0"},
      {-657434.0, 0, "0100-01-01 00:00:00.0"},
      {-1.25, 0, "1899-12-29 06:00:00.0"},
      {0.99999999, 0, "1899-12-31 00:00:00.0"},  // rounds into the next day
      {0.4999999, 0, "1899-12-30 12:00:00.0"},
      {0.500005787, 2, "1899-12-30 12:00:00.50"},
      {0.0000123, 3, "1899-12-30 00:00:01.63"},
      {2958464.999999, 0, "9999-12-31 00:00:00.0"},
      {60, 0, "1900-02-28 00:00:00.0"},  // unshifted: the proleptic calendar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    CalendarFields f;
    ASSERT_EQ(SerialToCalendar(c.serial, f, c.digits), 1);
    EXPECT_EQ(Text(f), c.expected);
  }
  CalendarFields untouched;
  // A marker value: a refused serial must leave the caller's fields as they were.
  untouched.year = 77;
  // The range ends at the last serial itself, not at the end of its day, so noon on 9999-12-31 is
  // already refused.
  for (double bad : {2958465.5, -657434.5, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_EQ(SerialToCalendar(bad, untouched), 0) << bad;
    EXPECT_EQ(untouched.year, 77);
  }
}

TEST(DateSerial, DisplayFieldsCountThe1900System) {
  struct Case {
    double serial;
    const char* expected;
    int weekday;  // 0 Saturday
  };
  // Serials 59 and 60 both show February 28, as the shift stops at 60 and 1900 had no February 29.
  // The weekday follows the serial rather than the date shown: 59 % 7 = 3, 60 % 7 = 4.
  const Case cases[] = {
      {0, "1899-12-31 00:00:00.0", 0},
      {1, "1900-01-01 00:00:00.0", 1},
      {59, "1900-02-28 00:00:00.0", 3},
      {59.5, "1900-02-28 12:00:00.0", 3},
      {60, "1900-02-28 00:00:00.0", 4},
      {61, "1900-03-01 00:00:00.0", 5},
      {45000, "2023-03-15 00:00:00.0", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    DisplayDateTime date;
    ASSERT_TRUE(date.SetSerial(c.serial));
    EXPECT_EQ(Text(date.Fields()), c.expected);
    EXPECT_EQ(date.Weekday(), c.weekday);
    // The shift touches the fields only; the serial comes back as it was set, below 60 too.
    EXPECT_EQ(date.Serial(), c.serial);
  }
  DisplayDateTime out;
  EXPECT_FALSE(out.SetSerial(2958465.5));
  EXPECT_EQ(Text(out.Fields()), "0000-00-00 00:00:00.0");  // every field cleared
}

TEST(DateSerial, CalendarDatesToSerials) {
  double serial = 0;
  ASSERT_EQ(CalendarToSerial(2023, 3, 15, 6, 0, 0, serial), 1);
  EXPECT_DOUBLE_EQ(serial, 45000.25);
  // The reverse of the negative case above: the time is taken off the day number, -1 - 0.25, not
  // added to it.
  ASSERT_EQ(CalendarToSerial(1899, 12, 29, 6, 0, 0, serial), 1);
  EXPECT_DOUBLE_EQ(serial, -1.25);
  ASSERT_EQ(CalendarToSerial(9999, 12, 31, 0, 0, 0, serial), 1);
  EXPECT_DOUBLE_EQ(serial, kLastSerial);
  ASSERT_EQ(CalendarToSerial(100, 1, 1, 0, 0, 0, serial), 1);
  EXPECT_DOUBLE_EQ(serial, kFirstSerial);
  ASSERT_EQ(CalendarToSerial(2024, 2, 29, 0, 0, 0, serial), 1);
  // Set after the last good call, so that the check behind the refused dates shows none of them
  // wrote a result.
  serial = 7;
  EXPECT_EQ(CalendarToSerial(2023, 2, 29, 0, 0, 0, serial), 0);
  // 1900 is no leap year here, although spreadsheets give serial 60 to that day.
  EXPECT_EQ(CalendarToSerial(1900, 2, 29, 0, 0, 0, serial), 0);
  EXPECT_EQ(CalendarToSerial(2023, 13, 1, 0, 0, 0, serial), 0);
  EXPECT_EQ(CalendarToSerial(2023, 4, 31, 0, 0, 0, serial), 0);
  EXPECT_EQ(CalendarToSerial(2023, 1, 1, 24, 0, 0, serial), 0);
  EXPECT_EQ(CalendarToSerial(2023, 1, 1, 0, 60, 0, serial), 0);
  EXPECT_EQ(CalendarToSerial(10000, 1, 1, 0, 0, 0, serial), 0);
  EXPECT_EQ(serial, 7);
  // Every day of a few centuries goes there and back.
  for (double day = -40000; day < 80000; day += 1) {
    // The span runs from about 1790 to 2119 and so crosses 1800, 1900 and 2100, which have no leap
    // day, and 2000, which has one.
    CalendarFields f;
    ASSERT_EQ(SerialToCalendar(day, f), 1);
    ASSERT_EQ(CalendarToSerial(f.year, f.month, f.day, 0, 0, 0, serial), 1);
    // Exact comparison is right here, as a double holds whole days of this size without rounding.
    ASSERT_EQ(serial, day);
  }
}

TEST(DateSerial, Eras) {
  struct Case {
    int year, month, day;
    const char16_t* name;
    int eraYear;
  };
  // Dates stand in pairs on both sides of an era's first day. The year of an era counts from 1 in
  // its starting year, so 2019 is 31 in the one from 1989 and 1 in the next. Dates before the
  // oldest era keep its name and count on down: 1867 - 1868 + 1 = 0.
  const Case cases[] = {
      {2024, 5, 1, u"令和", 6},  {2019, 5, 1, u"令和", 1},   {2019, 4, 30, u"平成", 31}, {1989, 1, 8, u"平成", 1},
      {1989, 1, 7, u"昭和", 64}, {1926, 12, 25, u"昭和", 1}, {1926, 12, 24, u"大正", 15}, {1912, 7, 30, u"大正", 1},
      {1912, 7, 29, u"明治", 45}, {1868, 1, 1, u"明治", 1},
      // Serials below 60 gain a day: this one shows 1867-12-31, before every era.
      {1867, 12, 30, u"明治", 0},
  };
  for (const Case& c : cases) {
    double serial = 0;
    ASSERT_EQ(CalendarToSerial(c.year, c.month, c.day, 0, 0, 0, serial), 1);
    DisplayDateTime date;
    ASSERT_TRUE(date.SetSerial(serial));
    SCOPED_TRACE(serial);
    EXPECT_EQ(date.EraName(3), c.name);
    EXPECT_EQ(date.EraName(9), c.name);
    // Length 2 gives the first character of the name, 3 and above the whole name, and 1 the Latin
    // letter checked below.
    EXPECT_EQ(date.EraName(2), std::u16string_view(c.name).substr(0, 1));
    EXPECT_EQ(date.EraYear(), c.eraYear);
  }
  DisplayDateTime reiwa;
  ASSERT_TRUE(reiwa.SetSerial(43586));
  EXPECT_EQ(reiwa.EraName(1), u"R");
  // The table runs from the newest era back, so an era put in front would move these indexes.
  EXPECT_EQ(EraTable[0].startSerial, 43586.0);
  EXPECT_EQ(EraTable[1].startSerial, 32516.0);  // 1989-01-08
}

}  // namespace
}  // namespace cf::format
