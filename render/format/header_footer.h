// Header and footer codes ("&L", "&C", "&R" sections, "&P" page numbers,
// "&D" dates, font changes) expanded into the run stream the cell text
// writer draws: the visible characters with the fields put in, and the
// control units of the font changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "render/format/date_serial.h"

namespace cf::format {

// The local date and time a header shows for "&D" and "&T" (to the minute).
using ClockTime = CalendarFields;

using HeaderFooterClock = std::function<ClockTime()>;

// The system's local time now.
ClockTime SystemClockTime();

// Units the expansion writes besides the visible characters.
constexpr char16_t kRunStyle = 6;      // then the style bits: 1 bold, 2 italic, 4 strikethrough,
                                       // 8 superscript, 16 subscript
constexpr char16_t kRunUnderline = 7;  // then 0 none, 1 single, 2 double
constexpr char16_t kRunFontName = 8;   // then the name and a 0 unit
constexpr char16_t kRunFontSize = 9;   // then the size in points, a double over four units (low first)

// One section (0 left, 1 centre, 2 right) of a header or footer text as a
// run stream (without its terminating 0: the stream's byte length with the
// terminator is 2 * (size() + 1)). Page numbers and counts, the sheet name
// and, read from `clock` when the text asks, the date and time are put in.
// A section the text lacks is empty. Page offsets ("&P+10") saturate at the
// 32-bit range; a font name without its closing quote ends with the section.
std::u16string ExpandHeaderFooter(std::u16string_view text, int32_t section, int32_t page, int32_t pageCount,
                                  std::u16string_view sheetName, const HeaderFooterClock& clock);
std::u16string ExpandHeaderFooter(std::u16string_view text, int32_t section, int32_t page, int32_t pageCount,
                                  std::u16string_view sheetName);

// The size in points that a kRunFontSize unit carries (`units` points at
// the four units after it).
double RunFontSize(const char16_t* units);

}  // namespace cf::format
