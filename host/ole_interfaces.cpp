// A storage of named streams over memory, and the freeing of the lists a
// property browser hands out.
#include "host/ole_interfaces.h"

#include <map>

namespace cf::host {

namespace {

class MemoryStorage final : public RefCounted<IStorage> {
 public:
  HRESULT CreateStream(const char16_t* name, IStream** stream) override {
    if (!name || !stream) return E_POINTER;
    ComPtr<IStream> made = CreateMemoryStream();
    if (!made) return E_OUTOFMEMORY;
    m_streams[name] = made;   // the storage's own reference
    *stream = made.Detach();  // and the caller's
    return S_OK;
  }
  HRESULT OpenStream(const char16_t* name, IStream** stream) override {
    if (!name || !stream) return E_POINTER;
    *stream = nullptr;
    const auto found = m_streams.find(name);
    if (found == m_streams.end()) return STG_E_FILENOTFOUND;
    // A reader of its own, at the start, over the same bytes.
    const HRESULT hr = found->second->Clone(stream);
    if (FAILED(hr)) return hr;
    return (*stream)->Seek(0, STREAM_SEEK_SET, nullptr);
  }
  HRESULT Commit(DWORD) override { return S_OK; }

 private:
  std::map<std::u16string, ComPtr<IStream>> m_streams;
};

}  // namespace

ComPtr<IStorage> CreateMemoryStorage() { return ComPtr<IStorage>::Attach(new MemoryStorage()); }

void FreePredefinedStrings(CALPOLESTR& strings, CADWORD& cookies) {
  for (ULONG i = 0; i < strings.cElems && strings.pElems; ++i) CoTaskMemFree(strings.pElems[i]);
  CoTaskMemFree(strings.pElems);
  CoTaskMemFree(cookies.pElems);
  strings = CALPOLESTR{};
  cookies = CADWORD{};
}

}  // namespace cf::host
