// The output and start objects: arguments read with their defaults, then
// the control's step.
#include "host/xls_out.h"

#include <algorithm>
#include <cstdint>

#include "engine/engine_errors.h"
#include "foundation/variant_args.h"
#include "host/arg_readers.h"
#include "host/sheetcast_interface.h"
#include "host/text_convert.h"

namespace cf::host {

namespace {

using O = IXlsOut;
using S = IXlsStart;
constexpr DispatchParam kFileParams[] = {{u"strFileName", VT_BSTR}, OptionalParam(u"vFileType", VT_VARIANT)};
constexpr DispatchParam kPreviewParams[] = {OptionalParam(u"x", VT_VARIANT), OptionalParam(u"y", VT_VARIANT),
                                            OptionalParam(u"vWidth", VT_VARIANT),
                                            OptionalParam(u"vHeight", VT_VARIANT)};
constexpr DispatchParam kPrintParams[] = {OptionalParam(u"vDocumentName", VT_VARIANT),
                                          OptionalParam(u"vPage", VT_VARIANT), OptionalParam(u"vCopies", VT_VARIANT)};
// Cancel2 is the slot's only: no script reaches it by name.
constexpr DispatchMember kOutMembers[] = {
    DispMethod<&O::Cancel>(u"Cancel", 200),
    DispMethod<&O::File>(u"File", 201, kFileParams),
    DispMethod<&O::PreView>(u"PreView", 202, kPreviewParams),
    DispMethod<&O::DoPrint>(u"DoPrint", 203, kPrintParams),
    DispGet<&O::get_IsPrint>(u"IsPrint", 204),
};

constexpr DispatchParam kCreateParams[] = {OptionalParam(u"vVersion", VT_VARIANT)};
constexpr DispatchMember kStartMembers[] = {
    DispMethod<&S::File>(u"File", 500),
    DispMethod<&S::Embed>(u"Embed", 501),
    DispMethod<&S::Create>(u"Create", 502, kCreateParams),
};

// A text argument of DoPrint in the system code page: 0 with the text
// (null when it was left out), or the error number.
ULONG PrintText(const VARIANT& arg, std::string& text, bool& given) {
  BSTR wide = nullptr;
  if (const LONG err = VariantToString(&wide, &arg)) return static_cast<ULONG>(err);
  const cf::Bstr owned = cf::Bstr::Attach(wide);
  given = wide != nullptr;
  if (!given) return 0;
  CTextConvert convert{owned.View()};
  text.assign(convert.Ansi());
  // A text the code page cannot hold is refused, never printed altered.
  return convert.Failed() ? errParam : 0;
}

// Where a side of `size` starts to lie centred on a screen side of
// `screen` (toward zero, as a division does), in 64 bits and kept inside
// 32: a host's size of any value gives a place, never an overflow.
LONG Centred(LONG screen, LONG size) {
  const int64_t start = (int64_t{screen} - size) / 2;
  return static_cast<LONG>(std::clamp<int64_t>(start, INT32_MIN, INT32_MAX));
}

}  // namespace

constinit const DispatchInterface kXlsOutInterface{u"IXlsOut", kIidIXlsOut, kOutMembers};
constinit const DispatchInterface kXlsStartInterface{u"IXlsStart", kIidIXlsStart, kStartMembers};

}  // namespace cf::host

using namespace cf::host;

// ---------------------------------------------------------------------------
// CXlsOut

cf::ComPtr<CXlsOut> CXlsOut::Create(ISheetcast* owner, const IControlWindow* screen) {
  return cf::ComPtr<CXlsOut>::Attach(new CXlsOut(owner, screen));
}

HRESULT CXlsOut::Cancel() { return m_owner ? m_owner->OutCancel() : CO_E_OBJNOTCONNECTED; }

HRESULT CXlsOut::Cancel2() { return m_owner ? m_owner->OutCancel2() : CO_E_OBJNOTCONNECTED; }

HRESULT CXlsOut::get_IsPrint(LONG* printing) {
  if (!printing) return E_POINTER;
  *printing = 0;
  return m_owner ? m_owner->OutGetIsPrint(printing) : CO_E_OBJNOTCONNECTED;
}

HRESULT CXlsOut::File(BSTR fileName, VARIANT fileType) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  LONG version = 0;
  m_owner->GetFileType(&version);
  const CArgLong type(&fileType, version);
  if (type.Error()) return Report(type.Error());
  return m_owner->OutFile(fileName, type.GetValue());
}

HRESULT CXlsOut::PreView(VARIANT x, VARIANT y, VARIANT width, VARIANT height) {
  if (!m_owner || !m_screen) return CO_E_OBJNOTCONNECTED;
  LONG zoom = 0;
  m_owner->GetViewZoom(&zoom);
  const CArgLong w(&width, kDefaultPreviewWidth), h(&height, kDefaultPreviewHeight);
  // Centred on the screen with the size given or defaulted (the division
  // truncates toward zero).
  const SizeL screen = m_screen->ScreenSize();
  const CArgLong left(&x, Centred(screen.cx, w.GetValue())), top(&y, Centred(screen.cy, h.GetValue()));
  for (const CArgLong* arg : {&left, &top, &w, &h})
    if (arg->Error()) return Report(arg->Error());
  return m_owner->OutPreView(left.GetValue(), top.GetValue(), w.GetValue(), h.GetValue(), zoom);
}

HRESULT CXlsOut::DoPrint(VARIANT documentName, VARIANT pages, VARIANT copies) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  std::string document, range;
  bool hasDocument = false, hasRange = false;
  if (const ULONG err = PrintText(documentName, document, hasDocument)) return Report(err);
  if (const ULONG err = PrintText(pages, range, hasRange)) return Report(err);
  const CArgLong count(&copies, 0);
  if (count.Error()) return Report(count.Error());
  return m_owner->OutDoPrint(hasDocument ? document.c_str() : nullptr, hasRange ? range.c_str() : nullptr,
                             count.GetValue());
}

// ---------------------------------------------------------------------------
// CXlsStart

cf::ComPtr<CXlsStart> CXlsStart::Create(ISheetcast* owner) {
  return cf::ComPtr<CXlsStart>::Attach(new CXlsStart(owner));
}

HRESULT CXlsStart::File() { return m_owner ? m_owner->StartFile() : CO_E_OBJNOTCONNECTED; }

HRESULT CXlsStart::Embed() { return m_owner ? m_owner->StartEmbed(0, nullptr) : CO_E_OBJNOTCONNECTED; }

HRESULT CXlsStart::Create(VARIANT version) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  const CArgLong v(&version, kDefaultCreateVersion);
  if (v.Error()) return Report(v.Error());
  return m_owner->StartCreate(v.GetValue());
}
