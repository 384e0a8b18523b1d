// Date serials of the spreadsheet's 1900 date system turned into calendar
// fields, and the Japanese eras the era letters of number formats name.
// Everything here is computed; the era table is a constant.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace cf::format {

// The calendar fields of one instant; `fraction` counts the sub-second
// units of the rounding asked for (0 when rounded to the second).
struct CalendarFields {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
  int32_t fraction = 0;
};

// The valid serials: 0100-01-01 to 9999-12-31 00:00, days since 1899-12-30.
constexpr double kFirstSerial = -657434.0;
constexpr double kLastSerial = 2958465.0;

// An OLE Automation date (days since 1899-12-30; for negative serials the
// integer part is the day and the fraction's magnitude the time of day)
// into calendar fields, rounded half away from zero to the second, or to
// 10^-fractionDigits second (0 to 3 digits). 1 on success, 0 for a serial
// outside the valid range (the fields are then left as they were).
int SerialToCalendar(double serial, CalendarFields& out, int fractionDigits = 0);

// The serial of a calendar date and time: 1 on success, 0 for a year of
// 10000 or more, a month outside 1..12, a day outside the month, an hour
// above 23 or a minute or second above 59. The time is subtracted for days
// before 1899-12-30, as the serials count them.
int CalendarToSerial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                     double& serial);

// The days from 1899-12-30 to a date of the proleptic Gregorian calendar.
constexpr int64_t DaysFromSerialEpoch(int64_t year, int64_t month, int64_t day) {
  // Days from 0000-03-01, counted in 400-year eras.
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  constexpr int64_t kEpochFromMarch0 = 693899;  // 1899-12-30
  return era * 146097 + dayOfEra - kEpochFromMarch0;
}

// One era: its first day as a serial, its letter, its first kanji and its
// full name.
struct EraRow {
  double startSerial;
  int32_t startYear;
  std::u16string_view letter;
  std::u16string_view kanji;
  std::u16string_view name;
};

// The eras, newest first; a date before the last row's start counts in it.
inline constexpr std::array<EraRow, 5> EraTable = {{
    {static_cast<double>(DaysFromSerialEpoch(2019, 5, 1)), 2019, u"R", u"令", u"令和"},
    {static_cast<double>(DaysFromSerialEpoch(1989, 1, 8)), 1989, u"H", u"平", u"平成"},
    {static_cast<double>(DaysFromSerialEpoch(1926, 12, 25)), 1926, u"S", u"昭", u"昭和"},
    {static_cast<double>(DaysFromSerialEpoch(1912, 7, 30)), 1912, u"T", u"大", u"大正"},
    {static_cast<double>(DaysFromSerialEpoch(1868, 1, 1)), 1868, u"M", u"明", u"明治"},
}};

// The calendar fields of one cell value as a date format shows them.
class DisplayDateTime {
 public:
  // Stores the serial and fills the fields: a serial below 60 first gains
  // a day (serial 1 is 1900-01-01, 59 is 1900-02-28, and so is 60, as the
  // 1900 date system counts), then it is rounded to the second or to
  // 10^-fractionDigits second. False outside the valid range: every field
  // is then 0.
  bool SetSerial(double serial, int fractionDigits = 0);

  // The era's letter (length 1), its first kanji (2) or its name (3 or more).
  std::u16string_view EraName(int length) const;
  // The year within the era (1 in the era's first year).
  int32_t EraYear() const;
  // 0 Saturday, 1 Sunday ... 6 Friday, from the day number of the serial as
  // given (so serial 1 is a Sunday, as the 1900 date system counts).
  int32_t Weekday() const { return m_weekday; }

  const CalendarFields& Fields() const { return m_fields; }
  double Serial() const { return m_serial; }

 private:
  const EraRow& Era() const;

  CalendarFields m_fields;
  double m_serial = 0.0;
  double m_dayNumber = 0.0;  // the day of the shifted, rounded serial
  int32_t m_weekday = 0;
};

}  // namespace cf::format
