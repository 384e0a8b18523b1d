// The canvas: its settings, its drawing methods and the records they make.
#include "render/view/xls_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/engine_errors.h"
#include "foundation/arg_readers.h"
#include "foundation/variant_args.h"
#include "platform/com/bstr.h"
#include "render/view/view_owner.h"
#include "render/view/xls_view.h"

namespace cf::render {
namespace {

using namespace canvas_field;

// In these tables the entries stand in the order of the method's own parameters, and the types
// agree with its signature: VT_R8 for a double, VT_BSTR for a text, VT_VARIANT for an argument
// that may be left out. A parameter added to a method needs its entry at the same place here.
constexpr DispatchParam kDrawParams[] = {
    {u"pDraw", VT_DISPATCH},          OptionalParam(u"x", VT_VARIANT),        OptionalParam(u"y", VT_VARIANT),
    OptionalParam(u"vWidth", VT_VARIANT), OptionalParam(u"vHeight", VT_VARIANT), OptionalParam(u"vBottom", VT_VARIANT),
    OptionalParam(u"vRepeatX", VT_VARIANT), OptionalParam(u"vRepeatY", VT_VARIANT)};
constexpr DispatchParam kMoveToParams[] = {{u"x", VT_R8}, {u"y", VT_R8}, OptionalParam(u"vArrow", VT_VARIANT)};
constexpr DispatchParam kLineToParams[] = {
    {u"x", VT_R8}, {u"y", VT_R8}, OptionalParam(u"vStyle", VT_VARIANT), OptionalParam(u"vWeight", VT_VARIANT),
    OptionalParam(u"vForeColor", VT_VARIANT), OptionalParam(u"vBackColor", VT_VARIANT),
    OptionalParam(u"vArrow", VT_VARIANT)};
constexpr DispatchParam kFillColorParams[] = {OptionalParam(u"vColor", VT_VARIANT),
                                              OptionalParam(u"vTranslucence", VT_VARIANT)};
constexpr DispatchParam kFillPatternParams[] = {OptionalParam(u"vPattern", VT_VARIANT),
                                                OptionalParam(u"vForeColor", VT_VARIANT),
                                                OptionalParam(u"vBackColor", VT_VARIANT)};
constexpr DispatchParam kFillTextureParams[] = {OptionalParam(u"vTexture", VT_VARIANT)};
constexpr DispatchParam kFillGradationParams[] = {OptionalParam(u"vType", VT_VARIANT),
                                                  OptionalParam(u"vColor1", VT_VARIANT),
                                                  OptionalParam(u"vColor2", VT_VARIANT)};
constexpr DispatchParam kTextOutParams[] = {
    {u"x", VT_R8}, {u"y", VT_R8}, {u"Text", VT_BSTR}, OptionalParam(u"vFontName", VT_VARIANT),
    OptionalParam(u"vFontPoint", VT_VARIANT), OptionalParam(u"vFontStyle", VT_VARIANT),
    OptionalParam(u"vUnderLine", VT_VARIANT), OptionalParam(u"vColor", VT_VARIANT)};
constexpr DispatchParam kTextRectParams[] = {
    {u"x", VT_R8}, {u"y", VT_R8}, {u"Width", VT_R8}, {u"Height", VT_R8}, OptionalParam(u"vHorz", VT_VARIANT),
    OptionalParam(u"vVert", VT_VARIANT), OptionalParam(u"vOrientation", VT_VARIANT), OptionalParam(u"vFit", VT_VARIANT)};
constexpr DispatchParam kTextOut2Params[] = {
    {u"Text", VT_BSTR}, OptionalParam(u"vFontName", VT_VARIANT), OptionalParam(u"vFontPoint", VT_VARIANT),
    OptionalParam(u"vFontStyle", VT_VARIANT), OptionalParam(u"vUnderLine", VT_VARIANT),
    OptionalParam(u"vColor", VT_VARIANT)};
constexpr DispatchParam kShapeParams[] = {
    {u"x", VT_R8}, {u"y", VT_R8}, {u"Width", VT_R8}, {u"Height", VT_R8}, OptionalParam(u"vShapeType", VT_VARIANT),
    OptionalParam(u"vLineStyle", VT_VARIANT), OptionalParam(u"vLineWeight", VT_VARIANT),
    OptionalParam(u"vLineForeColor", VT_VARIANT), OptionalParam(u"vLineBackColor", VT_VARIANT),
    OptionalParam(u"vAngle", VT_VARIANT), OptionalParam(u"vPoint", VT_VARIANT)};

using C = IXlsCanvas;
// Ties the name and number of a method to its parameter table. Callers bound early keep the
// numbers, so an existing number must stay with its method. WriteData and ReadData have no entry,
// which keeps them out of reach of calls by name.
constexpr DispatchMember kCanvasMembers[] = {
    DispMethod<&C::Draw>(u"Draw", 900, kDrawParams),
    DispMethod<&C::MoveTo>(u"MoveTo", 901, kMoveToParams),
    DispMethod<&C::LineTo>(u"LineTo", 902, kLineToParams),
    DispMethod<&C::FillColor>(u"FillColor", 903, kFillColorParams),
    DispMethod<&C::FillPattern>(u"FillPattern", 904, kFillPatternParams),
    DispMethod<&C::FillTexture>(u"FillTexture", 905, kFillTextureParams),
    DispMethod<&C::FillGradation>(u"FillGradation", 906, kFillGradationParams),
    DispMethod<&C::TextOut>(u"TextOut", 907, kTextOutParams),
    DispMethod<&C::TextRect>(u"TextRect", 908, kTextRectParams),
    DispMethod<&C::TextOut2>(u"TextOut2", 909, kTextOut2Params),
    DispMethod<&C::Shape>(u"Shape", 910, kShapeParams),
    DispMethod<&C::Initialize>(u"Initialize", 0x6002000D),
};

// The font every text method starts with.
constexpr char16_t kDefaultFont[] = u"ＭＳ Ｐゴシック";
// Counts the name without the 0 that Tagged puts after it. ReadFont cuts a longer name to this
// length, whereas a text over its own limit is refused with errParam.
constexpr size_t kMostFontUnits = 32;
// The longest text one record takes, in units.
constexpr size_t kMostTextUnits = 65535;

// A VARIANT whose value, read through references, is a flag.
bool IsBoolean(const VARIANT& v) {
  // The callers need this because a true flag reads as -1, the same number that otherwise means
  // "keep the setting". The depth limit ends the walk on a variant that refers to itself, and a
  // null reference counts as no flag.
  const VARIANT* p = &v;
  for (int depth = 0; p && p->vt == (VT_BYREF | VT_VARIANT) && depth < kMostArgumentDepth; ++depth) p = p->pvarVal;
  return p && (p->vt == VT_BOOL || p->vt == (VT_BYREF | VT_BOOL));
}

// The run units of a number, low unit first.
template <class T>
void PutUnits(std::u16string& out, T value) {
  // Copies the value's bytes as they lie in memory, so low unit first holds on a little-endian
  // machine. The size of T must be even, since bytes are taken in pairs. The double 10.0 gives the
  // four units 0, 0, 0, 0x4024.
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); i += 2) out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
}

}  // namespace

// Initialised at compile time, so the table is ready even for code that runs during static
// initialisation.
constinit const DispatchInterface kXlsCanvasInterface{u"IXlsCanvas", IXlsCanvas::kIid, kCanvasMembers};

// Takes the factor for the mode, multiplies, cuts the fraction and then limits the range. In mode
// 5, 2.5 becomes 6350; in mode 1, 100 becomes 176.38 and is cut to 176.
int32_t ToHimetric(double value, int32_t scaleMode) {
  // Stays in force for a mode without a case below: 1 mm is 100 units, so 10.5 gives 1050.
  double factor = 100.0;
  switch (scaleMode) {
    case 1: factor = 2540.0 / 1440.0; break;
    case 2: factor = 2540.0 / 72.0; break;
    case 5: factor = 2540.0; break;
    case 7: factor = 1000.0; break;
    default: break;
  }
  const double v = std::trunc(value * factor);
  // Has to come before the clamp, which lets NaN through; casting NaN to an integer is undefined.
  if (std::isnan(v)) return 0;
  // The limits are applied while the value is still a double, because casting one outside 32 bits
  // is undefined. An infinite value ends at the nearest limit.
  return static_cast<int32_t>(std::clamp(v, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

}  // namespace cf::render

using namespace cf::render;
using namespace cf::render::canvas_field;

cf::ComPtr<CXlsCanvas> CXlsCanvas::Create(CXlsView* view, IViewOwner* owner) {
  return cf::ComPtr<CXlsCanvas>::Attach(new CXlsCanvas(view, owner));
}

// Also run by the constructor. The fresh Settings object has empty font names, so the default font
// must be set after the assignment. No record is made, so what was drawn before stays as it is.
HRESULT CXlsCanvas::Initialize() {
  m_settings = Settings();
  m_settings.textOut.name = kDefaultFont;
  m_settings.textOut2.name = kDefaultFont;
  return S_OK;
}

// Asked anew for each conversion, so a change of scale counts from the next value on. Mode 6,
// millimetres, stands when there is no owner or the owner writes nothing.
int32_t CXlsCanvas::ScaleMode() {
  LONG mode = 6;
  if (m_owner) m_owner->GetScaleMode(&mode);
  return mode;
}

// The kept weight is in scale units, so it is converted with the scale in force now, not the one
// in force when it was set. One hundredth of a millimetre is 360 EMU: in millimetres a kept 500 is
// 0.5, then 50, then 18000.
int32_t CXlsCanvas::WeightEmu(int32_t kept) {
  const int64_t himetric = Himetric(kept / 1000.0);
  // The product is formed in 64 bits because a large weight times 360 does not fit in 32.
  return static_cast<int32_t>(std::clamp<int64_t>(himetric * 360, INT32_MIN, INT32_MAX));
}

// Success comes through here too, as number 0, so the owner is told of a drawing call that worked
// as well as of one that failed. After Detach the number is turned into a result without the
// owner.
HRESULT CXlsCanvas::Report(ULONG number) {
  if (m_owner) return m_owner->SetErrorNo(number);
  return ViewErrorResult(number);
}

// The callers have already stored their new settings by now, so these stay in force for later
// calls even when the view refuses the record or there is no view.
HRESULT CXlsCanvas::Put(CanvasRecord record) {
  if (!m_view) return Report(errNotOpen);
  return Report(static_cast<ULONG>(m_view->PutCanvasData(std::move(record))));
}

namespace {

// Takes a value read unless it is -1, which keeps the setting.
template <class T, class V>
void Take(T& setting, V value) {
  // The comparison is made in the type of the value read, before narrowing. A 255 for an 8-bit
  // setting is therefore stored and not mistaken for -1.
  if (value != static_cast<V>(-1)) setting = static_cast<T>(value);
}

// The first reader's number, in parameter order.
template <class... R>
ULONG FirstError(const R&... readers) {
  // The fold runs from left to right and holds on to the first nonzero number: 0, 13, 5 gives 13.
  // The order in which a caller lists its readers thus decides which error is reported.
  ULONG error = 0;
  ((error = error ? error : readers.Error()), ...);
  return error;
}

}  // namespace

HRESULT CXlsCanvas::MoveTo(double x, double y, VARIANT arrow) {
  // The pattern of the drawing methods with settings: the kept setting is the reader's fallback
  // for an argument left out, all readers are checked, and then the settings change. A bad
  // argument therefore leaves the settings untouched and makes no record.
  const CArgLong a(&arrow, m_settings.moveArrow);
  if (const ULONG error = FirstError(a)) return Report(error);
  Take(m_settings.moveArrow, a.GetValue());
  CanvasRecord record = CanvasRecord::Make(kCanvasMoveTo);
  record.SetI32(kX, Himetric(x));
  record.SetI32(kY, Himetric(y));
  record.SetI32(kArrow, m_settings.moveArrow);
  return Put(std::move(record));
}

HRESULT CXlsCanvas::LineTo(double x, double y, VARIANT style, VARIANT weight, VARIANT foreColor, VARIANT backColor,
                           VARIANT arrow) {
  Settings& s = m_settings;
  const CArgLong st(&style, s.lineStyle);
  // The weight is kept as a whole number of thousandths, so it is divided for the reader and
  // multiplied again when stored: 1.5 is kept as 1500.
  const CArgDouble w(&weight, s.lineWeight / 1000.0);
  // Colours are unsigned but read as LONG; the casts keep all 32 bits in both directions. The
  // colour 0xFFFFFFFF equals -1 and so means "keep".
  const CArgLong fore(&foreColor, static_cast<LONG>(s.lineFore)), back(&backColor, static_cast<LONG>(s.lineBack));
  const CArgLong a(&arrow, s.lineArrow);
  if (const ULONG error = FirstError(st, w, fore, back, a)) return Report(error);
  Take(s.lineStyle, st.GetValue());
  // The bounds of 2e9 lie inside the 32-bit range, so a huge weight is limited before the cast.
  if (w.GetValue() != -1.0) s.lineWeight = static_cast<int32_t>(std::clamp(std::trunc(w.GetValue() * 1000.0), -2e9, 2e9));
  Take(s.lineFore, fore.GetValue());
  Take(s.lineBack, back.GetValue());
  Take(s.lineArrow, a.GetValue());
  CanvasRecord record = CanvasRecord::Make(kCanvasLineTo);
  record.SetI32(kX, Himetric(x));
  record.SetI32(kY, Himetric(y));
  record.SetI32(kArrow, s.lineArrow);
  record.SetI32(kLineStyle, s.lineStyle);
  // Weights go into the record in EMU, unlike the coordinates above, which are in 0.01 mm.
  record.SetI32(kLineWeight, WeightEmu(s.lineWeight));
  record.SetU32(kLineFore, s.lineFore);
  record.SetU32(kLineBack, s.lineBack);
  return Put(std::move(record));
}

HRESULT CXlsCanvas::FillColor(VARIANT color, VARIANT translucence) {
  Settings& s = m_settings;
  const CArgLong c(&color, static_cast<LONG>(s.fillColor));
  const CArgBool t(&translucence, static_cast<LONG>(s.translucence));
  if (const ULONG error = FirstError(c, t)) return Report(error);
  Take(s.fillColor, c.GetValue());
  // A flag given as a boolean is always taken: true is -1.
  if (IsBoolean(translucence)) {
    // Bypasses Take, which would read true as "keep". True is stored as 0xFFFFFFFF and false as 0.
    s.translucence = static_cast<uint32_t>(t.GetValue());
  } else {
    Take(s.translucence, t.GetValue());
  }
  CanvasRecord record = CanvasRecord::Make(kCanvasFillColor);
  record.SetU32(kColor, s.fillColor);
  record.SetU32(kTranslucence, s.translucence);
  return Put(std::move(record));
}

// The pattern and its two colours are apart from the settings of the other fill methods. A colour
// fill in between does not disturb them, and a later call without arguments repeats the last
// pattern.
HRESULT CXlsCanvas::FillPattern(VARIANT pattern, VARIANT foreColor, VARIANT backColor) {
  Settings& s = m_settings;
  const CArgLong p(&pattern, static_cast<LONG>(s.pattern)), fore(&foreColor, static_cast<LONG>(s.patternFore)),
      back(&backColor, static_cast<LONG>(s.patternBack));
  if (const ULONG error = FirstError(p, fore, back)) return Report(error);
  Take(s.pattern, p.GetValue());
  Take(s.patternFore, fore.GetValue());
  Take(s.patternBack, back.GetValue());
  CanvasRecord record = CanvasRecord::Make(kCanvasFillPattern);
  record.SetU32(kPattern, s.pattern);
  record.SetU32(kPatternFore, s.patternFore);
  record.SetU32(kPatternBack, s.patternBack);
  return Put(std::move(record));
}

// Without an argument the kept texture is recorded again, 16384 until a call has changed it.
HRESULT CXlsCanvas::FillTexture(VARIANT texture) {
  const CArgLong t(&texture, static_cast<LONG>(m_settings.texture));
  if (const ULONG error = FirstError(t)) return Report(error);
  Take(m_settings.texture, t.GetValue());
  CanvasRecord record = CanvasRecord::Make(kCanvasFillTexture);
  record.SetU32(kTexture, m_settings.texture);
  return Put(std::move(record));
}

HRESULT CXlsCanvas::FillGradation(VARIANT type, VARIANT color1, VARIANT color2) {
  Settings& s = m_settings;
  const CArgLong t(&type, static_cast<LONG>(s.gradation)), c1(&color1, static_cast<LONG>(s.gradation1)),
      c2(&color2, static_cast<LONG>(s.gradation2));
  // Listed in parameter order, so a bad type is reported ahead of a bad colour.
  if (const ULONG error = FirstError(t, c1, c2)) return Report(error);
  Take(s.gradation, t.GetValue());
  Take(s.gradation1, c1.GetValue());
  Take(s.gradation2, c2.GetValue());
  CanvasRecord record = CanvasRecord::Make(kCanvasFillGradation);
  record.SetU32(kGradation, s.gradation);
  record.SetU32(kGradation1, s.gradation1);
  record.SetU32(kGradation2, s.gradation2);
  return Put(std::move(record));
}

ULONG CXlsCanvas::ReadFont(FontSettings& font, VARIANT& name, VARIANT& point, VARIANT& style, VARIANT& underline,
                           VARIANT& color) {
  cf::Bstr text;
  // The name is read first and its error wins over those of the numbers. Nothing is written to the
  // font until all five arguments have been read, so a failed call leaves it whole.
  const LONG textError = VariantToString(text.Put(), &name);
  const CArgDouble p(&point, font.point);
  const CArgLong st(&style, font.style), u(&underline, font.underline), c(&color, static_cast<LONG>(font.color));
  if (textError) return static_cast<ULONG>(textError);
  if (const ULONG error = FirstError(p, st, u, c)) return error;
  // A name left out or empty keeps the font; a longer one keeps 32 units.
  if (!text.View().empty()) font.name = std::u16string(text.View().substr(0, kMostFontUnits));
  Take(font.point, p.GetValue());
  Take(font.style, st.GetValue());
  Take(font.underline, u.GetValue());
  Take(font.color, c.GetValue());
  return 0;
}

namespace {

// The tagged text of a text record: the font, then the text (with its
// terminating 0 when asked).
std::u16string Tagged(const std::u16string& name, double point, uint8_t style, uint8_t underline, uint32_t color,
                      std::u16string_view text, bool terminated) {
  // Builds tag, value, tag, value in a fixed order. The numbers are raw units that may equal a
  // tag, so their fixed widths tell where the next tag stands. The body has no tag and follows the
  // underline value directly. Besides name and body there are 14 units: the 8-unit default font
  // with a 3-unit text and its terminator gives 8 + 14 + 3 + 1 = 26.
  std::u16string units;
  units.push_back(8);
  units += name;
  units.push_back(0);
  units.push_back(9);
  PutUnits(units, point);
  units.push_back(5);
  PutUnits(units, color);
  units.push_back(6);
  units.push_back(style);
  units.push_back(7);
  units.push_back(underline);
  units += text;
  if (terminated) units.push_back(0);
  return units;
}

}  // namespace

HRESULT CXlsCanvas::TextOut(double x, double y, BSTR text, VARIANT fontName, VARIANT fontPoint, VARIANT fontStyle,
                            VARIANT underline, VARIANT color) {
  // TextOut and TextOut2 keep separate fonts, so a font chosen for one does not carry over to the
  // other.
  FontSettings& f = m_settings.textOut;
  if (const ULONG error = ReadFont(f, fontName, fontPoint, fontStyle, underline, color)) return Report(error);
  const std::u16string_view body = cf::BstrView(text);
  // Checked after ReadFont, so font arguments given with an overlong text still take effect for
  // later calls.
  if (body.size() > kMostTextUnits) return Report(errParam);
  const std::u16string units = Tagged(f.name, f.point, f.style, f.underline, f.color, body, true);
  // The record is made with the size of the tagged text in bytes, two for a unit, so the units
  // must be complete before this call.
  CanvasRecord record = CanvasRecord::Make(kCanvasTextOut, static_cast<uint32_t>(units.size() * 2));
  record.SetI32(kX, Himetric(x));
  record.SetI32(kY, Himetric(y));
  record.SetTaggedText(units);
  return Put(std::move(record));
}

HRESULT CXlsCanvas::TextOut2(BSTR text, VARIANT fontName, VARIANT fontPoint, VARIANT fontStyle, VARIANT underline,
                             VARIANT color) {
  FontSettings& f = m_settings.textOut2;
  if (const ULONG error = ReadFont(f, fontName, fontPoint, fontStyle, underline, color)) return Report(error);
  const std::u16string_view body = cf::BstrView(text);
  if (body.size() > kMostTextUnits) return Report(errParam);
  // Unlike the text of TextOut, this one gets no terminating 0, and the record carries no
  // position, so its end follows from its size alone.
  const std::u16string units = Tagged(f.name, f.point, f.style, f.underline, f.color, body, false);
  CanvasRecord record = CanvasRecord::Make(kCanvasTextOut2, static_cast<uint32_t>(units.size() * 2));
  record.SetTaggedText(units);
  return Put(std::move(record));
}

HRESULT CXlsCanvas::TextRect(double x, double y, double width, double height, VARIANT horizontal, VARIANT vertical,
                             VARIANT orientation, VARIANT fit) {
  Settings& s = m_settings;
  // The vertical argument is one higher than the value kept: 1 stands for a kept 0 and 3 for a
  // kept 2. The fallback is raised by one here and the value lowered again when stored, with -1
  // tested before the subtraction.
  const CArgLong h(&horizontal, s.horizontal), v(&vertical, s.vertical + 1), o(&orientation, s.orientation);
  const CArgBool f(&fit, s.fit);
  if (const ULONG error = FirstError(h, v, o, f)) return Report(error);
  Take(s.horizontal, h.GetValue());
  if (v.GetValue() != -1) s.vertical = static_cast<uint8_t>(v.GetValue() - 1);
  Take(s.orientation, o.GetValue());
  // A flag given as a boolean is always taken: true is kept as 0xFF.
  if (IsBoolean(fit)) {
    // As in FillColor, a flag must not go through Take, or true would leave the old setting in
    // force.
    s.fit = static_cast<uint8_t>(f.GetValue());
  } else {
    Take(s.fit, f.GetValue());
  }
  CanvasRecord record = CanvasRecord::Make(kCanvasTextRect);
  record.SetI32(kX, Himetric(x));
  record.SetI32(kY, Himetric(y));
  record.SetI32(kWidth, Himetric(width));
  record.SetI32(kHeight, Himetric(height));
  record.SetU8(kHorizontal, s.horizontal);
  record.SetU8(kVertical, s.vertical);
  record.SetI32(kOrientation, s.orientation);
  record.SetU8(kFit, s.fit);
  return Put(std::move(record));
}

HRESULT CXlsCanvas::Shape(double x, double y, double width, double height, VARIANT shapeType, VARIANT lineStyle,
                          VARIANT lineWeight, VARIANT lineForeColor, VARIANT lineBackColor, VARIANT angle,
                          VARIANT point) {
  Settings& s = m_settings;
  // The line style, weight and colours of shapes are settings of their own; LineTo neither reads
  // nor changes them.
  const CArgLong t(&shapeType, s.shapeType), st(&lineStyle, s.shapeLineStyle);
  const CArgDouble w(&lineWeight, s.shapeLineWeight / 1000.0);
  const CArgLong fore(&lineForeColor, static_cast<LONG>(s.shapeFore)),
      back(&lineBackColor, static_cast<LONG>(s.shapeBack)), a(&angle, s.angle);
  const CArgDouble p(&point, s.adjust / 1000.0);
  if (const ULONG error = FirstError(t, st, w, fore, back, a, p)) return Report(error);
  const auto thousandths = [](double v) { return static_cast<int32_t>(std::clamp(std::trunc(v * 1000.0), -2e9, 2e9)); };
  Take(s.shapeType, t.GetValue());
  Take(s.shapeLineStyle, st.GetValue());
  if (w.GetValue() != -1.0) s.shapeLineWeight = thousandths(w.GetValue());
  Take(s.shapeFore, fore.GetValue());
  Take(s.shapeBack, back.GetValue());
  // Left out, the angle still keeps its setting, because that is the reader's fallback. Passing -1
  // sets an angle of -1 instead of keeping the old one.
  s.angle = a.GetValue();  // always taken, -1 included
  if (p.GetValue() != -1.0) s.adjust = thousandths(p.GetValue());
  CanvasRecord record = CanvasRecord::Make(kCanvasShape);
  record.SetI32(kX, Himetric(x));
  record.SetI32(kY, Himetric(y));
  record.SetI32(kWidth, Himetric(width));
  record.SetI32(kHeight, Himetric(height));
  record.SetI32(kShapeType, s.shapeType);
  record.SetI32(kShapeLineStyle, s.shapeLineStyle);
  record.SetI32(kShapeLineWeight, WeightEmu(s.shapeLineWeight));
  record.SetU32(kShapeFore, s.shapeFore);
  record.SetU32(kShapeBack, s.shapeBack);
  record.SetI32(kShapeAngle, s.angle);
  // Kept in thousandths like the weight but recorded in 0.01 mm, not EMU: with a millimetre scale
  // a kept 2500 is 2.5 and becomes 250.
  record.SetI32(kShapeAdjust, Himetric(s.adjust / 1000.0));
  return Put(std::move(record));
}

HRESULT CXlsCanvas::Draw(IDispatch* object, VARIANT x, VARIANT y, VARIANT width, VARIANT height, VARIANT bottom,
                         VARIANT repeatX, VARIANT repeatY) {
  if (!object) return Report(errCanvasObject);
  // The fallbacks are constants: Draw neither reads nor changes the kept settings, so one call has
  // no effect on the next. A width or height of -1 counts as left out.
  const CArgDouble px(&x, 0.0), py(&y, 0.0), w(&width, -1.0), h(&height, -1.0);
  const CArgBool b(&bottom, 0);
  const CArgLong rx(&repeatX, 1), ry(&repeatY, 1);
  if (const ULONG error = FirstError(px, py, w, h, b, rx, ry)) return Report(error);

  // Only a picture makes a figure here: no OLE server draws into this
  // system's device contexts.
  cf::ComPtr<cf::gdi::IPicture> picture;
  // The call may succeed and still leave no pointer, so both are tested before the picture is
  // used.
  if (FAILED(object->QueryInterface(cf::gdi::IPicture::kIid, reinterpret_cast<void**>(picture.Put()))) || !picture)
    return Report(errCanvasObject);
  LONG pw = 0, ph = 0;
  picture->get_Width(&pw);
  picture->get_Height(&ph);
  const bool widthGiven = w.GetValue() != -1.0, heightGiven = h.GetValue() != -1.0;
  // Starts from the picture's own size, used when neither side is given. The 64 bits hold the
  // products of two 32-bit sizes formed below.
  int64_t cx = pw, cy = ph;
  if (widthGiven) {
    // With a picture of 2000 by 1000 and a width of 50 mm, cx is 5000 and cy becomes 5000 * 1000 /
    // 2000 = 2500.
    cx = Himetric(w.GetValue());
    // The other side keeps the picture's proportions; a picture without
    // width (or height) keeps its own.
    if (!heightGiven) cy = pw != 0 ? cx * ph / pw : ph;
  }
  // When both sides are given, each is taken as it is and the picture may be stretched; the
  // proportion rule works for a single given side.
  if (heightGiven) {
    cy = Himetric(h.GetValue());
    if (!widthGiven) cx = ph != 0 ? cy * pw / ph : pw;
  }
  // A very narrow or flat picture can give a computed side beyond 32 bits, which is limited here.
  const auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  CanvasRecord record = CanvasRecord::Make(kCanvasPicture);
  record.SetI32(kX, Himetric(px.GetValue()));
  record.SetI32(kY, Himetric(py.GetValue()));
  record.SetI32(kWidth, clamp32(cx));
  record.SetI32(kHeight, clamp32(cy));
  record.SetU8(kBottom, static_cast<uint8_t>(b.GetValue()));
  // A repeat of -1 means one, the same as leaving it out; other numbers, 0 included, go into the
  // record unchanged.
  record.SetI32(kRepeatX, rx.GetValue() == -1 ? 1 : rx.GetValue());
  record.SetI32(kRepeatY, ry.GetValue() == -1 ? 1 : ry.GetValue());
  // Hands the picture's reference to the record, so the size must have been read before this and
  // the pointer is not used afterwards.
  record.SetPicture(std::move(picture));
  // The view's answer is not looked at: the figure is taken.
  if (m_view) m_view->PutCanvasData(std::move(record));
  // Success is reported even after Detach, where the methods that go through Put report
  // errNotOpen.
  return Report(0);
}

// Works on its arguments alone, without view, owner or settings, so it can still be called after
// Detach. Its result goes straight to the caller and not through Report.
HRESULT CXlsCanvas::WriteData(const CanvasRecord& record, uint32_t* chain, PageStore* store) {
  if (!chain || !store) return E_POINTER;
  return WriteCanvasRecord(*store, record, *chain) ? S_OK : E_FAIL;
}

// A null argument gives E_POINTER before the store is touched; a record that cannot be read gives
// E_FAIL.
HRESULT CXlsCanvas::ReadData(CanvasRecord* record, uint32_t* position, PageStore* store) {
  if (!record || !position || !store) return E_POINTER;
  return ReadCanvasRecord(*store, *position, *record) ? S_OK : E_FAIL;
}
