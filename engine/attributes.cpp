// Cell formats of the current reference: number format, font, borders, fill,
// alignment, merge, box and the format index; and the colours of the
// interface and of the style sheet.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/xls_object.h"
#include "foundation/print_tables.h"
#include "model/workbook/book.h"
#include "model/workbook/enum_tables.h"
#include "model/worksheet/sheet.h"

namespace {

// Interface values.
constexpr int32_t xfsBold = 1, xfsItalic = 2, xfsStrike = 4, xfsUp = 8, xfsDown = 16;
// Horizontal values below xphGeneral are an indent, not an alignment; 20 to 27 number the
// alignments themselves.
constexpr int32_t xphGeneral = 20, xphDistributed = 27;
constexpr int32_t xpvTop = 1, xpvDistributed = 5;
// The named turns lie above 90, so they can't be confused with a plain angle, which TextRotation
// takes from -90 to 90.
constexpr int32_t xptHorz = 100, xptVert = 101, xptRvTurn90 = 102, xptTurn90 = 103;
constexpr int32_t xbtLtc = 1, xbtOver = 2, xbtUnder = 3, xbtLeft = 4, xbtRight = 5;
constexpr int32_t kMostUnderline = 2;
// Counted from 0; PutLine adds 1 to reach the style sheet's table, so 13 becomes entry 14.
constexpr int32_t kLastBorderStyle = 13;  // xbsSlantDashDot
constexpr double kMostFontPoint = 409;

// Indexes of the style sheet's name tables.
constexpr int32_t kPatternNone = 1, kPatternSolid = 2, kLastPattern = 19;
constexpr int32_t kHorizontalLeft = 2;
constexpr int32_t kVerticalCenter = 2;
constexpr int32_t kVertAlignSuperscript = 2, kVertAlignSubscript = 3;
// Palette entries: the window-text (automatic) and window colours.
constexpr int kPaletteWindowText = 64, kPaletteWindow = 65;

// The number of a pattern or border style in bits 24 to 30 of its value.
int32_t StyleNumber(int32_t value) { return (value >> 24) & 0x7F; }

// A format counts as aligned when it carries the apply flag or when its alignment differs from the
// default record, since a format may hold values without the flag.
bool HasAlignment(const XfRecord& xf) {
  return (xf.applyFlags & XfRecord::kApplyAlignment) || xf.alignment != AlignmentRecord();
}

// The alignment a change starts from: the format's, else none with the
// text centred vertically.
AlignmentRecord CellAlignment(const CT_xf* xf) {
  // The vertical centring below is stored together with the caller's change: setting just a wrap
  // or an indent on a format without alignment also centres it vertically.
  if (xf && HasAlignment(xf->GetRecord())) return xf->GetRecord().alignment;
  AlignmentRecord alignment;
  alignment.vertical = kVerticalCenter;
  return alignment;
}

// The rotation of a PutPosTurn value.
int32_t TextRotation(int32_t value) {
  // Downward angles are stored above 90: -45 gives 90 + 45 = 135 and -90 gives 180, the same as
  // xptTurn90. Upward angles stay as they are, 255 stands for stacked letters, and a number
  // outside the range, such as 200, gives 0.
  switch (value) {
    case xptHorz:
      return 0;
    case xptVert:
      return 255;
    case xptRvTurn90:
      return 90;
    case xptTurn90:
      return 180;
    default:
      if (value < -90 || value > 90) return 0;
      return value < 0 ? 90 - value : value;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// One change of the formats

int CXlsObject::CheckAttributeValue(int kind, std::u16string_view text, double number, int32_t value) {
  // Each of these values picks an entry of a table of the style sheet.
  switch (kind) {
    case kAttrFormat:
    case kAttrFontName:
      return text.empty() ? errParam : 0;
    case kAttrFontPoint:
      // NaN needs its own test, because every comparison with it is false and it would pass both
      // limits.
      return std::isnan(number) || number <= 0 || number > kMostFontPoint ? errParam : 0;
    case kAttrFontULine:
      return value < 0 || value > kMostUnderline ? errParam : 0;
    case kAttrPosHorz:
      return value < 0 || value > xphDistributed ? errParam : 0;
    case kAttrPosVert:
      return value < xpvTop || value > xpvDistributed ? errParam : 0;
    // Patterns, colours, turns and switches are not refused: MergeCellStyle and TextRotation map
    // their odd values to a default or to 0 and 1.
    default:
      return 0;
  }
}

// Maps one format index to the index of the same format with the change applied. The results are
// kept in change.made, so a range of thousands of cells sharing a few formats derives each of them
// once. The map belongs to one change and must not be reused for another kind or value.
int32_t CXlsObject::MergeCellStyle(CXlsxSheetData& sheet, AttributeChange& change, int32_t style) {
  // Done before the lookup, so that cells without a format share the entry of format 0.
  if (style < 0) style = 0;
  const auto known = change.made.find(style);
  if (known != change.made.end()) return known->second;
  CXlsxBookData* book = sheet.GetBook();
  const CT_xf* xf = book ? book->GetXf(style) : nullptr;
  const int32_t value = change.value;
  // Stays -1 when the book has no font or fill to start from; that outcome goes into the map too
  // and is not tried again.
  int32_t result = -1;
  switch (change.kind) {
    case kAttrFormat: {
      ValueTextRecord format;
      format.text = cf::Bstr(change.text);
      result = sheet.DeriveFormat(style, CXlsxSheetData::kFormatNumFmt, &format);
      break;
    }
    case kAttrFontName:
    case kAttrFontPoint:
    case kAttrFontColor:
    case kAttrFontStyle:
    case kAttrFontULine: {
      // The change starts from a copy of the whole font, so the properties it does not name
      // survive. Without a format, font 0 is the start.
      const CT_font* element = book ? book->GetFont(xf ? xf->GetRecord().fontId : 0) : nullptr;
      if (!element) break;
      FontRecord font = element->GetRecord();
      font.scheme = 0;  // no theme font: the face name is the font's own
      if (change.kind == kAttrFontName) font.name = cf::Bstr(change.text);
      if (change.kind == kAttrFontPoint) font.size = change.number;
      if (change.kind == kAttrFontColor) font.color = InterfaceColor(value);
      // The bits add to the font: a clear bit leaves its property alone, so 0 removes nothing.
      // With both xfsUp and xfsDown set, the subscript wins because it is assigned last.
      if (change.kind == kAttrFontStyle) {
        if (value & xfsBold) font.bold = value;
        if (value & xfsItalic) font.italic = value;
        if (value & xfsStrike) font.strike = value;
        if (value & xfsUp) font.vertAlign = kVertAlignSuperscript;
        if (value & xfsDown) font.vertAlign = kVertAlignSubscript;
      }
      if (change.kind == kAttrFontULine) font.underline = value;
      result = sheet.DeriveFormat(style, CXlsxSheetData::kFormatFont, &font);
      break;
    }
    case kAttrPattern:
    case kAttrForeColor:
    case kAttrBackColor: {
      // A solid fill shows its foreground, while other patterns draw the foreground over the
      // background. The interface's back colour therefore belongs in the foreground of a solid
      // fill and in the background of the others, and the branches below move the colours
      // accordingly.
      const CT_fill* element = book ? book->GetFill(xf ? xf->GetRecord().fillId : 0) : nullptr;
      if (!element) break;
      FillRecord fill = element->GetRecord();
      const ColorRecord color = InterfaceColor(value);
      // A fill that names no pattern has none.
      const bool none = fill.patternType == 0 || fill.patternType == kPatternNone;
      if (change.kind == kAttrPattern) {
        // The pattern sits in bits 24 to 30: 0x02000000 gives 2, the solid one. A number outside 1
        // to 19 means no pattern.
        int32_t pattern = StyleNumber(value);
        if (pattern < kPatternNone || pattern > kLastPattern) pattern = kPatternNone;
        // Runs before patternType is overwritten, because it depends on the fill having had a
        // pattern until now.
        if (!none && pattern == kPatternNone) std::swap(fill.foreground, fill.background);
        fill.patternType = pattern;
      } else if (change.kind == kAttrForeColor) {
        if (none) {
          result = style;  // nothing shows a pattern colour
          break;
        }
        if (fill.patternType == kPatternSolid) {
          // The old background must be read before the new colour replaces it. The window colour
          // steps in when there was no background or when the low 24 bits of the value are 0,
          // which holds for both black and the automatic colour.
          if (!fill.background.setFlags || (value & 0xFFFFFF) == 0) {
            fill.foreground = ColorRecord();
            fill.foreground.SetIndexed(kPaletteWindow);
          } else {
            fill.foreground = fill.background;
          }
          fill.background = color;
        } else {
          fill.foreground = color;
        }
      } else if (none || fill.patternType == kPatternSolid) {
        // A back colour turns an empty fill into a solid one. The former foreground is saved in
        // the background first, otherwise it would be lost.
        fill.patternType = kPatternSolid;
        fill.background = fill.foreground;
        fill.foreground = color;
      } else {
        fill.background = color;
      }
      result = sheet.DeriveFormat(style, CXlsxSheetData::kFormatFill, &fill);
      break;
    }
    case kAttrPosHorz:
    case kAttrPosVert:
    case kAttrPosTurn:
    case kAttrOverReturn:
    case kAttrFit: {
      AlignmentRecord alignment = CellAlignment(xf);
      if (change.kind == kAttrPosHorz) {
        // 3 means left aligned with an indent of 3, and 0 means left aligned without one.
        if (value < xphGeneral) {
          alignment.horizontal = kHorizontalLeft;
          alignment.indent = value;
        } else {
          // 20 becomes entry 1 and 27 becomes entry 8. The indent the format already had is kept.
          alignment.horizontal = value - (xphGeneral - 1);
        }
      }
      if (change.kind == kAttrPosVert) alignment.vertical = value;
      if (change.kind == kAttrPosTurn) alignment.textRotation = TextRotation(value);
      if (change.kind == kAttrOverReturn) alignment.wrapText = value != 0 ? 1 : 0;
      if (change.kind == kAttrFit) alignment.shrinkToFit = value != 0 ? 1 : 0;
      result = sheet.DeriveFormat(style, CXlsxSheetData::kFormatAlignment, &alignment);
      break;
    }
    default:
      result = style;  // the other kinds change no format here
      break;
  }
  // Stored under the normalised index, the same key the lookup at the top uses.
  change.made.emplace(style, result);
  return result;
}

// RestyleRange gets the mapping from old to new format as a callback, so this method needs no
// knowledge of which cells exist or what formats they have.
bool CXlsObject::RestyleCells(CXlsxSheetData& sheet, AttributeChange& change, int32_t sx, int32_t sy, int32_t ex,
                              int32_t ey) {
  return sheet.RestyleRange(sx, sy, ex, ey,
                            [&](int32_t style) { return MergeCellStyle(sheet, change, style); }) != 0;
}

// The sheet and the value are checked before the walk, so a bad argument changes no cell. One
// AttributeChange serves all areas of the reference, which lets them share the formats already
// derived.
int CXlsObject::PutAttribute(int kind, std::u16string_view text, double number, int32_t value) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return err;
  if (const int err = CheckAttributeValue(kind, text, number, value)) return err;
  AttributeChange change(kind, text, number, value);
  return WalkReference(
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        // Joining is a matter of the sheet's merged ranges and not of formats, so it bypasses
        // RestyleCells.
        if (kind != kAttrJoint) return RestyleCells(*sheet, change, sx, sy, ex, ey) ? 0 : int{errAttr};
        // A single cell is refused for joining and for taking apart alike.
        if (sx == ex && sy == ey) return int{errParam};
        // Nothing to take apart on a sheet without merged ranges.
        if (value == 0 && sheet->GetMergeCellCount() == 0) return 0;
        // The last argument is the reverse of the caller's value: 1 takes the range apart, 0 joins
        // it.
        return sheet->SetMergeCell(sx, sy, ex, ey, value == 0 ? 1 : 0) ? 0 : int{errAttr};
      },
      [&](const VariableTarget& target) {
        // A variable that does not stand in a cell has no format to change; it is passed over
        // without an error so that the walk can go on.
        if (!target.isCell || kind == kAttrJoint) return 0;
        return RestyleCells(*sheet, change, target.column, target.row, target.column, target.row) ? 0
                                                                                                   : int{errVarPoint};
      });
}

// ---------------------------------------------------------------------------
// Borders and boxes

int CXlsObject::PutSides(CXlsxSheetData& sheet, int kind, int boxType, const BorderLineRecord& line, int32_t sx,
                         int32_t sy, int32_t ex, int32_t ey) {
  // The sheet's result is handed back unchanged; PutLine takes 1 as success and anything else as
  // failure.
  switch (kind) {
    case kAttrLineRight:
      return sheet.SetRightBorder(sx, sy, ex, ey, &line);
    case kAttrLineLeft:
      return sheet.SetLeftBorder(sx, sy, ex, ey, &line);
    case kAttrLineTop:
      return sheet.SetTopBorder(sx, sy, ex, ey, &line);
    case kAttrLineBottom:
      return sheet.SetBottomBorder(sx, sy, ex, ey, &line);
    // The interface names a diagonal by its upper end: the one from the upper right rises, the one
    // from the upper left falls, hence the crossed names.
    case kAttrLineRightUp:
      return sheet.SetDiagonalBorder(sx, sy, ex, ey, &line, BorderRecord::kDiagonalUp);
    case kAttrLineLeftUp:
      return sheet.SetDiagonalBorder(sx, sy, ex, ey, &line, BorderRecord::kDiagonalDown);
    default:
      break;
  }
  // Reached when the kind names no side, as PutBox leaves it for a box of more than one side.
  // xbtLtc gives the line to the cells' own borders; every other box type goes to the sheet's
  // PutBox.
  return boxType == xbtLtc ? sheet.SetCellBorders(sx, sy, ex, ey, &line) : sheet.PutBox(sx, sy, ex, ey, &line);
}

// Style and colour are turned into one record before the walk, so every range and variable cell
// gets the same line.
int CXlsObject::PutLine(int kind, int boxType, INT nBorderStyle, INT nColor) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return err;
  // The style names a line of the style sheet's table.
  if (StyleNumber(nBorderStyle) > kLastBorderStyle) return errParam;
  BorderLineRecord line;
  // 0x01000000 has style number 1 and becomes table entry 2. The mask in StyleNumber rules out
  // negative numbers, so the upper limit is the one check needed.
  line.style = StyleNumber(nBorderStyle) + 1;
  line.color = InterfaceColor(nColor);
  return WalkReference(
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        return PutSides(*sheet, kind, boxType, line, sx, sy, ex, ey) == 1 ? 0 : int{errWrite};
      },
      [&](const VariableTarget& target) {
        if (!target.isCell) return 0;
        const int32_t c = target.column, r = target.row;
        return PutSides(*sheet, kind, boxType, line, c, r, c, r) == 1 ? 0 : int{errVarPoint};
      });
}

// ---------------------------------------------------------------------------
// Methods

HRESULT CXlsObject::PutFormat(const WCHAR* pszFormat) {
  // The setters from here on fill in the argument their kind reads and pass 0 or an empty text for
  // the rest.
  return StoreError(PutAttribute(kAttrFormat, CallerText(pszFormat), 0, 0));
}
HRESULT CXlsObject::PutFontName(const WCHAR* pszFontName) {
  return StoreError(PutAttribute(kAttrFontName, CallerText(pszFontName), 0, 0));
}
HRESULT CXlsObject::PutFontPoint(double newVal) { return StoreError(PutAttribute(kAttrFontPoint, {}, newVal, 0)); }
HRESULT CXlsObject::PutFontColor(INT newVal) { return StoreError(PutAttribute(kAttrFontColor, {}, 0, newVal)); }
HRESULT CXlsObject::PutFontStyle(INT newVal) { return StoreError(PutAttribute(kAttrFontStyle, {}, 0, newVal)); }
HRESULT CXlsObject::PutFontULine(INT newVal) { return StoreError(PutAttribute(kAttrFontULine, {}, 0, newVal)); }
// PutSides settles the kinds of a single side before it looks at the box type, so -1 is a mere
// filler here.
HRESULT CXlsObject::PutLineTop(INT nBorderStyle, INT nColor) {
  return StoreError(PutLine(kAttrLineTop, -1, nBorderStyle, nColor));
}
HRESULT CXlsObject::PutLineBottom(INT nBorderStyle, INT nColor) {
  return StoreError(PutLine(kAttrLineBottom, -1, nBorderStyle, nColor));
}
HRESULT CXlsObject::PutLineLeft(INT nBorderStyle, INT nColor) {
  return StoreError(PutLine(kAttrLineLeft, -1, nBorderStyle, nColor));
}
HRESULT CXlsObject::PutLineRight(INT nBorderStyle, INT nColor) {
  return StoreError(PutLine(kAttrLineRight, -1, nBorderStyle, nColor));
}
HRESULT CXlsObject::PutLineLeftUp(INT nBorderStyle, INT nColor) {
  return StoreError(PutLine(kAttrLineLeftUp, -1, nBorderStyle, nColor));
}
HRESULT CXlsObject::PutLineRightUp(INT nBorderStyle, INT nColor) {
  return StoreError(PutLine(kAttrLineRightUp, -1, nBorderStyle, nColor));
}
HRESULT CXlsObject::PutPattern(INT newVal) { return StoreError(PutAttribute(kAttrPattern, {}, 0, newVal)); }
HRESULT CXlsObject::PutForeColor(INT newVal) { return StoreError(PutAttribute(kAttrForeColor, {}, 0, newVal)); }
HRESULT CXlsObject::PutBackColor(INT newVal) { return StoreError(PutAttribute(kAttrBackColor, {}, 0, newVal)); }
HRESULT CXlsObject::PutPosHorz(INT newVal) { return StoreError(PutAttribute(kAttrPosHorz, {}, 0, newVal)); }
HRESULT CXlsObject::PutPosVert(INT newVal) { return StoreError(PutAttribute(kAttrPosVert, {}, 0, newVal)); }
HRESULT CXlsObject::PutPosTurn(INT newVal) { return StoreError(PutAttribute(kAttrPosTurn, {}, 0, newVal)); }
HRESULT CXlsObject::PutOverReturn(LONG newVal) {
  return StoreError(PutAttribute(kAttrOverReturn, {}, 0, newVal != 0 ? 1 : 0));
}
HRESULT CXlsObject::PutFit(LONG newVal) { return StoreError(PutAttribute(kAttrFit, {}, 0, newVal != 0 ? 1 : 0)); }
HRESULT CXlsObject::PutJoint(LONG newVal) {
  return StoreError(PutAttribute(kAttrJoint, {}, 0, newVal != 0 ? 1 : 0));
}

HRESULT CXlsObject::PutBox(INT nLineStyle, INT nBoxType, INT nColor) {
  // A box of one side is that side of every cell.
  int kind = -1;
  // With any other box type the kind stays -1, and PutSides decides by the type itself.
  if (nBoxType == xbtOver) kind = kAttrLineTop;
  if (nBoxType == xbtUnder) kind = kAttrLineBottom;
  if (nBoxType == xbtLeft) kind = kAttrLineLeft;
  if (nBoxType == xbtRight) kind = kAttrLineRight;
  return StoreError(PutLine(kind, nBoxType, nLineStyle, nColor));
}

bool CXlsObject::IsFormatIndex(const CXlsxBookData& book, int32_t xfno) {
  // With 5 formats, -1 to 4 pass. The lower bound of 0 on the count keeps -1 valid even if the
  // book reports a negative count.
  return xfno >= -1 && xfno < std::max(book.GetXfCount(), 0);
}

// Replaces the cells' formats outright, where the other setters derive a new format from each old
// one.
HRESULT CXlsObject::PutAttrNo(INT newVal) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  const CXlsxBookData* book = sheet->GetBook();
  if (!book || !IsFormatIndex(*book, newVal)) return StoreError(errParam);
  // -1 gives format 0.
  const int32_t style = std::max(newVal, 0);
  // The old format is ignored, so no map of derived formats is needed.
  const auto restyle = [style](int32_t) { return style; };
  return StoreError(WalkReference(
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        return sheet->RestyleRange(sx, sy, ex, ey, restyle) ? 0 : int{errWrite};
      },
      [&](const VariableTarget& target) {
        if (!target.isCell) return 0;
        return sheet->RestyleRange(target.column, target.row, target.column, target.row, restyle) ? 0 : int{errWrite};
      },
      errWrite));
}

// Reads the first cell of the reference and no other, even if the range is larger. From the reset
// to -1 onwards, a failure leaves the caller with -1.
HRESULT CXlsObject::GetAttrNo(INT* pVal) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  *pVal = -1;
  // The reference has to resolve to a range; a variable or an unknown name ends in errLocate.
  const cf::ResolvedRef r = ResolveRef(m_state.reference, 0);
  if (r.kind != cf::ResolvedRef::kRange) return StoreError(errLocate);
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  const CT_sheetData* data = sheet->GetSheetData();
  SheetCellView view;
  std::string scratch;
  // A cell view without a format reports 0, in line with PutAttrNo, which turns -1 into 0.
  if (!data || !data->GetCellView(r.startCol, r.startRow, view, scratch)) return StoreError(errAttr);
  *pVal = std::max(view.styleIndex, 0);
  return StoreError(0);
}

// ---------------------------------------------------------------------------
// Colours

ColorRecord CXlsObject::InterfaceColor(int32_t value) {
  // A negative value is a palette entry in its low 24 bits: 0x80000008 is entry 8, and entry 0
  // means automatic. Other values are colours with red in the lowest byte, while the style sheet
  // keeps red highest, so 0x0000FF is stored as 0xFF0000.
  ColorRecord color;
  if (value < 0) {
    const int32_t index = value & 0xFFFFFF;
    if (index == 0) {
      color.SetAuto(1);
    } else {
      color.SetIndexed(index);
    }
  } else {
    color.SetRgb(static_cast<uint32_t>(SwapRedBlue(static_cast<uint32_t>(value))));
  }
  return color;
}

int32_t CXlsObject::ResolveColor(const ColorRecord& color, int flag) {
  // The flag picks what a missing colour looks like: the window colour for a background, the text
  // colour otherwise.
  const int blank = flag ? kPaletteWindow : kPaletteWindowText;
  const uint32_t parts = color.setFlags;
  if (!(parts & (ColorRecord::kTheme | ColorRecord::kTint))) {
    // The order matters when several parts are set: RGB comes before a palette entry, and that
    // before automatic. An automatic colour is the window text whatever the flag says.
    if (parts & ColorRecord::kRgb) return static_cast<int32_t>(SwapRedBlue(color.rgb & 0xFFFFFF));
    if (parts & ColorRecord::kIndexed) return static_cast<int32_t>(GetIndexedColor(color.indexed));
    if (!(parts & ColorRecord::kAuto)) return static_cast<int32_t>(GetIndexedColor(blank));
    return static_cast<int32_t>(GetIndexedColor(kPaletteWindowText));
  }
  const int32_t theme = GetThemeColor(color.theme);
  // A theme index the book has no colour for shows as no colour.
  if (theme < 0) return static_cast<int32_t>(GetIndexedColor(blank));
  // Swapped to the interface's byte order first; the fixed shades in AdjustLuminance are compared
  // and returned in that order.
  const int32_t c = static_cast<int32_t>(SwapRedBlue(static_cast<uint32_t>(theme)));
  // std::clamp would let NaN through, and converting that to an integer below is undefined.
  const double tint = std::isnan(color.tint) ? 0.0 : std::clamp(color.tint, -1.0, 1.0);
  if (tint == 0) return c;
  int32_t lumMod = 0, lumOff = 0;
  if (tint > 0) {
    // Tints are stored slightly off, so the percentage is rounded up from a tenth: 0.3999 gives
    // 39.99 + 0.9, cut to 40, hence an offset of 40000 and a modulation of 60000.
    lumOff = static_cast<int32_t>(std::trunc(tint * 1000 / 10 + 0.9)) * 1000;
    lumMod = 100000 - lumOff;
  } else {
    // Darkening has no offset: -0.25 gives 25 percent and a modulation of 75000.
    lumMod = 100000 - static_cast<int32_t>(std::trunc(-tint * 1000 / 10 + 0.9)) * 1000;
  }
  return AdjustLuminance(c, lumMod, lumOff, 0);
}

int32_t CXlsObject::GetThemeColor(int32_t theme) {
  // Theme colour t is scheme colour t + 1.
  return theme < 0 ? -1 : GetSchemeColor(theme + 1);
}

// Modulation and offset are in thousandths of a percent.
int32_t CXlsObject::AdjustLuminance(int32_t color, int32_t lumMod, int32_t lumOff, int32_t extra) {
  // The darker shades of one theme background, as Excel shows them.
  if (color == 0xE1ECEE) {
    // The cases are the modulation in percent less 10, so 65 stands for 75 percent, a tint of
    // -0.25. Other modulations give the colour back unchanged.
    switch (lumMod / 1000 - 10) {
      case 0:
        return 0x111B1D;
      case 15:
        return 0x2A454A;
      case 40:
        return 0x548B94;
      case 65:
        return 0x97BEC5;
      case 80:
        return 0xC3D9DD;
      default:
        return color;
    }
  }
  // ResolveColor passes 0 as the extra value, so its colours do not take this branch.
  if (color == 0xFFFFFF && extra == 50000) return 0xBCBCBC;
  if (lumMod == 0) return color;
  const int32_t modulation = lumMod / 1000, offset = lumOff / 1000;
  int32_t result = 0;
  // Works on each of the three bytes alike, so the byte order plays no part; bits above 23 are
  // dropped.
  for (int shift = 0; shift <= 16; shift += 8) {
    const double x = (color >> shift) & 0xFF;
    // An offset moves the byte towards 255: 79 with 40 percent gains 71 and becomes 150. Without
    // one the byte moves towards 0: 200 at a modulation of 75 loses 50 and becomes 150. The
    // modulation is not read when there is an offset.
    const double y = offset != 0 ? x + std::trunc((255 - x) * offset / 100 + 0.9)
                                 : x - std::trunc(x * (100 - modulation) / 100 + 0.9);
    // A modulation above 100 % (or an offset beyond it) saturates.
    result |= static_cast<int32_t>(std::clamp(y, 0.0, 255.0)) << shift;
  }
  return result;
}
