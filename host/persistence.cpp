// The control's persisted data: its property map (a version word, the
// extent, FileName, EmbedName and ObjectMode, each value with its type),
// then, when EmbedName is set, the embedded template's record. A load reads
// and checks everything before it sets anything, so that data cut short
// leaves every property as it was and no extracted file behind.
#include <cstring>
#include <string>

#include "engine/engine_errors.h"
#include "host/host_texts.h"
#include "host/module.h"
#include "host/sheetcast.h"
#include "host/text_convert.h"
#include "host/xls_save.h"
#include "platform/win/text.h"

using namespace cf::host;

namespace {

// The version word of the property map, major in the high half.
constexpr uint32_t kPropertyMapVersion = 0x00010000;
// The longest text a property may hold in the map, in UTF-16 units.
constexpr uint32_t kMostPropertyUnits = 519;
// The stream of the persisted data in a storage.
constexpr char16_t kContentsStream[] = u"Contents";
// The control's size when it is placed anew: 300 x 200 pixels.
constexpr cf::host::SizeL kNewExtent{7937, 5291};

// ---- Writing

class Writer {
 public:
  explicit Writer(IStream* stream) : m_stream(stream) {}
  void Bytes(const void* data, size_t size) {
    ULONG written = 0;
    if (m_result == S_OK) {
      const HRESULT hr = m_stream->Write(data, static_cast<ULONG>(size), &written);
      if (FAILED(hr) || written != size) m_result = FAILED(hr) ? hr : STG_E_MEDIUMFULL;
    }
  }
  void Word(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }
  void Half(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void Text(std::u16string_view text) {
    Half(VT_BSTR);
    Word(static_cast<uint32_t>(text.size() * 2));
    for (char16_t c : text) Half(c);
  }
  void Integer(LONG v) {
    Half(VT_I4);
    Word(static_cast<uint32_t>(v));
  }
  HRESULT Result() const { return m_result; }

 private:
  IStream* m_stream;
  HRESULT m_result = S_OK;
};

// ---- Reading

class Reader {
 public:
  explicit Reader(IStream* stream) : m_stream(stream) {}
  bool Bytes(void* data, size_t size) {
    ULONG read = 0;
    m_ok = m_ok && SUCCEEDED(m_stream->Read(data, static_cast<ULONG>(size), &read)) && read == size;
    return m_ok;
  }
  bool Word(uint32_t& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    return true;
  }
  bool Half(uint16_t& v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  // A text of at most `most` units: its length is checked before anything is allocated.
  bool Text(std::u16string& out, uint32_t most) {
    uint16_t vt = 0;
    uint32_t bytes = 0;
    if (!Half(vt) || vt != VT_BSTR || !Word(bytes) || bytes % 2 != 0 || bytes / 2 > most) return m_ok = false;
    out.assign(bytes / 2, u'\0');
    for (char16_t& c : out) {
      uint16_t unit = 0;
      if (!Half(unit)) return false;
      c = unit;
    }
    return true;
  }
  bool Integer(LONG& out) {
    uint16_t vt = 0;
    uint32_t v = 0;
    if (!Half(vt) || vt != VT_I4 || !Word(v)) return m_ok = false;
    out = static_cast<LONG>(v);
    return true;
  }

 private:
  IStream* m_stream;
  bool m_ok = true;
};

// The persisted properties as read, before any is set.
struct PersistedProperties {
  cf::host::SizeL extent;
  std::u16string fileName;
  std::u16string embedName;
  std::string embedNameAnsi;
  LONG objectMode = 0;
};

bool ReadProperties(IStream* stream, PersistedProperties& p) {
  Reader r(stream);
  uint32_t version = 0, cx = 0, cy = 0;
  if (!r.Word(version) || version != kPropertyMapVersion) return false;
  if (!r.Word(cx) || !r.Word(cy)) return false;
  p.extent = cf::host::SizeL{static_cast<LONG>(cx), static_cast<LONG>(cy)};
  if (!r.Text(p.fileName, kMostPropertyUnits) || !r.Text(p.embedName, kMostPropertyUnits) ||
      !r.Integer(p.objectMode))
    return false;
  // What the properties themselves would refuse is refused here, whole.
  if (p.fileName.size() > kMostPathUnits || p.embedName.size() > kMostPathUnits) return false;
  CTextConvert convert{std::u16string_view(p.embedName)};
  p.embedNameAnsi = std::string(convert.Ansi());  // converts: Failed() is known after it
  if (convert.Failed() || p.embedNameAnsi.size() > kMostPathBytes) return false;
  return true;
}

// The message shown when the workbook to embed cannot be read.
std::u16string MissingEmbedMessage(std::u16string_view name) {
  return u"EmbedNameプロパティに設定した「" + std::u16string(name) + u"」のファイルが見つかりません !!";
}

}  // namespace

// ---------------------------------------------------------------------------
// IPersistStreamInit

HRESULT CSheetcast::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = kClsidSheetcast;
  return S_OK;
}

HRESULT CSheetcast::GetSizeMax(ULONGLONG* size) {
  if (size) *size = 0;
  return E_NOTIMPL;
}

HRESULT CSheetcast::InitNew() {
  m_extent = kNewExtent;
  return S_OK;
}

HRESULT CSheetcast::SaveProperties(IStream* stream) {
  Writer w(stream);
  w.Word(kPropertyMapVersion);
  w.Word(static_cast<uint32_t>(m_extent.cx));
  w.Word(static_cast<uint32_t>(m_extent.cy));
  w.Text(m_fileName);
  w.Text(m_embedName);
  w.Integer(m_objectMode);
  return w.Result();
}

HRESULT CSheetcast::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  if (const HRESULT hr = SaveProperties(stream); FAILED(hr)) return hr;
  CTextConvert embed{std::u16string_view(m_embedName)};
  if (embed.Ansi().empty()) return Report(0);
  m_save->SaveName(std::string(embed.Ansi()).c_str());
  if (FAILED(m_save->Save(stream, clearDirty))) {
    m_window->ShowMessage(MissingEmbedMessage(m_embedName), u"Cellforge : Error");
    return Report(errDontEmbed);
  }
  return Report(0);
}

HRESULT CSheetcast::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  PersistedProperties p;
  if (!ReadProperties(stream, p)) return STG_E_READFAULT;
  if (!p.embedNameAnsi.empty()) {
    m_save->SaveName(p.embedNameAnsi.c_str());
    const ProcessLockStep lock;
    if (!lock) return Report(lock.Error());
    if (FAILED(m_save->Load(stream))) return Report(errDontEmbed);
  } else {
    m_save->DeleteExtracted();
  }
  // Everything was read: the properties take their values.
  m_extent = p.extent;
  m_fileName = std::move(p.fileName);
  NotifyPropertyChanged(100);
  m_embedName = std::move(p.embedName);
  NotifyPropertyChanged(101);
  return put_ObjectMode(p.objectMode);
}

// ---------------------------------------------------------------------------
// IPersistStorage: the same data in the storage's "Contents" stream

HRESULT CSheetcast::InitNew(IStorage*) { return InitNew(); }

HRESULT CSheetcast::Load(IStorage* storage) {
  if (!storage) return E_POINTER;
  cf::ComPtr<IStream> stream;
  if (const HRESULT hr = storage->OpenStream(kContentsStream, stream.Put()); FAILED(hr)) return hr;
  return Load(stream.Get());
}

HRESULT CSheetcast::Save(IStorage* storage, BOOL) {
  if (!storage) return E_POINTER;
  cf::ComPtr<IStream> stream;
  if (const HRESULT hr = storage->CreateStream(kContentsStream, stream.Put()); FAILED(hr)) return hr;
  const HRESULT hr = Save(stream.Get(), 1);
  if (SUCCEEDED(hr)) storage->Commit(0);
  return hr;
}
