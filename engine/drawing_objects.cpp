// Pictures, lines, shapes and text boxes anchored to the cells of the
// current reference, and the drawing objects of a sheet as the preview reads
// them: a flat description with Windows colours and pixel anchors, the
// picture's bytes, and the paragraphs and runs of the text. A successful
// call is not stored as the last error.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "engine/xls_object.h"
#include "model/drawing/shape_record.h"
#include "model/drawing/text_body_elements.h"
#include "model/workbook/book.h"
#include "model/workbook/enum_tables.h"
#include "model/worksheet/drawing_anchor.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/template_vars.h"
#include "platform/image/image.h"
#include "platform/win/format.h"

namespace {

// Text insets in tenths of a millimetre when the body gives none.
constexpr int32_t kDefaultInsetLeftRight = 25;
constexpr int32_t kDefaultInsetTopBottom = 13;
// There are 36000 EMU to a millimetre, so 3600 to a tenth. The division drops the fraction: an
// inset of 91440 becomes 25.
constexpr int32_t kEmuPerInsetUnit = 3600;

// The geometries of lines (line, lineInv and the connectors) and of
// shapes and text boxes.
bool IsLineType(INT type) { return type == 1 || type == 2 || (type >= 96 && type <= 104); }
// Includes the connectors 96 to 104 that IsLineType accepts, so type 100 is valid for a line and
// for a shape, while 1 and 2 are valid for a line alone.
bool IsShapeType(INT type) { return type >= 3 && type <= 187; }

// The adjust values the preview draws a geometry with when the file gives
// none (1/21600 of the shape's box).
struct AdjustDefault {
  // The name to match against GetPresetShapeName; the type numbers themselves are not used as
  // keys.
  std::u16string_view geometry;
  int32_t first, second;
};
// A geometry that is not in this table starts with 0 for both values.
constexpr AdjustDefault kAdjustDefaults[] = {
    {u"triangle", 10800, 0}, {u"parallelogram", 5400, 0}, {u"trapezoid", 5400, 0},
    {u"hexagon", 5400, 0},   {u"cube", 5400, 0},          {u"can", 5400, 0},
    {u"plus", 5400, 0},      {u"octagon", 6326, 0},       {u"roundRect", 3600, 0},
    {u"plaque", 3600, 0},    {u"bracketPair", 3600, 0},   {u"foldedCorner", 18900, 0},
    {u"bevel", 2700, 0},     {u"leftBracket", 1800, 0},   {u"rightBracket", 1800, 0},
    {u"bracePair", 1800, 0}, {u"leftBrace", 1800, 10800}, {u"rightBrace", 1800, 10800},
};

// A guide "val N" as 1/21600 of the box (N is 1/100000): false for any
// other formula.
bool GuideAdjust(std::u16string_view formula, int32_t& value) {
  // On false the value is left untouched; GetShapeData relies on this to keep the default it has
  // already set.
  constexpr std::u16string_view kVal = u"val ";
  if (formula.substr(0, kVal.size()) != kVal) return false;
  std::u16string_view digits = formula.substr(kVal.size());
  const bool negative = !digits.empty() && digits.front() == u'-';
  if (negative || (!digits.empty() && digits.front() == u'+')) digits.remove_prefix(1);
  if (digits.empty()) return false;
  // Holds n down while the remaining digits are still checked. However long the number is, neither
  // n * 10 nor the later n * 216 can overflow 64 bits.
  constexpr int64_t kCap = int64_t{1} << 40;
  int64_t n = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    n = std::min(n * 10 + (c - u'0'), kCap);
  }
  // 21600 / 100000 is 216 / 1000: "val 50000" gives 10800 and "val 16667" gives 3600, the fraction
  // being dropped.
  const int64_t scaled = (negative ? -n : n) * 216 / 1000;
  // Still needed after the cap, since 2^40 scaled this way is about 237 thousand million, far
  // beyond 32 bits.
  value = static_cast<int32_t>(
      std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  return true;
}

// Only an empty name is turned into 0 here. For an unknown name the parser's own result comes
// back, which is why ArrowSize puts a floor of 0 under it.
int32_t ParsedOrZero(const std::u16string& name, int (*parse)(const char16_t*)) {
  return name.empty() ? 0 : parse(name.c_str());
}

// An arrow's size: width index + 3 x length index, a missing or unknown
// name counting 0.
int32_t ArrowSize(const std::u16string& width, const std::u16string& length) {
  // Width index 2 with length index 1 gives 2 + 3 x 1 = 5.
  return std::max(ParsedOrZero(width, ParseLineEndSize), 0) + 3 * std::max(ParsedOrZero(length, ParseLineEndSize), 0);
}

// Part of a pixel is dropped, not rounded.
int32_t PixelsOf(int32_t emu) { return emu / static_cast<int32_t>(cf::kEmuPerPixel); }

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t Short(int32_t value) {
  return static_cast<int16_t>(
      std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The text of the first run of the first paragraph of a text body element,
// each found by its element name; false when there is none.
bool FirstRunText(const CT_txBody& body, std::u16string& text) {
  // dynamic_cast passes a null pointer on as null, so a missing element and one of another class
  // both end in false, with text unchanged.
  const auto* paragraph = dynamic_cast<const CT_p*>(body.FindItem(u"a:p"));
  const auto* run = paragraph ? dynamic_cast<const CT_r*>(paragraph->FindItem(u"a:r")) : nullptr;
  if (!run) return false;
  text = run->GetRunText();
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Anchors

int CXlsObject::ComputeAnchor(ShapeRecord& record, const CXlsxSheetData& sheet, const RECT& range,
                              const DrawingOffsets& at) {
  // Columns without a width of their own or a sheet default are as wide as
  // the default font's measure makes them.
  const double fallbackWidth = GetDefaultColWidth() / 256;
  // The corners arrive in the order they were written, so left may be greater than right and top
  // greater than bottom. The anchor is written into the record itself.
  return cf::ComputeDrawingAnchor(record, sheet, range.left, range.top, range.right, range.bottom, at,
                                  GetDigitWidth(), fallbackWidth)
             ? 0
             : errParam;
}

// ---------------------------------------------------------------------------
// Adding

int CXlsObject::AddDrawing(DrawingKind kind, INT type, std::u16string_view text, const DrawingOffsets& at,
                           ShapeRecord* record) {
  // Shared by the four Add methods. The checks and the anchor come first, then the record is
  // filled for its new kind, and last the sheet adds it. A failure in the checks leaves the record
  // untouched, but a failure in AddDrawingObject leaves it already rewritten.
  CXlsxSheetData* sheet = nullptr;
  if (CheckModelSheet(sheet)) return errSheetNo;  // also without a book
  if (!record) return errParam;
  // A picture needs a file name, while a text box may be added with an empty text.
  if (kind == DrawingKind::kImage && text.empty()) return errParam;
  // Reads as three cases: a line must pass IsLineType, a picture's type is ignored, and shapes and
  // text boxes must pass IsShapeType.
  if (kind == DrawingKind::kLine ? !IsLineType(type) : kind != DrawingKind::kImage && !IsShapeType(type))
    return errParam;
  RECT range{};
  // Asks for the corners as written, so that the direction of the reference reaches the anchor. A
  // name that is no variable is reported as errVarPoint.
  if (const int err = GetCurrentRange(range, true)) return err == errNotVariable ? errVarPoint : err;
  if (const int err = ComputeAnchor(*record, *sheet, range, at)) return err;

  // The record may come from an Add of another kind: what that set goes.
  const bool image = kind == DrawingKind::kImage;
  record->kind = image ? kShapeKindPicture : kShapeKindShape;
  // A picture is drawn in a plain rectangle, whatever type was passed.
  record->presetShape = image ? ParsePresetShape(u"rect") : type;
  record->path.assign(image ? text : std::u16string_view());
  record->isTextBox = kind == DrawingKind::kTextBox ? 1 : 0;
  // The text goes into the default run and not into a paragraph; for the other kinds it is
  // emptied, so that text from an earlier use of the record is not carried over.
  record->textBody.defaultRun.text.assign(kind == DrawingKind::kTextBox ? text : std::u16string_view());
  // Pointer and size are cleared together because GetShapeData reads imageSize bytes from
  // imageData. Nothing is freed here.
  record->imageData = nullptr;
  record->imageSize = 0;
  record->textBodyElement = nullptr;

  CXlsxSheetData::DrawingAddError why = CXlsxSheetData::DrawingAddError::kNone;
  // A picture file that cannot be read gets its own error, errDontOpen; any other refusal by the
  // sheet becomes errParam.
  if (!sheet->AddDrawingObject(record, &why))
    return why == CXlsxSheetData::DrawingAddError::kUnreadableFile ? errDontOpen : errParam;
  return 0;
}

HRESULT CXlsObject::AddImage(BSTR strFileName, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                             ShapeRecord* pVal) {
  return StoreFailure(
      AddDrawing(DrawingKind::kImage, 0, cf::BstrView(strFileName), {sx, sy, ex, ey, Width, Height}, pVal));
}

HRESULT CXlsObject::AddLine(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) {
  return StoreFailure(AddDrawing(DrawingKind::kLine, nType, {}, {sx, sy, ex, ey, Width, Height}, pVal));
}

HRESULT CXlsObject::AddShape(INT nType, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height, ShapeRecord* pVal) {
  return StoreFailure(AddDrawing(DrawingKind::kShape, nType, {}, {sx, sy, ex, ey, Width, Height}, pVal));
}

HRESULT CXlsObject::AddTextBox(INT nType, BSTR strText, INT sx, INT sy, INT ex, INT ey, INT Width, INT Height,
                               ShapeRecord* pVal) {
  return StoreFailure(
      AddDrawing(DrawingKind::kTextBox, nType, cf::BstrView(strText), {sx, sy, ex, ey, Width, Height}, pVal));
}

// ---------------------------------------------------------------------------
// Colours

int32_t CXlsObject::GetSchemeColor(int32_t scheme) {
  // An index outside the table gives -1, while a theme colour without a current book gives 0.
  if (scheme < 0 || scheme >= GetSchemeColorCount()) return -1;
  // The light and dark colours are the system's window colours.
  if (scheme == 1 || scheme == 2 || scheme == 13 || scheme == 14)
    return static_cast<int32_t>(GetSchemeColorDefault(scheme));
  const CXlsxBookData* book = CurrentBookData();
  return book ? static_cast<int32_t>(book->GetThemeColor(scheme)) : 0;
}

int32_t CXlsObject::DrawingColor(const ShapeColorRecord& color, int32_t shade, int32_t fallback) {
  // The order of choice is scheme colour, then RGB text, then fallback. Scheme 0 means that none
  // is set, although GetSchemeColor accepts that index. Luminance and shade apply to a scheme
  // colour alone. Red and blue are swapped because a Windows colour keeps red in its low byte:
  // 0xFF8000 becomes 0x0080FF.
  if (color.schemeColor != 0)
    return AdjustLuminance(SwapRedBlue(static_cast<uint32_t>(GetSchemeColor(color.schemeColor))), color.lumMod,
                           color.lumOff, shade);
  if (!color.rgb.empty()) return SwapRedBlue(cf::HexToInt(color.rgb));
  return fallback;
}

// ---------------------------------------------------------------------------
// Reading

int CXlsObject::ShapeAt(INT pos, const ShapeRecord*& shape) const {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return err;
  // May set shape to null and still return 0. The callers below check for that and answer S_OK
  // without filling their output.
  shape = sheet->GetShape(pos);
  return 0;
}

HRESULT CXlsObject::GetShapeCnt(INT* pCount, INT* pPos) {
  CXlsxSheetData* sheet = nullptr;
  // Starts an enumeration: the count and position 0. GetShapeType then moves the position on by
  // one per call, and GetShapeData takes a position.
  if (const int err = CheckModelSheet(sheet)) return StoreError(err);
  if (!pCount || !pPos) return StoreError(errParam);
  *pCount = sheet->GetShapeCount();
  *pPos = 0;
  return S_OK;
}

HRESULT CXlsObject::GetShapeType(INT* pType, INT* pPos) {
  if (const int err = CheckBook()) return StoreError(err);
  if (!pType || !pPos) return StoreError(errParam);
  *pType = 0;
  // Stops at the largest INT, since adding one to it would be undefined behaviour.
  if (*pPos < std::numeric_limits<INT>::max()) ++*pPos;
  return S_OK;
}

HRESULT CXlsObject::GetShapeData(INT Pos, ShapeDrawInfo* pShape, ShapeCellPos* pSpPos) {
  const ShapeRecord* shape = nullptr;
  if (const int err = ShapeAt(Pos, shape)) return StoreError(err);
  if (!pShape || !pSpPos) return StoreError(errParam);
  // With no shape at the position both structures keep what the caller put in them.
  if (!shape) return S_OK;
  const ShapeRecord& r = *shape;
  ShapeDrawInfo& info = *pShape;

  info.geometry = r.presetShape;
  info.adjust1 = info.adjust2 = 0;
  const char16_t* geometry = GetPresetShapeName(r.presetShape);
  for (const AdjustDefault& d : kAdjustDefaults) {
    // The name may be null for a type that has none; both adjust values then stay 0.
    if (geometry && d.geometry == geometry) {
      info.adjust1 = d.first;
      info.adjust2 = d.second;
    }
  }
  // Guides are taken by position, not by name, and replace a default only when their formula can
  // be read. For roundRect a first guide of "val 25000" turns 3600 into 5400; any other formula
  // leaves 3600.
  if (r.guides.size() >= 2) GuideAdjust(r.guides[1]->formula, info.adjust2);
  if (!r.guides.empty()) GuideAdjust(r.guides[0]->formula, info.adjust1);
  // The file counts in 1/60000 of a degree: 5400000 becomes 90. Fractions of a degree are lost.
  info.rotation = r.rotation / 60000;

  const ShapeLineRecord& line = r.line;
  // -1 stands for no line. Otherwise the line's own colour is used, and the colour of the style
  // reference when it has none.
  info.lineColor = line.noLine == 1 ? -1
                                    : DrawingColor(line.color, line.color.shade,
                                                   SwapRedBlue(GetSchemeColor(r.styleRefs[kStyleRefLine].schemeColor)));
  info.dash = ParsedOrZero(line.dash, ParsePresetDash);
  // Moves the numbering down by one: 0 and 1 both give 0, and 2 gives 1.
  info.compound = std::max(line.compound - 1, 0);
  // A width that is missing or not positive is replaced by one pixel, expressed in EMU.
  info.lineWidth = line.width > 0 ? line.width : static_cast<int32_t>(cf::kEmuPerPixel);
  // The head of the line is its start for the preview and the tail its end.
  info.startArrowType = ParsedOrZero(line.headType, ParseLineEndType);
  info.startArrowSize = ArrowSize(line.headWidth, line.headLength);
  info.endArrowType = ParsedOrZero(line.tailType, ParseLineEndType);
  info.endArrowSize = ArrowSize(line.tailWidth, line.tailLength);

  info.noFill = r.noFill;
  // A flag, not the amount: any alpha other than 0 gives 1.
  info.fillAlpha = r.fill.rgbAlpha != 0 ? 1 : 0;
  // Worked out even when noFill is set, so a reader has to look at noFill before using the colour.
  info.fillColor =
      DrawingColor(r.fill, r.fill.shade, SwapRedBlue(GetSchemeColor(r.styleRefs[kStyleRefFill].schemeColor)));

  info.textFlag = r.isTextBox;
  const auto& paragraphs = r.textBody.paragraphs;
  // A text box whose first paragraph has no runs is reported as having no text; one without any
  // paragraphs keeps its flag.
  if (info.textFlag && !paragraphs.empty() && paragraphs.front()->runs.empty()) info.textFlag = 0;
  const TextBodyRecord& body = r.textBody;
  // A stored 0 counts as not given and takes the default; 36000 EMU gives 10, which is one
  // millimetre.
  const auto inset = [](int32_t emu, int32_t fallback) { return emu != 0 ? emu / kEmuPerInsetUnit : fallback; };
  info.leftInset = inset(body.leftInset, kDefaultInsetLeftRight);
  info.topInset = inset(body.topInset, kDefaultInsetTopBottom);
  info.rightInset = inset(body.rightInset, kDefaultInsetLeftRight);
  info.bottomInset = inset(body.bottomInset, kDefaultInsetTopBottom);

  // The picture travels as its bytes: a bitmap becomes PNG, every other
  // format is handed on as it is stored.
  info.picture.clear();
  // Reset together with the bytes, so that a structure used for an earlier shape does not keep
  // that picture when this one has none.
  info.pictureFormat = cf::image::ImageFormat::kUnknown;
  if (r.kind == kShapeKindPicture && r.imageData && r.imageSize > 0) {
    const size_t size = static_cast<size_t>(r.imageSize);
    info.pictureFormat = cf::image::DetectFormat(r.imageData, size);
    const bool bitmap =
        info.pictureFormat == cf::image::ImageFormat::kBmp || info.pictureFormat == cf::image::ImageFormat::kDib;
    // If the conversion fails, the else branch hands on the original bytes, and pictureFormat
    // still names the bitmap format that was detected.
    if (bitmap && cf::image::BitmapToPng(r.imageData, size, info.picture)) {
      info.pictureFormat = cf::image::ImageFormat::kPng;
    } else {
      info.picture.assign(r.imageData, r.imageData + size);
    }
  }
  info.flipH = r.flipH;
  info.flipV = r.flipV;

  ShapeCellPos& pos = *pSpPos;
  pos.fromCol = r.from.col;
  pos.fromColOffset = PixelsOf(r.from.colOffset);
  pos.fromRow = r.from.row;
  pos.fromRowOffset = PixelsOf(r.from.rowOffset);
  // An end of -1 means not set, and each of the four values is tested separately. Without an end
  // cell the start cell is repeated, and without an end offset the shape's extent cx or cy takes
  // its place: from.col 3 with to.col -1 gives toCol 3.
  pos.toCol = r.to.col != -1 ? r.to.col : r.from.col;
  pos.toColOffset = PixelsOf(r.to.colOffset != -1 ? r.to.colOffset : r.cx);
  pos.toRow = r.to.row != -1 ? r.to.row : r.from.row;
  pos.toRowOffset = PixelsOf(r.to.rowOffset != -1 ? r.to.rowOffset : r.cy);
  return S_OK;
}

HRESULT CXlsObject::GetTextBoxInfo(INT nPos, TextBoxInfo* pData) {
  const ShapeRecord* shape = nullptr;
  if (const int err = ShapeAt(nPos, shape)) return StoreError(err);
  if (!pData) return StoreError(errParam);
  if (!shape) return S_OK;
  const TextBodyRecord& body = shape->textBody;
  pData->anchor = Short(body.anchor);
  pData->direction = Short(body.vertical);
  pData->paragraphCount = static_cast<int32_t>(body.paragraphs.size());
  // One entry per paragraph, in order. paragraphCount and these counts are the limits for the row
  // and col that GetTextBoxData accepts.
  pData->runCounts.clear();
  for (const auto& paragraph : body.paragraphs)
    pData->runCounts.push_back(static_cast<int32_t>(paragraph->runs.size()));
  // The first paragraph speaks for the whole box. If it is missing or has no runs, alignment keeps
  // the caller's value.
  if (!body.paragraphs.empty() && !body.paragraphs.front()->runs.empty())
    pData->alignment = Short(ParseTextAlign(body.paragraphs.front()->align.c_str()));
  return S_OK;
}

HRESULT CXlsObject::GetTextBoxData(INT nPos, INT row, INT col, TextRunInfo* pData) {
  const ShapeRecord* shape = nullptr;
  if (const int err = ShapeAt(nPos, shape)) return StoreError(err);
  if (!pData) return StoreError(errParam);
  if (!shape) return S_OK;
  const auto& paragraphs = shape->textBody.paragraphs;
  // Here row is the paragraph and col the run within it, both from 0. The order of the tests
  // matters: row must be known to be valid before its paragraph is indexed, and negative values
  // must go before the casts make them huge.
  if (row < 0 || static_cast<size_t>(row) >= paragraphs.size() || col < 0 ||
      static_cast<size_t>(col) >= paragraphs[static_cast<size_t>(row)]->runs.size())
    return StoreError(errParam);
  const TextRunRecord& run = *paragraphs[static_cast<size_t>(row)]->runs[static_cast<size_t>(col)];

  pData->text = run.text;
  // A text-box variable (found with its book's keyword): the record still
  // holds its name, the element the value written in its place.
  const CXlsxBookData* book = CurrentBookData();
  // Done for the first run alone, because the first run is what FirstRunText reads from the
  // element. If the element has no run, the record's text stays.
  if (row == 0 && col == 0 && shape->textBodyElement && book && StartsWithKeyWord(run.text, book->GetVarKeyWord()))
    FirstRunText(*shape->textBodyElement, pData->text);
  // From here to the underline, a property the run does not give is left alone, so the caller must
  // hand in a structure that already holds its defaults.
  if (!run.FontName().empty()) pData->fontName = run.FontName();
  // Stored in hundredths of a point: 1150 becomes 11.5.
  if (run.size != 0) pData->size = run.size / 100.0;
  // Bits are added and not cleared, so style should come in as 0; bold and italic together then
  // give 3.
  if (run.bold) pData->style |= 1;
  if (run.italic) pData->style |= 2;
  if (!run.underline.empty()) pData->underline = ParseCompoundLine(run.underline.c_str());
  // A run without a colour of its own is black.
  pData->color = DrawingColor(run.color, 0, 0);
  return S_OK;
}

HRESULT CXlsObject::GetObjectData(INT Pos, IUnknown** pStorage, LONG bOleFlg) {
  if (const int err = CheckBook()) return StoreError(err);
  return S_OK;
}
