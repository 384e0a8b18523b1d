// The drawing object: properties into the shape record, lengths into
// pixels, then one Add of the engine.
#include "host/xls_drawing.h"

#include <cmath>
#include <cstdio>

#include "engine/engine_errors.h"
#include "engine/xls_interface.h"
#include "foundation/variant_args.h"
#include "host/sheetcast_interface.h"
#include "model/workbook/enum_tables.h"

namespace cf::host {

namespace {

using D = IXlsDrawing;
// All six lengths are optional VARIANTs, in the order in which the Add methods put them into the
// array for Pixels: two start offsets, two end offsets, width, height.
constexpr DispatchParam kImageParams[] = {
    {u"strFileName", VT_BSTR},           OptionalParam(u"sxoff", VT_VARIANT), OptionalParam(u"syoff", VT_VARIANT),
    OptionalParam(u"exoff", VT_VARIANT), OptionalParam(u"eyoff", VT_VARIANT), OptionalParam(u"vWidth", VT_VARIANT),
    OptionalParam(u"vHeight", VT_VARIANT)};
// AddLine and AddShape have the same signature and share this list.
constexpr DispatchParam kLineParams[] = {
    {u"nType", VT_I4},                   OptionalParam(u"sxoff", VT_VARIANT), OptionalParam(u"syoff", VT_VARIANT),
    OptionalParam(u"exoff", VT_VARIANT), OptionalParam(u"eyoff", VT_VARIANT), OptionalParam(u"vWidth", VT_VARIANT),
    OptionalParam(u"vHeight", VT_VARIANT)};
constexpr DispatchParam kTextBoxParams[] = {{u"nType", VT_I4},
                                            {u"strText", VT_BSTR},
                                            OptionalParam(u"sxoff", VT_VARIANT),
                                            OptionalParam(u"syoff", VT_VARIANT),
                                            OptionalParam(u"exoff", VT_VARIANT),
                                            OptionalParam(u"eyoff", VT_VARIANT),
                                            OptionalParam(u"vWidth", VT_VARIANT),
                                            OptionalParam(u"vHeight", VT_VARIANT)};
// The properties can only be written; a script cannot read back what it has set. Methods are
// numbered from 930 and properties from 950.
constexpr DispatchMember kDrawingMembers[] = {
    DispPut<&D::put_LineColor>(u"LineColor", 950, kPutLong),
    DispPut<&D::put_LineWeight>(u"LineWeight", 951, kPutDouble),
    DispPut<&D::put_LineStyle>(u"LineStyle", 952, kPutLong),
    DispPut<&D::put_ArrowTypeS>(u"ArrowTypeS", 953, kPutLong),
    DispPut<&D::put_ArrowTypeE>(u"ArrowTypeE", 954, kPutLong),
    DispPut<&D::put_FillColor>(u"FillColor", 955, kPutLong),
    DispPut<&D::put_FontName>(u"FontName", 956, kPutText),
    DispPut<&D::put_FontPoint>(u"FontPoint", 957, kPutDouble),
    DispPut<&D::put_FontColor>(u"FontColor", 958, kPutLong),
    DispPut<&D::put_FontStyle>(u"FontStyle", 959, kPutLong),
    DispPut<&D::put_FontULine>(u"FontULine", 960, kPutLong),
    DispPut<&D::put_TextAnchor>(u"TextAnchor", 961, kPutLong),
    DispPut<&D::put_TextVertical>(u"TextVertical", 962, kPutLong),
    DispPut<&D::put_TextAlign>(u"TextAlign", 963, kPutLong),
    DispMethod<&D::Init>(u"Init", 930),
    DispMethod<&D::AddImage>(u"AddImage", 931, kImageParams),
    DispMethod<&D::AddLine>(u"AddLine", 932, kLineParams),
    DispMethod<&D::AddShape>(u"AddShape", 933, kLineParams),
    DispMethod<&D::AddTextBox>(u"AddTextBox", 934, kTextBoxParams),
};

// The widest line and the font sizes a host may set, in points.
constexpr double kMostLinePoints = 1584;
constexpr double kLeastFontPoints = 1;
constexpr double kMostFontPoints = 4000;
// There are 914400 EMU to the inch and 72 points, so 12700 to the point. The widest line, 1584
// points, comes to 20116800 and fits the int32_t width.
constexpr double kEmuPerPoint = 12700;

// The character set the drawing's fonts are written with. Their pitch
// family is left to the reader (a value above 52 makes openpyxl refuse the
// whole workbook); the typeface names the font.
constexpr int32_t kFontPitchFamily = -1;
constexpr int32_t kFontCharset = -128;

// An OLE colour (0x00BBGGRR, the high byte ignored) as "RRGGBB".
std::u16string RgbText(LONG color) {
  // Made unsigned so that the shifts bring in zeros even for a negative LONG.
  const auto c = static_cast<uint32_t>(color);
  char text[8];
  // The lowest byte is red and is printed first: 0x00FF8040 gives "4080FF". Each part is masked to
  // one byte, so the text is six digits and a terminator, which fits the buffer.
  std::snprintf(text, sizeof text, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return std::u16string(text, text + 6);
}

// A table's name, or no text for an index outside it.
std::u16string NameOr(const char16_t* name) { return name ? std::u16string(name) : std::u16string(); }

// The type, width and length of an arrow value.
void SetArrow(LONG value, std::u16string& type, std::u16string& width, std::u16string& length) {
  // Bits 0 to 3 pick the type, bits 4 and 5 the width, bits 6 and 7 the length; higher bits are
  // ignored. For example 146 (0x92) gives type 2, width 1 and length 2.
  type = NameOr(GetLineEndTypeName(value & 15));
  width = NameOr(GetLineEndSizeName((value & 48) >> 4));
  length = NameOr(GetLineEndSizeName((value & 192) >> 6));
}

}  // namespace

constinit const DispatchInterface kXlsDrawingInterface{u"IXlsDrawing", kIidIXlsDrawing, kDrawingMembers};

std::optional<INT> DrawingPixels(double length, LONG scaleMode) {
  // This has to come before the scaling: in inches the marker would otherwise turn into -96 and no
  // longer mean "not given".
  if (length == -1.0) return -1;
  double pixels = length;
  switch (scaleMode) {
    case 1:
      // With 1440 twips to the inch, 720 twips make 48 pixels.
      pixels = length * 96 / 1440;
      break;
    case 2:
      pixels = length * 96 / 72;
      break;
    case 5:
      pixels = length * 96;
      break;
    case 6:
      // 10 millimetres are 37.79 pixels and end up as 37.
      pixels = length * 96 / 25.4;
      break;
    case 7:
      pixels = length * 96 / 2.54;
      break;
    default:
      break;
  }
  // Cut toward zero only what an INT holds: larger values and NaN are refused.
  if (!(std::fabs(pixels) <= kMostDrawingPixels)) return std::nullopt;
  // The bound of 1e7 lies well inside an INT, so the cast is defined. The negated comparison above
  // is what catches NaN, since any comparison with NaN is false.
  return static_cast<INT>(std::trunc(pixels));
}

}  // namespace cf::host

using namespace cf::host;

cf::ComPtr<CXlsDrawing> CXlsDrawing::Create(ISheetcast* owner) {
  return cf::ComPtr<CXlsDrawing>::Attach(new CXlsDrawing(owner));
}

// A new object starts from the same defaults that Init brings back.
CXlsDrawing::CXlsDrawing(ISheetcast* owner) : ControlPart(owner) { Reset(); }

// Clear comes first because the lines after it set just the defaults that matter here: no fill, a
// black line and plain text without underline.
void CXlsDrawing::Reset() {
  m_record.Clear();
  m_record.noFill = 1;
  m_record.line.color.rgb = u"000000";
  TextRunRecord& run = m_record.textBody.defaultRun;
  // In hundredths of a point, so 11 points.
  run.size = 1100;
  run.bold = 0;
  run.italic = 0;
  run.underline.clear();
}

// Only the shape record goes back to its defaults; the remembered scale mode stays.
HRESULT CXlsDrawing::Init() {
  Reset();
  return S_OK;
}

HRESULT CXlsDrawing::put_LineColor(LONG color) {
  m_record.line.color.rgb = RgbText(color);
  return S_OK;
}

HRESULT CXlsDrawing::put_LineWeight(double points) {
  // Written as a negated range so that NaN is refused as well. A refused value leaves the earlier
  // width in place.
  if (!(points >= 0 && points <= kMostLinePoints)) return Report(errParam);
  // For example 0.75 points become 9525 EMU.
  m_record.line.width = static_cast<int32_t>(std::trunc(points * kEmuPerPoint));
  return S_OK;
}

HRESULT CXlsDrawing::put_LineStyle(LONG style) {
  ShapeLineRecord& line = m_record.line;
  if (style == 0) {
    line.noLine = 1;  // dash and compound stay for a later visible style
    return S_OK;
  }
  // The low four bits count dashes from 1 while the table starts at 0, and the bits above them are
  // the compound number. Style 35 (0x23) takes dash entry 2 and compound 2.
  line.dash = NameOr(GetPresetDashName((style & 15) - 1));
  line.compound = style >> 4;
  // Brings the line back after an earlier style 0.
  line.noLine = 0;
  return S_OK;
}

HRESULT CXlsDrawing::put_ArrowTypeS(LONG arrow) {
  ShapeLineRecord& line = m_record.line;
  // The start of the line is what DrawingML calls its head end, so the S arrow fills the head
  // fields and the E arrow the tail fields.
  SetArrow(arrow, line.headType, line.headWidth, line.headLength);
  return S_OK;
}

HRESULT CXlsDrawing::put_ArrowTypeE(LONG arrow) {
  ShapeLineRecord& line = m_record.line;
  SetArrow(arrow, line.tailType, line.tailWidth, line.tailLength);
  return S_OK;
}

HRESULT CXlsDrawing::put_FillColor(LONG color) {
  m_record.fill.rgb = RgbText(color);
  // Choosing a colour also switches the fill on; only Init switches it off again.
  m_record.noFill = 0;
  return S_OK;
}

HRESULT CXlsDrawing::put_FontName(BSTR name) {
  TextRunRecord& run = m_record.textBody.defaultRun;
  // Latin and East Asian characters have separate font entries in DrawingML. Setting both keeps
  // mixed text in one typeface.
  for (RunFontRecord* font : {&run.latin, &run.eastAsian}) {
    font->typeface.assign(cf::BstrView(name));
    font->pitchFamily = kFontPitchFamily;
    font->charset = kFontCharset;
  }
  return S_OK;
}

HRESULT CXlsDrawing::put_FontPoint(double points) {
  if (!(points >= kLeastFontPoints && points <= kMostFontPoints)) return Report(errParam);
  // Sizes are kept in hundredths of a point: 10.5 points become 1050.
  m_record.textBody.defaultRun.size = static_cast<int32_t>(std::trunc(points * 100));
  return S_OK;
}

HRESULT CXlsDrawing::put_FontColor(LONG color) {
  m_record.textBody.defaultRun.color.rgb = RgbText(color);
  return S_OK;
}

HRESULT CXlsDrawing::put_FontStyle(LONG style) {
  // Bold and italic are only ever set here; Init clears them.
  TextRunRecord& run = m_record.textBody.defaultRun;
  // The bits are independent: 3 sets both, 1 leaves italic as it was, and 0 changes nothing.
  if (style & 1) run.bold = 1;
  if (style & 2) run.italic = 1;
  return S_OK;
}

HRESULT CXlsDrawing::put_FontULine(LONG underline) {
  // The number is turned into its name at once, and one without a name leaves the underline text
  // empty.
  m_record.textBody.defaultRun.underline = NameOr(GetCompoundLineName(underline));
  return S_OK;
}

HRESULT CXlsDrawing::put_TextAnchor(LONG anchor) {
  // Anchor and direction are stored as plain numbers, unlike the alignment, which is stored as a
  // name.
  m_record.textBody.anchor = anchor;
  return S_OK;
}

HRESULT CXlsDrawing::put_TextVertical(LONG direction) {
  m_record.textBody.vertical = direction;
  return S_OK;
}

HRESULT CXlsDrawing::put_TextAlign(LONG align) {
  m_record.textBody.defaultRun.paragraphAlign = NameOr(GetTextAlignName(align));
  return S_OK;
}

// Works in two passes: first every VARIANT is read into a double or the -1 marker, then the scale
// mode is fetched once and applied to all six. The caller must have checked m_owner, which is used
// here without a test.
bool CXlsDrawing::Pixels(const VARIANT* const (&lengths)[6], INT (&pixels)[6]) {
  // A length that cannot be read, or a negative one, counts as not given.
  double values[6];
  for (int i = 0; i < 6; ++i) {
    double v = -1.0;
    // The marker is set again after a failed conversion, so nothing that the conversion left in v
    // can count as a length.
    if (VariantToDouble(&v, lengths[i]) != 0 || v < 0) v = -1.0;
    values[i] = v;
  }
  LONG mode = m_scaleMode;
  // A mode is taken over only on S_OK; otherwise the one from the last successful call, or the
  // initial 6, goes on being used.
  if (m_owner->GetScaleMode(&mode) == S_OK) m_scaleMode = mode;
  for (int i = 0; i < 6; ++i) {
    const std::optional<INT> p = DrawingPixels(values[i], m_scaleMode);
    // One length that is too large refuses the whole Add. The pixels array may be partly filled by
    // then and must not be used.
    if (!p) return false;
    pixels[i] = *p;
  }
  return true;
}

// The engine's refusals go through the error path like every other
// member's, so that a script sees an Add fail.

HRESULT CXlsDrawing::AddOfType(ShapeAdd add, LONG type, const VARIANT* const (&lengths)[6]) {
  // Tested before Pixels, which asks the owner for the scale mode.
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  INT p[6];
  if (!Pixels(lengths, p)) return Report(errParam);
  // The member pointer picks AddLine or AddShape, which take the same arguments. The engine gets
  // the address of the live record and not a copy, so the properties set so far apply to this Add
  // and remain for the next.
  return Forward([&](IXlsObject& e) { return (e.*add)(type, p[0], p[1], p[2], p[3], p[4], p[5], &m_record); });
}

HRESULT CXlsDrawing::AddImage(BSTR fileName, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff,
                              VARIANT width, VARIANT height) {
  // An image is named by a file instead of a type number, so it cannot go through AddOfType and
  // repeats its steps: owner, pixels, engine.
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  INT p[6];
  // The array holds the addresses of the by-value parameters, which outlive the call to Pixels.
  if (!Pixels({&sxoff, &syoff, &exoff, &eyoff, &width, &height}, p)) return Report(errParam);
  return Forward([&](IXlsObject& e) { return e.AddImage(fileName, p[0], p[1], p[2], p[3], p[4], p[5], &m_record); });
}

HRESULT CXlsDrawing::AddLine(LONG lineType, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff,
                             VARIANT width, VARIANT height) {
  return AddOfType(&IXlsObject::AddLine, lineType, {&sxoff, &syoff, &exoff, &eyoff, &width, &height});
}

HRESULT CXlsDrawing::AddShape(LONG shapeType, VARIANT sxoff, VARIANT syoff, VARIANT exoff, VARIANT eyoff,
                              VARIANT width, VARIANT height) {
  return AddOfType(&IXlsObject::AddShape, shapeType, {&sxoff, &syoff, &exoff, &eyoff, &width, &height});
}

HRESULT CXlsDrawing::AddTextBox(LONG shapeType, BSTR text, VARIANT sxoff, VARIANT syoff, VARIANT exoff,
                                VARIANT eyoff, VARIANT width, VARIANT height) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  INT p[6];
  // The lengths are converted before the engine is touched, so a refused length adds no box.
  if (!Pixels({&sxoff, &syoff, &exoff, &eyoff, &width, &height}, p)) return Report(errParam);
  return Forward(
      [&](IXlsObject& e) { return e.AddTextBox(shapeType, text, p[0], p[1], p[2], p[3], p[4], p[5], &m_record); });
}
