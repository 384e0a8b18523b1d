// The control as an ActiveX control: its site, extent and misc status, the
// object mode and the placement it asks of its container, drawing (the
// design-time icon, the frame in control mode, the view's page), quick
// activation, property pages, class information and property browsing.
#include <atomic>
#include <cstring>
#include <iterator>
#include <optional>

#include "engine/engine_errors.h"
#include "host/guids.h"
#include "host/host_texts.h"
#include "host/sheetcast.h"
#include "host/text_convert.h"

using namespace cf::host;

namespace {

// The icon: 28 pixels, which is 741 HIMETRIC at 96 dots per inch.
constexpr LONG kIconPixels = 28;
constexpr LONG kIconHimetric = 741;
// What the control tells a container about itself.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;
constexpr DWORD kViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
constexpr COLORREF kFramePen = 0x808080;
constexpr COLORREF kWhite = 0xFFFFFF;
// The strings and values a property browser offers for ObjectMode.
constexpr DISPID kObjectModeId = 102;
// The index of a text is the ObjectMode value it names. GetPredefinedStrings hands the index out
// as the cookie, and GetPredefinedValue turns the cookie back into the value.
constexpr const char16_t* kObjectModeTexts[] = {u"0 : Object", u"1 : Control"};

// The property the property page opens on, for the whole process.
std::atomic<DISPID> g_pageFocus{0};

// Allocated with the task allocator because the receiver frees it with CoTaskMemFree. Null when
// memory runs out.
char16_t* TaskCopy(std::u16string_view text) {
  auto* copy = static_cast<char16_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(char16_t)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  copy[text.size()] = 0;
  return copy;
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

namespace cf::host {
// 0 until MapPropertyToPage has been asked for property 100 or 101, then the one asked for last.
DISPID PropertyPageFocusTarget() { return g_pageFocus.load(); }
}  // namespace cf::host

// ---------------------------------------------------------------------------
// The container: run time or design time

namespace {

// The container's answer to the user-mode ambient property; nothing when
// there is no site or it does not answer.
std::optional<bool> AskUserMode(IOleClientSite* site) {
  if (!site) return std::nullopt;
  cf::ComPtr<IDispatch> ambient;
  if (FAILED(site->QueryInterface(IDispatch::kIid, reinterpret_cast<void**>(ambient.Put()))) || !ambient)
    return std::nullopt;
  cf::Variant value;
  DISPPARAMS none;
  if (FAILED(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                             value.Get(), nullptr, nullptr)))
    return std::nullopt;
  const VARIANT& v = *value.Get();
  // A container may answer with a boolean or a 32-bit integer, nonzero meaning run time. Another
  // type counts as no answer, and each caller then picks its own default.
  if (v.vt == VT_BOOL) return v.boolVal != 0;
  if (v.vt == VT_I4) return v.lVal != 0;
  return std::nullopt;
}

}  // namespace

// No answer counts as design time here, whereas Draw and OnWindowPosChanging take it as run time.
bool CSheetcast::ContainerInUserMode() { return AskUserMode(m_clientSite.Get()).value_or(false); }

// Tells two kinds of listener: the client site, if it implements IPropertyNotifySink itself, and
// the sinks advised on m_propertyEvents. The cast below requires that each of those was advised as
// an IPropertyNotifySink pointer.
void CSheetcast::NotifyPropertyChanged(DISPID id) {
  if (m_clientSite) {
    cf::ComPtr<IPropertyNotifySink> sink;
    if (SUCCEEDED(m_clientSite->QueryInterface(IPropertyNotifySink::kIid, reinterpret_cast<void**>(sink.Put()))) &&
        sink)
      sink->OnChanged(id);
  }
  m_propertyEvents.ForEachSink([id](IUnknown* sink) { static_cast<IPropertyNotifySink*>(sink)->OnChanged(id); });
}

// ---------------------------------------------------------------------------
// ObjectMode and the placement it asks for

HRESULT CSheetcast::put_ObjectMode(LONG value) {
  // At run time only the first write is taken; a later one changes nothing.
  if (m_objectModeWrites > 0 && AskUserMode(m_clientSite.Get()).value_or(false)) return Report(errPropDesign);
  // Stored before the placement, so the new mode stays in force even when PlaceForMode throws and
  // an error is reported.
  m_objectMode = value;
  ++m_objectModeWrites;
  try {
    return Report(static_cast<ULONG>(PlaceForMode(value)));
  } catch (...) {
    // The retry happens once. When the window route was already in use there is no other to fall
    // back on, and the exception ends as errAppError.
    if (m_useSitePlacement) {
      // The container's site failed us: place through the window from now on.
      m_useSitePlacement = false;
      try {
        return Report(static_cast<ULONG>(PlaceForMode(value)));
      } catch (...) {
      }
    }
    return Report(errAppError);
  }
}

// Shrinks the control to its icon in mode 0 and gives it back its kept extent in mode 1. The
// current rectangle comes from the container's in-place site, or from the window once
// m_useSitePlacement is off. If neither yields one, nothing is moved and m_extent is left alone.
HRESULT CSheetcast::PlaceForMode(LONG mode) {
  RECT r{};
  cf::ComPtr<IOleInPlaceSite> site;
  bool known = false;
  if (!m_useSitePlacement) {
    known = m_window->GetPlacement(&r);
  } else if (m_clientSite) {
    if (SUCCEEDED(m_clientSite->QueryInterface(IOleInPlaceSite::kIid, reinterpret_cast<void**>(site.Put()))) && site) {
      RECT clip{};
      known = SUCCEEDED(site->GetWindowContext(&r, &clip));
    }
  }
  if (known) {
    RECT placed = r;
    bool move = false;
    if (mode == 0) {
      // The size is kept before the control shrinks, since mode 1 restores it from m_extent; an
      // extent already set is not overwritten. A width below 30 is about that of the 28-pixel icon
      // and says nothing of the full size, so 300 by 200 is taken, giving an extent of 7800 by
      // 5200.
      if (m_extent.cx == 0) {
        LONG w = Width(r), h = Height(r);
        if (w < 30) {
          w = 300;
          h = 200;
        }
        m_extent = SizeL{w * 26, h * 26};  // pixels to HIMETRIC
      }
      placed.right = r.left + kIconPixels;
      placed.bottom = r.top + kIconPixels;
      move = true;
    } else if (mode == 1 && (m_extent.cx != 0 || m_extent.cy != 0)) {
      // HIMETRIC to pixels at 96 dots per inch, 2540 units to the inch, rounded down: an extent of
      // 7800 by 5200 gives 294 by 196 pixels.
      placed.right = r.left + m_extent.cx * 96 / 2540;
      placed.bottom = r.top + m_extent.cy * 96 / 2540;
      move = true;
    }
    if (move && m_window->Handle()) {
      // On the site route the container is asked to do the placing and the window is not moved
      // directly. Without a window handle neither happens.
      if (m_useSitePlacement && site) {
        site->OnPosRectChange(&placed);
      } else {
        m_window->Move(placed);
      }
    }
  }
  site.Reset();
  // Sent even when nothing was moved, because what Draw shows depends on the mode. The index -1
  // stands for the whole object.
  if (m_clientSite && m_viewSink) m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
  return 0;
}

// Returns true when it has changed the requested rectangle. It acts in mode 0 alone: at run time
// the window goes out of sight, at design time it is held to the icon's size with its top left
// corner kept. A request at (10, 20) sized 300 by 200 becomes (10, 20, 38, 48).
bool CSheetcast::OnWindowPosChanging(RECT& requested) {
  if (m_objectMode != 0) return false;
  if (AskUserMode(m_clientSite.Get()).value_or(true)) {
    requested = RECT{-100, -100, -100, -100};  // out of sight, no size
    return true;
  }
  if (Width(requested) == kIconPixels && Height(requested) == kIconPixels) return false;
  requested.right = requested.left + kIconPixels;
  requested.bottom = requested.top + kIconPixels;
  return true;
}

// ---------------------------------------------------------------------------
// IOleObject

HRESULT CSheetcast::SetClientSite(IOleClientSite* site) {
  m_clientSite = cf::ComPtr<IOleClientSite>(site);
  return S_OK;
}

HRESULT CSheetcast::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = m_clientSite.Get();
  // The caller receives a reference of its own to release. Without a site the result is S_OK with
  // a null pointer.
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT CSheetcast::Close(DWORD) {
  // A window is left standing while m_parentWindow is set. The save option has no effect.
  if (m_window->Handle() && !m_parentWindow) m_window->Destroy();
  return S_OK;
}

HRESULT CSheetcast::DoVerb(LONG, IOleClientSite* site, WindowHandle parent, const RECT* position) {
  // A site already set is kept; the one passed here fills in when there is none. The verb is
  // ignored, so each verb activates in place, and a window that exists is reused.
  if (site && !m_clientSite) m_clientSite = cf::ComPtr<IOleClientSite>(site);
  // Activation in place: the control's own window inside the container's.
  if (!m_window->Handle() && !m_window->Create(parent, true)) return E_FAIL;
  if (position) m_window->Move(*position);
  return S_OK;
}

HRESULT CSheetcast::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kClsidSheetcast;
  return S_OK;
}

HRESULT CSheetcast::SetExtent(DWORD, const SizeL* size) {
  if (!size) return E_POINTER;
  // The icon's own size comes back from containers: it is not the control's.
  if (size->cx == kIconHimetric && size->cy == kIconHimetric) return S_OK;
  // Keeping the icon's size out matters because GetExtent reports it in mode 0: a container that
  // hands it back would otherwise overwrite the extent PlaceForMode needs for mode 1.
  m_extent = *size;
  return S_OK;
}

HRESULT CSheetcast::GetExtent(DWORD, SizeL* size) {
  if (!size) return E_POINTER;
  *size = m_objectMode == 0 ? SizeL{kIconHimetric, kIconHimetric} : m_extent;
  return S_OK;
}

HRESULT CSheetcast::GetMiscStatus(DWORD, DWORD* status) {
  if (!status) return E_POINTER;
  *status = kMiscStatus;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IViewObjectEx

HRESULT CSheetcast::Draw(DWORD, IControlCanvas* canvas, const RECT* bounds) {
  if (!canvas || !bounds) return E_POINTER;
  const RECT& b = *bounds;
  // Without a container to say otherwise the control is in use, not designed.
  const bool designTime = !AskUserMode(m_clientSite.Get()).value_or(true);
  // At design time the box carries the caption; at run time it carries the page, or stays empty
  // until a view is loaded. Mode values other than 1 take the icon path below.
  if (m_objectMode == 1) {
    canvas->FramedWhiteBox(b);
    if (designTime) {
      canvas->CenteredText(b, kProductCaption);
    } else if (m_viewLoaded) {
      canvas->ViewPage(*m_view);
    }
    return S_OK;
  }
  if (!designTime) return S_OK;  // the icon is not shown at run time
  canvas->Frame(b);
  // A raised edge inside the frame: grey on the right and bottom, white on the left and top. With
  // bounds (0, 0, 28, 28) the right line runs from (26, 1) to (26, 26), and the bitmap starts
  // inside the edge at (2, 2).
  canvas->Line(b.right - 2, b.top + 1, b.right - 2, b.bottom - 2, kFramePen);
  canvas->Line(b.right - 2, b.bottom - 2, b.left + 1, b.bottom - 2, kFramePen);
  canvas->Line(b.left + 1, b.bottom - 2, b.left + 1, b.top + 1, kWhite);
  canvas->Line(b.left + 1, b.top + 1, b.right - 2, b.top + 1, kWhite);
  canvas->DesignBitmap(b.left + 2, b.top + 2);
  return S_OK;
}

HRESULT CSheetcast::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) {
  // One sink is held at a time: a new one replaces the old, and null ends the view notifications.
  m_viewSink = cf::ComPtr<IAdviseSink>(sink);
  m_viewSinkAspects = aspects;
  m_viewSinkFlags = flags;
  return S_OK;
}

HRESULT CSheetcast::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each out-parameter may be null and is then skipped. A sink handed out carries a reference for
  // the caller to release.
  if (aspects) *aspects = m_viewSinkAspects;
  if (flags) *flags = m_viewSinkFlags;
  if (sink) {
    *sink = m_viewSink.Get();
    if (*sink) (*sink)->AddRef();
  }
  return S_OK;
}

HRESULT CSheetcast::GetViewStatus(DWORD* status) {
  if (!status) return E_POINTER;
  *status = kViewStatus;
  return S_OK;
}

// ---------------------------------------------------------------------------
// IQuickActivate

HRESULT CSheetcast::QuickActivate(const QACONTAINER* container, QACONTROL* control) {
  if (!container || !control) return E_POINTER;
  *control = QACONTROL{};
  // The site is replaced even by null, unlike the sinks, which are left as they are when the
  // container gives none. The cookie of a sink not given stays 0 from the reset above.
  SetClientSite(container->clientSite);
  if (container->adviseSink) SetAdvise(DVASPECT_CONTENT, 0, container->adviseSink);
  if (container->eventSink) m_events.Advise(container->eventSink, &control->eventCookie);
  if (container->propertyNotifySink) m_propertyEvents.Advise(container->propertyNotifySink, &control->propertyNotifyCookie);
  control->miscStatus = kMiscStatus;
  control->viewStatus = kViewStatus;
  return S_OK;
}

// Goes through SetExtent, so the icon's size is ignored here too.
HRESULT CSheetcast::SetContentExtent(const SizeL* size) { return SetExtent(DVASPECT_CONTENT, size); }

HRESULT CSheetcast::GetContentExtent(SizeL* size) { return GetExtent(DVASPECT_CONTENT, size); }

// ---------------------------------------------------------------------------
// Property pages, class information, property browsing

HRESULT CSheetcast::GetPages(CAUUID* pages) {
  if (!pages) return E_POINTER;
  // The caller owns the array and frees it with CoTaskMemFree. On failure the count is 0, so there
  // is nothing to walk.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (!pages->pElems) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->pElems[0] = kClsidPropXlsxName;
  pages->cElems = 1;
  return S_OK;
}

HRESULT CSheetcast::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  return kSheetcastInterface.GetTypeInfo(0, info);
}

HRESULT CSheetcast::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  // The default event interface is the one kind answered; for others the GUID is cleared before
  // the error is returned.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = kDiidSheetcastEvents;
  return S_OK;
}

HRESULT CSheetcast::GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) {
  if (!strings || !cookies) return E_POINTER;
  *strings = CALPOLESTR{};
  *cookies = CADWORD{};
  if (id != kObjectModeId) return E_NOTIMPL;
  constexpr ULONG kCount = std::size(kObjectModeTexts);
  strings->pElems = static_cast<char16_t**>(CoTaskMemAlloc(kCount * sizeof(char16_t*)));
  cookies->pElems = static_cast<DWORD*>(CoTaskMemAlloc(kCount * sizeof(DWORD)));
  // Both counts are still 0 here, so the cleanup frees whichever array was obtained without
  // reading its uninitialised elements.
  if (!strings->pElems || !cookies->pElems) {
    FreePredefinedStrings(*strings, *cookies);
    return E_OUTOFMEMORY;
  }
  for (ULONG i = 0; i < kCount; ++i) {
    strings->pElems[i] = TaskCopy(kObjectModeTexts[i]);
    cookies->pElems[i] = i;
    // The counts grow with the filled slots, so a failure midway frees the texts made so far and
    // touches no unset pointer. If the second text fails the count is 2, and freeing its null slot
    // does nothing.
    strings->cElems = i + 1;
    cookies->cElems = i + 1;
    if (!strings->pElems[i]) {
      FreePredefinedStrings(*strings, *cookies);
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

HRESULT CSheetcast::GetDisplayString(DISPID id, BSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (id != kObjectModeId) return E_NOTIMPL;
  // put_ObjectMode stores values without a range check, so the array must not be indexed with a
  // value outside 0 and 1; such a value is shown as question marks.
  const bool known = m_objectMode >= 0 && m_objectMode < static_cast<LONG>(std::size(kObjectModeTexts));
  return HandOutText(known ? kObjectModeTexts[m_objectMode] : u"????", text);
}

HRESULT CSheetcast::GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* value) {
  if (!value) return E_POINTER;
  if (id != kObjectModeId) return E_NOTIMPL;
  // The incoming VARIANT is treated as uninitialised: its earlier contents are not released. The
  // cookie is returned as it came, without a check against the list.
  VariantInit(value);
  value->vt = VT_I4;
  value->lVal = static_cast<LONG>(cookie);
  return S_OK;
}

HRESULT CSheetcast::MapPropertyToPage(DISPID id, CLSID* page) {
  if (!page) return E_POINTER;
  if (id != 100 && id != 101) {
    *page = GUID_NULL;
    return E_NOTIMPL;
  }
  // Remembers which property was asked about, because 100 and 101 share one page;
  // PropertyPageFocusTarget reads it. A refused id leaves the earlier target in place.
  g_pageFocus = id;
  *page = kClsidPropXlsxName;
  return S_OK;
}
