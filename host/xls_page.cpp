// The page and page-attribute objects: the page steps of the control and
// the page setup of the open page workbook through the engine.
#include "host/xls_page.h"

#include <cmath>
#include <limits>

#include "engine/engine_errors.h"
#include "engine/xls_interface.h"
#include "foundation/variant_args.h"
#include "host/arg_readers.h"
#include "host/host_texts.h"
#include "host/sheetcast_interface.h"
#include "host/text_convert.h"
#include "model/formula/cell_ref.h"

namespace cf::host {

namespace {

using P = IXlsPage;
using A = IXlsPageAttr;
constexpr DispatchParam kBeginParams[] = {{u"strSheetName", VT_BSTR}, {u"strPage", VT_BSTR}};
constexpr DispatchParam kNameParams[] = {{u"newVal", VT_BSTR}};
constexpr DispatchParam kStartParams[] = {{u"nRow", VT_I4}, {u"nCount", VT_I4}};
constexpr DispatchParam kNextParams[] = {{u"bBreak", VT_BOOL}};
// Name has a put entry and no get, so a script can set the sheet name but not read it back; Attr
// and TotalCount are the other way round.
constexpr DispatchMember kPageMembers[] = {
    DispMethod<&P::Begin>(u"Begin", 700, kBeginParams),
    DispMethod<&P::End>(u"End", 701),
    DispGet<&P::get_Attr>(u"Attr", 702),
    DispGet<&P::get_TotalCount>(u"TotalCount", 703),
    DispPut<&P::put_Name>(u"Name", 704, kNameParams),
    DispMethod<&P::Start>(u"Start", 705, kStartParams),
    DispMethod<&P::Next>(u"Next", 706, kNextParams),
};

// Every parameter here is optional, so a script may name just the one it wants to change; Size
// fills the others with -2.
constexpr DispatchParam kSizeParams[] = {OptionalParam(u"vOrientation", VT_VARIANT),
                                         OptionalParam(u"vZoom", VT_VARIANT),
                                         OptionalParam(u"vPaperSize", VT_VARIANT)};
constexpr DispatchParam kMarginParams[] = {
    OptionalParam(u"vLeft", VT_VARIANT),   OptionalParam(u"vRight", VT_VARIANT),
    OptionalParam(u"vTop", VT_VARIANT),    OptionalParam(u"vBottom", VT_VARIANT),
    OptionalParam(u"vHeader", VT_VARIANT), OptionalParam(u"vFooter", VT_VARIANT)};
constexpr DispatchParam kSectionParams[] = {OptionalParam(u"vLeft", VT_VARIANT),
                                            OptionalParam(u"vCenter", VT_VARIANT),
                                            OptionalParam(u"vRight", VT_VARIANT)};
constexpr DispatchParam kLongParam[] = {{u"newVal", VT_I4}};
constexpr DispatchParam kSizeFreeParams[] = {{u"dWidth", VT_R8}, {u"dHeight", VT_R8}, {u"strPaperName", VT_BSTR}};
constexpr DispatchParam kSize2Params[] = {OptionalParam(u"vOrientation", VT_VARIANT),
                                          OptionalParam(u"vZoom", VT_VARIANT),
                                          OptionalParam(u"vPaperName", VT_VARIANT)};
constexpr DispatchParam kAreaParams[] = {{u"sx", VT_I4}, {u"sy", VT_I4}, {u"ex", VT_I4}, {u"ey", VT_I4}};
// The order is both y values, then both x values, unlike kAreaParams above. It has to stay the
// order of the parameters of PrintTitle, since these names describe its arguments by position.
constexpr DispatchParam kTitleParams[] = {{u"sy", VT_I4}, {u"ey", VT_I4}, {u"sx", VT_I4}, {u"ex", VT_I4}};
constexpr DispatchMember kPageAttrMembers[] = {
    DispMethod<&A::Size>(u"Size", 800, kSizeParams),
    DispMethod<&A::Margin>(u"Margin", 801, kMarginParams),
    DispMethod<&A::Header>(u"Header", 803, kSectionParams),
    DispMethod<&A::Footer>(u"Footer", 804, kSectionParams),
    DispPut<&A::put_Center>(u"Center", 802, kLongParam),
    DispPut<&A::put_PageOrder>(u"PageOrder", 805, kLongParam),
    DispMethod<&A::SizeFree>(u"SizeFree", 806, kSizeFreeParams),
    DispMethod<&A::Size2>(u"Size2", 808, kSize2Params),
    DispMethod<&A::PrintArea>(u"PrintArea", 809, kAreaParams),
    DispMethod<&A::PrintTitle>(u"PrintTitle", 810, kTitleParams),
};

// The printer-name buffer of the paper lookups.
constexpr LONG kPrinterNameBytes = 260;

// A paper side in tenths of a millimetre, or nothing when it is no number
// a paper could have.
std::optional<INT> Tenths(double millimetres) {
  // Digits past the tenth are cut, not rounded: 215.97 mm gives 2159, and 210 mm gives 2100.
  const double tenths = std::trunc(millimetres * 10);
  // The range is tested while the value is still a double, because casting one that does not fit
  // an INT is undefined. A NaN would pass both comparisons, so isfinite has to catch it. Zero is
  // let through.
  if (!std::isfinite(tenths) || tenths < 0 || tenths > std::numeric_limits<INT>::max()) return std::nullopt;
  return static_cast<INT>(tenths);
}

}  // namespace

constinit const DispatchInterface kXlsPageInterface{u"IXlsPage", kIidIXlsPage, kPageMembers};
constinit const DispatchInterface kXlsPageAttrInterface{u"IXlsPageAttr", kIidIXlsPageAttr, kPageAttrMembers};

// One U+FFE5 anywhere refuses the name before CheckSheetName is asked; for the rest, a nonzero
// answer from that function means the name may be used.
bool IsPageSheetName(std::u16string_view name) {
  // The yen sign stands for the backslash in Japanese text.
  if (name.find(u'\uFFE5') != std::u16string_view::npos) return false;
  return CheckSheetName(name) != 0;
}

}  // namespace cf::host

using namespace cf::host;

// ---------------------------------------------------------------------------
// CXlsPage

cf::ComPtr<CXlsPage> CXlsPage::Create(ISheetcast* owner) { return cf::ComPtr<CXlsPage>::Attach(new CXlsPage(owner)); }

// The attribute object is made along with the page and given the same control, so get_Attr hands
// out the same object each time.
CXlsPage::CXlsPage(ISheetcast* owner) : ControlPart(owner), m_attr(CXlsPageAttr::Create(owner)) {}

// The attribute object holds its own pointer to the control, and a script may keep that object
// longer than the page. Both must therefore be detached, or a late call on the attributes would
// reach a control that is gone.
void CXlsPage::Detach() {
  ControlPart::Detach();
  if (m_attr) m_attr->Detach();
}

HRESULT CXlsPage::Begin(BSTR sheetName, BSTR pages) {
  return m_owner ? m_owner->PageBegin(sheetName, pages) : CO_E_OBJNOTCONNECTED;
}

HRESULT CXlsPage::End() { return m_owner ? m_owner->PageEnd() : CO_E_OBJNOTCONNECTED; }

// There is no check for the control here: after Detach the attribute object is still given out,
// and its own methods answer that they are not connected.
HRESULT CXlsPage::get_Attr(IXlsPageAttr** attr) {
  if (!attr) return E_POINTER;
  *attr = nullptr;
  if (!m_attr) return E_UNEXPECTED;
  // QueryInterface adds the reference the caller has to release; m_attr keeps its own.
  m_attr->QueryInterface(IXlsPageAttr::kIid, reinterpret_cast<void**>(attr));
  return S_OK;
}

HRESULT CXlsPage::get_TotalCount(LONG* count) {
  if (!count) return E_POINTER;
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  m_owner->GetMaxPage(count);
  return S_OK;
}

// The name is copied to `text` for the checks alone; the control receives the caller's string. A
// name that is too long or has a forbidden character is reported as errParam and never reaches
// SetSheetName.
HRESULT CXlsPage::put_Name(BSTR name) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  std::u16string text;
  if (!ReadBoundedText(name, kMostSheetNameUnits, text) || !IsPageSheetName(text))
    return m_owner->SetErrorNo(errParam);
  return m_owner->SetSheetName(name);
}

HRESULT CXlsPage::Start(LONG row, LONG rowCount) {
  return m_owner ? m_owner->PageStart(row, rowCount) : CO_E_OBJNOTCONNECTED;
}

HRESULT CXlsPage::Next(VARIANT_BOOL pageBreak) {
  return m_owner ? m_owner->PageNext(pageBreak) : CO_E_OBJNOTCONNECTED;
}

// ---------------------------------------------------------------------------
// CXlsPageAttr

cf::ComPtr<CXlsPageAttr> CXlsPageAttr::Create(ISheetcast* owner) {
  return cf::ComPtr<CXlsPageAttr>::Attach(new CXlsPageAttr(owner));
}

// The value -2 marks an argument the caller left out. With only a paper size of 9 given, the
// engine gets SetPageMode2(-2, -2, 9, -2); the last -2 fills a position for which this method has
// no argument.
HRESULT CXlsPageAttr::Size(VARIANT orientation, VARIANT zoom, VARIANT paperSize) {
  IXlsObject* engine = Engine();
  if (!engine) return CO_E_OBJNOTCONNECTED;
  const CArgLong o(&orientation, -2), z(&zoom, -2), p(&paperSize, -2);
  // All arguments are read before the engine is called, so one unreadable value leaves the page
  // setup as it was. The first bad one in parameter order decides the error number.
  for (const CArgLong* arg : {&o, &z, &p})
    if (arg->Error()) return m_owner->SetErrorNo(arg->Error());
  return Report(engine->SetPageMode2(o.GetValue(), z.GetValue(), p.GetValue(), -2));
}

// Works as Size does, with -2 for each side left out: a left of 10 and a top of 15 alone become
// SetMargin2(10, -2, 15, -2, -2, -2). The values are read as LONG, so a margin carries no fraction
// to the engine.
HRESULT CXlsPageAttr::Margin(VARIANT left, VARIANT right, VARIANT top, VARIANT bottom, VARIANT header,
                             VARIANT footer) {
  IXlsObject* engine = Engine();
  if (!engine) return CO_E_OBJNOTCONNECTED;
  const CArgLong l(&left, -2), r(&right, -2), t(&top, -2), b(&bottom, -2), h(&header, -2), f(&footer, -2);
  for (const CArgLong* arg : {&l, &r, &t, &b, &h, &f})
    if (arg->Error()) return m_owner->SetErrorNo(arg->Error());
  return Report(
      engine->SetMargin2(l.GetValue(), r.GetValue(), t.GetValue(), b.GetValue(), h.GetValue(), f.GetValue()));
}

// The common path of Header and Footer, which differ only in `mode`: 0 for the header, 1 for the
// footer.
HRESULT CXlsPageAttr::HeaderFooter(const VARIANT& left, const VARIANT& center, const VARIANT& right, INT mode) {
  IXlsObject* engine = Engine();
  if (!engine) return CO_E_OBJNOTCONNECTED;
  LONG inBand = 0;
  m_owner->GetStatus(&inBand);
  // A nonzero status from the control refuses the change with errInStartNext, before any section
  // is read.
  if (inBand) return m_owner->SetErrorNo(errInStartNext);
  // An empty, null or left-out section gives no text.
  cf::Bstr texts[3];
  const VARIANT* sections[3] = {&left, &center, &right};
  for (int i = 0; i < 3; ++i) {
    BSTR text = nullptr;
    if (const LONG err = VariantToString(&text, sections[i])) return m_owner->SetErrorNo(static_cast<ULONG>(err));
    // Each text is owned as soon as it is read, so an early return on a later section still frees
    // those before it.
    texts[i] = cf::Bstr::Attach(text);
  }
  // Null and empty strings both become a null pointer, so the engine sees a single form of "no
  // text". The pointers are borrowed from `texts`, which must outlive the call below.
  const auto textOf = [](const cf::Bstr& b) -> const WCHAR* { return b.Get() && *b.Get() ? b.Get() : nullptr; };
  return Report(engine->SetHeaderFooter(textOf(texts[0]), textOf(texts[1]), textOf(texts[2]), mode));
}

HRESULT CXlsPageAttr::Header(VARIANT left, VARIANT center, VARIANT right) {
  return HeaderFooter(left, center, right, 0);
}

HRESULT CXlsPageAttr::Footer(VARIANT left, VARIANT center, VARIANT right) {
  return HeaderFooter(left, center, right, 1);
}

HRESULT CXlsPageAttr::put_Center(LONG center) {
  IXlsObject* engine = Engine();
  return engine ? Report(engine->SetPrintCenter(center)) : CO_E_OBJNOTCONNECTED;
}

// The order is the sixth argument of SetSheetMode; the five before it get the same -2 that marks a
// left-out value elsewhere in this class.
HRESULT CXlsPageAttr::put_PageOrder(LONG order) {
  IXlsObject* engine = Engine();
  return engine ? Report(engine->SetSheetMode(-2, -2, -2, -2, -2, order)) : CO_E_OBJNOTCONNECTED;
}

// Sets a paper by its measures in millimetres, under a name and for the printer the view reports.
HRESULT CXlsPageAttr::SizeFree(double width, double height, BSTR paperName) {
  IXlsObject* engine = Engine();
  if (!engine) return CO_E_OBJNOTCONNECTED;
  IReportView* view = nullptr;
  m_owner->GetXlsView(&view);
  // Zeroed so that it is a valid empty string when there is no view to fill it in.
  char printer[kPrinterNameBytes] = {};
  if (view) view->GetPrinterName(printer, kPrinterNameBytes);
  // The height goes first to the engine, as the length: a width of 210 and a height of 297 become
  // SetPaperSize(2970, 2100, ...). If either side is unusable, nothing is set.
  const auto length = Tenths(height), across = Tenths(width);
  if (!length || !across) return m_owner->SetErrorNo(errParam);
  // The converter owns the converted text, so it has to live until the engine call returns. A null
  // paper name is passed on as null, not as an empty text.
  CTextConvert name{cf::BstrView(paperName)};
  return Report(engine->SetPaperSize(*length, *across, paperName ? name.GetAnsi() : nullptr, printer));
}

// Like Size, but the paper is given by name and looked up through the view, and the orientation
// and zoom are read with CArgBool instead of CArgLong.
HRESULT CXlsPageAttr::Size2(VARIANT orientation, VARIANT zoom, VARIANT paperName) {
  IXlsObject* engine = Engine();
  if (!engine) return CO_E_OBJNOTCONNECTED;
  const CArgBool o(&orientation, -2), z(&zoom, -2);
  BSTR text = nullptr;
  const LONG nameError = VariantToString(&text, &paperName);
  // Taken into ownership before any error is looked at, so the text is freed on each of the
  // returns below.
  const cf::Bstr name = cf::Bstr::Attach(text);
  if (o.Error()) return m_owner->SetErrorNo(o.Error());
  if (z.Error()) return m_owner->SetErrorNo(z.Error());
  if (nameError) return m_owner->SetErrorNo(static_cast<ULONG>(nameError));
  IReportView* view = nullptr;
  m_owner->GetXlsView(&view);
  // Starts as "not found": without a view the lookup is skipped, and the method ends with S_OK and
  // no change.
  int32_t number = -1;
  CTextConvert ansi{name.View()};
  // The lookup is given an empty text rather than a null pointer when the conversion yields none.
  if (view) view->GetPaperNumber(ansi.GetAnsi() ? ansi.GetAnsi() : "", &number);
  // A paper the current printer does not have changes nothing.
  if (number == -1) return S_OK;
  return Report(engine->SetPageMode2(o.GetValue(), z.GetValue(), number, -2));
}

HRESULT CXlsPageAttr::PrintArea(LONG sx, LONG sy, LONG ex, LONG ey) {
  IXlsObject* engine = Engine();
  return engine ? Report(engine->SetPrintArea(sx, sy, ex, ey)) : CO_E_OBJNOTCONNECTED;
}

// Takes both y values first and then both x values, where PrintArea alternates x and y. All four
// are LONG, so the compiler would not notice a swapped order.
HRESULT CXlsPageAttr::PrintTitle(LONG sy, LONG ey, LONG sx, LONG ex) {
  IXlsObject* engine = Engine();
  return engine ? Report(engine->SetPrintTitle(sy, ey, sx, ex)) : CO_E_OBJNOTCONNECTED;
}
