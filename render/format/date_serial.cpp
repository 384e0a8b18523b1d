// Date serials to calendar fields and back, and the era of a date.
#include "render/format/date_serial.h"

#include <algorithm>
#include <cmath>

namespace cf::format {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kPowersOfTen[] = {1, 10, 100, 1000};

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1 to 12, as it indexes the table unchecked; CalendarToSerial tests it
// first.
int32_t DaysInMonth(int64_t year, int32_t month) {
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The date of a day counted from 1899-12-30 (the inverse of
// DaysFromSerialEpoch).
void DateOfDay(int64_t dayNumber, CalendarFields& out) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month.
  const int64_t z = dayNumber + 693899;  // days from 0000-03-01
  // Division rounded down, so days before year 0 work too: z = -1 gives era -1 and day 146096 of
  // it.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last day of an era, 146096, gives (146096
  // - 100 + 4 - 1) / 365 = 399, not 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Five months from March hold 153 days. Day 31 gives month 1 and day 1, which is 1 April.
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  out.day = static_cast<int32_t>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  out.month = static_cast<int32_t>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  out.year = static_cast<int32_t>(yearOfEra + era * 400 + (out.month <= 2 ? 1 : 0));
}

}  // namespace

// ---------------------------------------------------------------------------
// Serials and calendar dates

int SerialToCalendar(double serial, CalendarFields& out, int fractionDigits) {
  // A refused serial leaves the output fields untouched.
  if (!(serial >= kFirstSerial && serial <= kLastSerial)) return 0;  // NaN fails too
  const int digits = std::clamp(fractionDigits, 0, 3);
  const int64_t unitsPerSecond = kPowersOfTen[digits];
  // One rounding of the whole value, so that no field is rounded apart
  // from the others (23:59:59.6 is the next day at 00:00:00).
  const int64_t total =
      std::llround(std::fabs(serial) * static_cast<double>(kSecondsPerDay * unitsPerSecond));
  // Whole seconds by a constant divisor in the common case.
  const int64_t seconds = digits == 0 ? total : total / unitsPerSecond;
  out.fraction = digits == 0 ? 0 : static_cast<int32_t>(total % unitsPerSecond);
  const int64_t days = seconds / kSecondsPerDay;
  const int64_t rest = seconds % kSecondsPerDay;
  // Only the day takes the sign; the time still runs forward from midnight. -1.25 is 1899-12-29 at
  // 06:00, and CalendarToSerial mirrors this by subtracting the time.
  DateOfDay(serial < 0 ? -days : days, out);
  out.hour = static_cast<int32_t>(rest / 3600);
  out.minute = static_cast<int32_t>(rest / 60 % 60);
  out.second = static_cast<int32_t>(rest % 60);
  return 1;
}

int CalendarToSerial(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                     double& serial) {
  if (year >= 10000 || year <= -10000 || month < 1 || month > 12) return 0;
  if (day < 1 || day > DaysInMonth(year, month)) return 0;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return 0;
  const double days = static_cast<double>(DaysFromSerialEpoch(year, month, day));
  const double time = (hour * 3600.0 + minute * 60.0 + second) / static_cast<double>(kSecondsPerDay);
  serial = days < 0 ? days - time : days + time;
  return 1;
}

// ---------------------------------------------------------------------------
// DisplayDateTime

bool DisplayDateTime::SetSerial(double serial, int fractionDigits) {
  m_serial = serial;
  // Serials below 60 move on one day, so that 1 is 1900-01-01; from 61, 1900-03-01, the day count
  // fits unshifted.
  const bool shifted = serial < 60.0;
  m_fields = CalendarFields();
  if (!SerialToCalendar(shifted ? serial + 1.0 : serial, m_fields, fractionDigits)) {
    m_fields = CalendarFields();
    m_dayNumber = 0.0;
    m_weekday = 0;
    return false;
  }
  const int64_t day = DaysFromSerialEpoch(m_fields.year, m_fields.month, m_fields.day);
  m_dayNumber = static_cast<double>(day);
  // Takes the shift off again, so weekdays follow the serial: 0 is Saturday, and 61 gives 5,
  // Thursday. The second modulo keeps negative days within 0 to 6.
  m_weekday = static_cast<int32_t>(((day - (shifted ? 1 : 0)) % 7 + 7) % 7);
  return true;
}

const EraRow& DisplayDateTime::Era() const {
  // The first row already begun wins, so the table must run from the latest era to the earliest.
  for (const EraRow& row : EraTable)
    if (row.startSerial <= m_dayNumber) return row;
  return EraTable.back();
}

std::u16string_view DisplayDateTime::EraName(int length) const {
  const EraRow& era = Era();
  return length <= 1 ? era.letter : length == 2 ? era.kanji : era.name;
}

// The era's starting calendar year counts as year 1.
int32_t DisplayDateTime::EraYear() const { return m_fields.year - Era().startYear + 1; }

}  // namespace cf::format
