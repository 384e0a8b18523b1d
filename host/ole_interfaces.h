// The interfaces through which a container hosts the control: its site and
// in-place site, the advise and property-change sinks, the object's OLE,
// control, view, quick-activation, persistence, property-page, class-info
// and property-browsing interfaces, and a storage of named streams. Each
// keeps the members a container here calls, with the component's own types
// where the platform's (window, device context, moniker) do not exist.
#pragma once

#include <cstdlib>
#include <string>

#include "host/control_site.h"
#include "platform/com/dispatch.h"
#include "platform/com/stream.h"
#include "platform/com/type_info.h"
#include "platform/com/unknown.h"

// The task allocator: what a callee hands out and the caller frees.
inline void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }
inline void CoTaskMemFree(void* block) { std::free(block); }

constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004u);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);

// Aspects of a view, and the ambient property a container answers for run time.
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DISPID DISPID_AMBIENT_USERMODE = -709;
// What GetMiscStatus tells a container about the control.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;
// The view's status: opaque and solid.
constexpr DWORD VIEWSTATUS_OPAQUE = 1;
constexpr DWORD VIEWSTATUS_SOLIDBKGND = 2;
// IProvideClassInfo2::GetGUID's kind: the default event interface.
constexpr DWORD GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct IOleClientSite : IUnknown {
  static constexpr GUID kIid = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;
};

struct IOleInPlaceSite : IUnknown {
  static constexpr GUID kIid = {0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetWindow(WindowHandle* window) = 0;
  // The object's place and the clipping rectangle, in the container's coordinates.
  virtual HRESULT GetWindowContext(RECT* position, RECT* clip) = 0;
  // The object asks to be placed at `position`.
  virtual HRESULT OnPosRectChange(const RECT* position) = 0;
};

struct IAdviseSink : IUnknown {
  static constexpr GUID kIid = {0x0000010F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // The object's look changed.
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;
};

struct IPropertyNotifySink : IUnknown {
  static constexpr GUID kIid = {0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT OnChanged(DISPID id) = 0;
  virtual HRESULT OnRequestEdit(DISPID id) = 0;
};

struct IOleObject : IUnknown {
  static constexpr GUID kIid = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(const char16_t* application, const char16_t* object) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT DoVerb(LONG verb, IOleClientSite* site, WindowHandle parent, const RECT* position) = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  // Sizes in HIMETRIC (0.01 mm).
  virtual HRESULT SetExtent(DWORD aspect, const cf::host::SizeL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, cf::host::SizeL* size) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
};

struct IOleControl : IUnknown {
  static constexpr GUID kIid = {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
  virtual HRESULT FreezeEvents(BOOL freeze) = 0;
};

struct IViewObjectEx : IUnknown {
  static constexpr GUID kIid = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
  // Draws the object into the drawing context, inside `bounds`.
  virtual HRESULT Draw(DWORD aspect, cf::host::IControlCanvas* canvas, const RECT* bounds) = 0;
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) = 0;
  virtual HRESULT GetExtent(DWORD aspect, cf::host::SizeL* size) = 0;
  virtual HRESULT GetViewStatus(DWORD* status) = 0;
};

// What a container hands a control it activates in one call, and what the
// control answers.
struct QACONTAINER {
  IOleClientSite* clientSite = nullptr;
  IAdviseSink* adviseSink = nullptr;
  IPropertyNotifySink* propertyNotifySink = nullptr;
  IUnknown* eventSink = nullptr;  // the container's sink of the control's events
};
struct QACONTROL {
  DWORD miscStatus = 0;
  DWORD viewStatus = 0;
  DWORD eventCookie = 0;
  DWORD propertyNotifyCookie = 0;
};

struct IQuickActivate : IUnknown {
  static constexpr GUID kIid = {0xCF51ED10, 0x62FE, 0x11CF, {0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0x36}};
  virtual HRESULT QuickActivate(const QACONTAINER* container, QACONTROL* control) = 0;
  virtual HRESULT SetContentExtent(const cf::host::SizeL* size) = 0;
  virtual HRESULT GetContentExtent(cf::host::SizeL* size) = 0;
};

struct IPersist : IUnknown {
  static constexpr GUID kIid = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

struct IPersistStream : IPersist {
  static constexpr GUID kIid = {0x00000109, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
};

struct IPersistStreamInit : IPersist {
  static constexpr GUID kIid = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(IStream* stream) = 0;
  virtual HRESULT Save(IStream* stream, BOOL clearDirty) = 0;
  virtual HRESULT GetSizeMax(ULONGLONG* size) = 0;
  virtual HRESULT InitNew() = 0;
};

// A storage: named streams of a container's document.
struct IStorage : IUnknown {
  static constexpr GUID kIid = {0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // A new, empty stream of that name (an existing one is emptied).
  virtual HRESULT CreateStream(const char16_t* name, IStream** stream) = 0;
  // The stream of that name, at its start: STG_E_FILENOTFOUND when there is none.
  virtual HRESULT OpenStream(const char16_t* name, IStream** stream) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
};

struct IPersistStorage : IPersist {
  static constexpr GUID kIid = {0x0000010A, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT InitNew(IStorage* storage) = 0;
  virtual HRESULT Load(IStorage* storage) = 0;
  virtual HRESULT Save(IStorage* storage, BOOL sameAsLoad) = 0;
  virtual HRESULT SaveCompleted(IStorage* storage) = 0;
  virtual HRESULT HandsOffStorage() = 0;
};

// A counted array of class identifiers, allocated with CoTaskMemAlloc.
struct CAUUID {
  ULONG cElems = 0;
  GUID* pElems = nullptr;
};
// Counted arrays of texts and of numbers, allocated with CoTaskMemAlloc
// (each text too).
struct CALPOLESTR {
  ULONG cElems = 0;
  char16_t** pElems = nullptr;
};
struct CADWORD {
  ULONG cElems = 0;
  DWORD* pElems = nullptr;
};

struct ISpecifyPropertyPages : IUnknown {
  static constexpr GUID kIid = {0xB196B28B, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT GetPages(CAUUID* pages) = 0;
};

struct IProvideClassInfo2 : IUnknown {
  static constexpr GUID kIid = {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
  // The type information of the control's default interface.
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
  virtual HRESULT GetGUID(DWORD kind, GUID* guid) = 0;
};

struct IPerPropertyBrowsing : IUnknown {
  static constexpr GUID kIid = {0x376BD3AA, 0x3845, 0x101B, {0x84, 0xED, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
  virtual HRESULT GetDisplayString(DISPID id, BSTR* text) = 0;
  virtual HRESULT MapPropertyToPage(DISPID id, CLSID* page) = 0;
  virtual HRESULT GetPredefinedStrings(DISPID id, CALPOLESTR* strings, CADWORD* cookies) = 0;
  virtual HRESULT GetPredefinedValue(DISPID id, DWORD cookie, VARIANT* value) = 0;
};

namespace cf::host {

// A storage over memory, for containers and tests.
ComPtr<IStorage> CreateMemoryStorage();

// Frees the texts and arrays GetPredefinedStrings handed out.
void FreePredefinedStrings(CALPOLESTR& strings, CADWORD& cookies);

}  // namespace cf::host
