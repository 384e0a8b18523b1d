// The expansion of header and footer codes into run streams.
#include "render/format/header_footer.h"

#include <bit>
#include <ctime>
#include <limits>

namespace cf::format {

namespace {

bool IsSectionCode(char16_t c) { return c == u'L' || c == u'C' || c == u'R'; }

// Every unit other than L and C maps to 2, so callers test IsSectionCode first.
int32_t SectionOf(char16_t c) { return c == u'L' ? 0 : c == u'C' ? 1 : 2; }

// Only ASCII letters are folded: u'd' (100) becomes u'D' (68), and all other units pass through
// unchanged.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Visible characters that the writer would read as control units become a
// space (TAB) or U+FFFD; a line feed stays a line break.
char16_t Visible(char16_t c) {
  // Units 0 to 8 and 11 fall through to the replacement below.
  if (c > 11 || c == 10) return c;
  return c == 9 ? u' ' : u'\uFFFD';
}

void AppendNumber(std::u16string& out, int64_t value, int width, char16_t pad) {
  std::u16string digits;
  const bool negative = value < 0;
  // Negating in unsigned arithmetic also gives the right magnitude for the smallest int64_t, whose
  // positive value does not fit the signed type.
  uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The do loop runs at least once, so 0 still gives one digit.
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
    v /= 10;
  } while (v != 0);
  if (negative) digits.insert(digits.begin(), u'-');
  // Padding goes on the left and width is only a minimum: month 3 with width 2 and a space pad
  // gives " 3", while a longer number is not cut.
  for (int i = static_cast<int>(digits.size()); i < width; ++i) out += pad;
  out += digits;
}

int32_t Saturate(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The closing quote of a font name that starts at `from`, npos when a
// section code or the end of `limit` comes first.
size_t FontNameEnd(std::u16string_view text, size_t from, size_t limit) {
  for (size_t i = from; i < limit; ++i) {
    if (text[i] == u'"') return i;
    if (text[i] == u'&' && i + 1 < limit && IsSectionCode(text[i + 1])) return std::u16string_view::npos;
  }
  return std::u16string_view::npos;
}

// Expands one section, the range [begin, end) of the text, for one page. It borrows the text and
// the clock, so both must outlive it, and it serves a single Run, which moves the position forward
// and gives the output away.
class Expansion {
 public:
  Expansion(std::u16string_view text, size_t begin, size_t end, const HeaderFooterClock& clock)
      : m_text(text), m_i(begin), m_end(end), m_clock(clock) {}

  std::u16string Run(int32_t page, int32_t pageCount, std::u16string_view sheetName);

 private:
  // Writes the style and underline state, but only when a code has changed it since the last
  // write. Run calls this just before visible output, so several codes in a row, such as "&B&I",
  // give one pair of units, and changes with no text after them leave nothing in the stream.
  void Pending() {
    if (!m_pending) return;
    m_out += kRunStyle;
    m_out += static_cast<char16_t>(m_style);
    m_out += kRunUnderline;
    m_out += static_cast<char16_t>(m_underline);
    m_pending = false;
  }
  void FontName();
  // The clock is read on first use and the result kept, so a date and a time in the same section
  // come from the same instant.
  const ClockTime& Now() {
    if (!m_haveTime) {
      m_time = m_clock ? m_clock() : SystemClockTime();
      m_haveTime = true;
    }
    return m_time;
  }

  std::u16string_view m_text;
  size_t m_i, m_end;
  const HeaderFooterClock& m_clock;
  std::u16string m_out;
  uint32_t m_style = 0;
  uint32_t m_underline = 0;
  bool m_pending = false;
  ClockTime m_time;
  bool m_haveTime = false;
};

// `&"name,style"`: the face name up to its comma, the style from the text
// after it. A name without its closing quote ends with the section.
void Expansion::FontName() {
  // The search is bounded by m_end, so a name left open cannot run into the next section.
  const size_t close = FontNameEnd(m_text, m_i, m_end);
  const size_t stop = close == std::u16string_view::npos ? m_end : close;
  const std::u16string_view spec = m_text.substr(m_i, stop - m_i);
  m_i = close == std::u16string_view::npos ? m_end : close + 1;
  const size_t comma = spec.find(u',');
  m_out += kRunFontName;
  // The name is written with a closing 0, so a 0 inside it would end it early for a reader.
  for (char16_t c : spec.substr(0, comma)) m_out += c == 0 ? u'\uFFFD' : c;
  m_out += u'\0';
  if (comma == std::u16string_view::npos) return;
  const std::u16string_view style = spec.substr(comma + 1);
  // A style part replaces all the style bits, including those set by earlier codes, but leaves the
  // underline alone. "Bold Italic" gives 3, and a part naming neither gives 0. Without a comma the
  // style stays as it was.
  m_style = 0;
  if (style.find(u"太字") != std::u16string_view::npos || style.find(u"Bold") != std::u16string_view::npos)
    m_style |= 1;
  if (style.find(u"斜体") != std::u16string_view::npos || style.find(u"Italic") != std::u16string_view::npos)
    m_style |= 2;
  m_pending = true;
}

std::u16string Expansion::Run(int32_t page, int32_t pageCount, std::u16string_view sheetName) {
  while (m_i < m_end) {
    const char16_t c = m_text[m_i];
    if (c != u'&') {
      Pending();
      m_out += Visible(c);
      ++m_i;
      continue;
    }
    if (m_i + 1 >= m_end) break;  // a "&" at the end is dropped
    const char16_t code = m_text[m_i + 1];
    m_i += 2;
    // These codes match in upper case only. A lower-case "&b" reaches the second switch, matches
    // nothing there and shows as "b".
    switch (code) {
      case u'"':
        FontName();
        continue;
      case u'B':
        m_style ^= 1;
        m_pending = true;
        continue;
      case u'I':
        m_style ^= 2;
        m_pending = true;
        continue;
      case u'S':
        m_style ^= 4;
        m_pending = true;
        continue;
      case u'X':
        // Toggles 8 and clears 16, while Y does the reverse, so the two bits are not set together.
        // X, then Y, leaves 16; another Y leaves neither.
        m_style = (m_style & ~16u) ^ 8u;
        m_pending = true;
        continue;
      case u'Y':
        m_style = (m_style & ~8u) ^ 16u;
        m_pending = true;
        continue;
      case u'U':
        // U and E share one value, so each replaces the other: "&U&E" leaves 2, and a second "&E"
        // returns it to 0.
        m_underline = m_underline == 1 ? 0 : 1;
        m_pending = true;
        continue;
      case u'E':
        m_underline = m_underline == 2 ? 0 : 2;
        m_pending = true;
        continue;
      default:
        break;
    }
    if (code >= u'0' && code <= u'9') {
      // A size of one or two digits.
      int size = code - u'0';
      // At most one more digit is taken: "&123" sets size 12 and then shows "3".
      if (m_i < m_end && m_text[m_i] >= u'0' && m_text[m_i] <= u'9') size = size * 10 + (m_text[m_i++] - u'0');
      const uint64_t bits = std::bit_cast<uint64_t>(static_cast<double>(size));
      m_out += kRunFontSize;
      // The double's bits go out as four units, lowest first: size 10 gives 0, 0, 0, 0x4024. They
      // may equal control units, so a reader must take them by count. RunFontSize is the inverse.
      for (int k = 0; k < 4; ++k) m_out += static_cast<char16_t>(bits >> (16 * k));
      continue;
    }
    switch (Upper(code)) {
      case u'&':
        Pending();
        m_out += u'&';
        break;
      case u'A':
        Pending();
        // The name is copied as characters, so an "&" in it is not read as a code.
        for (char16_t s : sheetName) m_out += Visible(s);
        break;
      case u'D': {
        Pending();
        const ClockTime& now = Now();
        AppendNumber(m_out, now.year, 4, u' ');
        m_out += u'/';
        AppendNumber(m_out, now.month, 2, u' ');
        m_out += u'/';
        AppendNumber(m_out, now.day, 2, u' ');
        break;
      }
      case u'T': {
        Pending();
        const ClockTime& now = Now();
        AppendNumber(m_out, now.hour, 2, u'0');
        m_out += u':';
        AppendNumber(m_out, now.minute, 2, u'0');
        break;
      }
      case u'F':
        Pending();
        m_out += u"(FileName)";
        break;
      case u'N':
        Pending();
        AppendNumber(m_out, pageCount, 1, u' ');
        break;
      case u'P': {
        Pending();
        int64_t offset = 0;
        if (m_i < m_end && (m_text[m_i] == u'+' || m_text[m_i] == u'-')) {
          const bool minus = m_text[m_i++] == u'-';
          while (m_i < m_end && m_text[m_i] >= u'0' && m_text[m_i] <= u'9') {
            // Growth stops once the offset reaches 2^40, which keeps the int64_t from overflowing,
            // yet the remaining digits are still consumed so that they don't show as text. "&P+5"
            // on page 3 gives 8, and a sign without digits adds nothing.
            if (offset < (int64_t{1} << 40)) offset = offset * 10 + (m_text[m_i] - u'0');
            ++m_i;
          }
          if (minus) offset = -offset;
        }
        // The sum is made in 64 bits and then clamped to the int32_t range.
        AppendNumber(m_out, Saturate(static_cast<int64_t>(page) + offset), 1, u' ');
        break;
      }
      default:
        // Not a code: the "&" goes and the character is read again as text.
        --m_i;
        break;
    }
  }
  // m_out is a member, so without the move it would be copied.
  return std::move(m_out);
}

}  // namespace

ClockTime SystemClockTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own buffer, so concurrent calls share no static result.
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0};
}

std::u16string ExpandHeaderFooter(std::u16string_view text, int32_t section, int32_t page, int32_t pageCount,
                                  std::u16string_view sheetName, const HeaderFooterClock& clock) {
  // The section starts after its first code and ends at the next section
  // code (of any section); codes are found pair by pair, so "&&L" is no code.
  size_t begin = std::u16string_view::npos, end = text.size();
  // In "&Lab&Ccd&Lef", section 0 is "ab": the scan stops at the first section code after the
  // start, so a later "&L" adds nothing. Text before the first section code belongs to no section.
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] != u'&') {
      ++i;
      continue;
    }
    const char16_t code = text[i + 1];
    if (IsSectionCode(code)) {
      if (begin != std::u16string_view::npos) {
        end = i;
        break;
      }
      if (SectionOf(code) == section) begin = i + 2;
    } else if (code == u'"') {
      // A font name may hold any character but a section code.
      const size_t close = FontNameEnd(text, i + 2, text.size());
      if (close != std::u16string_view::npos) {
        // Skipping the whole name keeps an "&" inside it from being paired with the unit after it.
        i = close + 1;
        continue;
      }
    } else if (code == u'&') {
      i += 2;  // "&&" is a character
      continue;
    }
    i += 2;
  }
  // The section asked for has no code in the text, so it is empty.
  if (begin == std::u16string_view::npos) return {};
  Expansion expansion(text, begin, end, clock);
  return expansion.Run(page, pageCount, sheetName);
}

std::u16string ExpandHeaderFooter(std::u16string_view text, int32_t section, int32_t page, int32_t pageCount,
                                  std::u16string_view sheetName) {
  // The temporary clock lives until the full expression ends, which covers the reference Expansion
  // holds during the call.
  return ExpandHeaderFooter(text, section, page, pageCount, sheetName, HeaderFooterClock());
}

// Needs four readable units, those that follow kRunFontSize in the stream, lowest first.
double RunFontSize(const char16_t* units) {
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) bits |= static_cast<uint64_t>(units[k]) << (16 * k);
  return std::bit_cast<double>(bits);
}

}  // namespace cf::format
