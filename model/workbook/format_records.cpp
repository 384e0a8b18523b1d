// The format value records: setters and field-by-field comparisons.
#include "model/workbook/format_records.h"


// ============================================================ ColorRecord

void ColorRecord::SetIndexed(int32_t value) {
  indexed = value;
  // The setters only add flags. Setting one part leaves the others set, so a record can hold an
  // index and a theme at once.
  setFlags |= kIndexed;
}

void ColorRecord::SetAuto(int32_t value) {
  autoColor = value;
  setFlags |= kAuto;
}

void ColorRecord::SetRgb(uint32_t value) {
  // Whatever is in the top byte is replaced: 0x004F81BD is stored as 0xFF4F81BD.
  rgb = 0xFF000000u | (value & 0x00FFFFFFu);
  setFlags |= kRgb;
}

void ColorRecord::SetArgb(uint32_t value) {
  rgb = value;
  setFlags |= kRgb;
}

void ColorRecord::SetTheme(int32_t value) {
  theme = value;
  setFlags |= kTheme;
}

void ColorRecord::SetTint(double value) {
  tint = value;
  setFlags |= kTint;
}

bool ColorRecord::SetArgbText(std::u16string_view text) {
  if (text.size() != 8 && text.size() != 6) return false;
  // Digits are gathered in a local value, so a bad character halfway leaves the record as it was.
  uint32_t value = 0;
  for (char16_t c : text) {
    uint32_t d;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    } else {
      return false;
    }
    // Each digit adds four bits at the low end, so eight digits fill the 32 bits exactly. "4F81BD"
    // gives 0x004F81BD, and the line below adds the alpha.
    value = (value << 4) | d;
  }
  if (text.size() == 6) value |= 0xFF000000u;
  SetArgb(value);
  return true;
}

std::u16string ColorRecord::GetArgbText() const {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out(8, u'0');
  // Goes from the highest four bits (shift 28) to the lowest (shift 0), so leading zeros are kept
  // and the text has eight digits, in upper case.
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = kHex[(rgb >> (28 - 4 * i)) & 0xF];
  return out;
}

bool ColorRecord::RgbEquals(uint32_t a, uint32_t b) {
  if (a == b) return true;
  if ((a & 0x00FFFFFFu) != (b & 0x00FFFFFFu)) return false;
  // Not transitive: alpha 00 and alpha 80 both equal alpha FF but not each other. Do not build a
  // hash or a sort order on it.
  return (a >> 24) == 0xFF || (b >> 24) == 0xFF;
}

// With equal flags, only the parts that are set are compared; a leftover value in an unset part
// makes no difference.
bool ColorRecord::operator==(const ColorRecord& o) const {
  if (setFlags != o.setFlags) return false;
  if ((setFlags & kIndexed) && indexed != o.indexed) return false;
  if ((setFlags & kAuto) && autoColor != o.autoColor) return false;
  if ((setFlags & kRgb) && !RgbEquals(rgb, o.rgb)) return false;
  if ((setFlags & kTheme) && theme != o.theme) return false;
  if ((setFlags & kTint) && tint != o.tint) return false;
  return true;
}

// ============================================================ The other records

bool FontRecord::operator==(const FontRecord& o) const {
  // The name is compared as text with case, through View.
  return name.View() == o.name.View() && bold == o.bold && charset == o.charset && condense == o.condense &&
         extend == o.extend && family == o.family && italic == o.italic && outline == o.outline &&
         scheme == o.scheme && shadow == o.shadow && strike == o.strike && size == o.size &&
         underline == o.underline && vertAlign == o.vertAlign && color == o.color;
}

// The doubles are compared exactly, with no tolerance.
bool FillRecord::operator==(const FillRecord& o) const {
  return patternType == o.patternType && gradientType == o.gradientType && imageId == o.imageId &&
         texture == o.texture && left == o.left && right == o.right && top == o.top && bottom == o.bottom &&
         degree == o.degree && foreground == o.foreground && background == o.background;
}

bool AlignmentRecord::operator==(const AlignmentRecord& o) const {
  return horizontal == o.horizontal && indent == o.indent && justifyLastLine == o.justifyLastLine &&
         mergeCell == o.mergeCell && readingOrder == o.readingOrder && relativeIndent == o.relativeIndent &&
         shrinkToFit == o.shrinkToFit && textRotation == o.textRotation && vertical == o.vertical &&
         wrapText == o.wrapText;
}

// The alignment, locked, hidden and protection values stay as they are, so this is not a full
// reset.
void XfRecord::ClearIds() {
  numFmtId = fontId = fillId = borderId = xfId = 0;
  applyFlags = pivotButton = quotePrefix = 0;
}

// Unlike ClearIds, this covers the whole record, including alignment and protection.
bool XfRecord::operator==(const XfRecord& o) const {
  return numFmtId == o.numFmtId && fontId == o.fontId && fillId == o.fillId && borderId == o.borderId &&
         xfId == o.xfId && applyFlags == o.applyFlags && pivotButton == o.pivotButton &&
         quotePrefix == o.quotePrefix && alignment == o.alignment && locked == o.locked && hidden == o.hidden &&
         protection == o.protection;
}

bool ValueTextRecord::operator==(const ValueTextRecord& o) const {
  return value == o.value && text.View() == o.text.View();
}

bool BorderLineRecord::operator==(const BorderLineRecord& o) const { return style == o.style && color == o.color; }
