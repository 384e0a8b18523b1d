// Error objects and the error object each thread keeps.
#include "platform/com/error_info.h"

#include <new>

namespace {

// Error objects are filled through ICreateErrorInfo and read back through IErrorInfo, two
// interfaces of one object with one reference count. The usual path is to create one, set its
// texts, query it for IErrorInfo and pass that to SetErrorInfo, which keeps it in a slot of the
// calling thread. GetErrorInfo on the same thread empties the slot, so a second call finds nothing
// until another object is set.
class ErrorObject final : public cf::RefCounted<ICreateErrorInfo>, public IErrorInfo {
 public:
  // ICreateErrorInfo and IErrorInfo share IUnknown's three members; both
  // bases forward them to the one count.
  HRESULT QueryInterface(REFIID iid, void** out) override { return cf::RefCounted<ICreateErrorInfo>::QueryInterface(iid, out); }
  ULONG AddRef() override { return cf::RefCounted<ICreateErrorInfo>::AddRef(); }
  ULONG Release() override { return cf::RefCounted<ICreateErrorInfo>::Release(); }

  HRESULT SetGUID(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  HRESULT SetSource(const char16_t* text) override { return Set(m_source, text); }
  HRESULT SetDescription(const char16_t* text) override { return Set(m_description, text); }
  HRESULT SetHelpFile(const char16_t* text) override { return Set(m_helpFile, text); }
  HRESULT SetHelpContext(DWORD context) override {
    m_helpContext = context;
    return S_OK;
  }

  HRESULT GetGUID(GUID* guid) override {
    if (!guid) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return Get(m_source, out); }
  HRESULT GetDescription(BSTR* out) override { return Get(m_description, out); }
  HRESULT GetHelpFile(BSTR* out) override { return Get(m_helpFile, out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    *out = m_helpContext;
    return S_OK;
  }

 protected:
  // The cast matters because IErrorInfo is the second base: its part of the object has its own
  // address, which a plain pointer to the object would miss.
  void* QueryOther(REFIID iid) override {
    return iid == IErrorInfo::kIid ? static_cast<IErrorInfo*>(this) : nullptr;
  }

 private:
  static HRESULT Set(cf::Bstr& field, const char16_t* text) {
    // Null text clears the field, while empty text becomes an allocated empty BSTR. A null field
    // after non-null text therefore means the allocation failed, and the old text is gone by then.
    field = text ? cf::Bstr::Attach(SysAllocString(text)) : cf::Bstr();
    return text && field.IsNull() ? E_OUTOFMEMORY : S_OK;
  }
  static HRESULT Get(const cf::Bstr& field, BSTR* out) {
    if (!out) return E_INVALIDARG;
    *out = field.IsNull() ? nullptr : cf::AllocBstr(field.View());
    return S_OK;
  }

  GUID m_guid;
  cf::Bstr m_source;
  cf::Bstr m_description;
  cf::Bstr m_helpFile;
  DWORD m_helpContext = 0;
};

// Each thread's error object; released when the thread ends.
thread_local cf::ComPtr<IErrorInfo> t_errorInfo;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (!out) return E_INVALIDARG;
  *out = new (std::nothrow) ErrorObject();
  return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  t_errorInfo = cf::ComPtr<IErrorInfo>(info);
  return S_OK;
}

// Detach hands the slot's reference to the caller, who must release it.
HRESULT GetErrorInfo(ULONG, IErrorInfo** out) {
  if (!out) return E_INVALIDARG;
  *out = t_errorInfo.Detach();
  return *out ? S_OK : S_FALSE;
}
