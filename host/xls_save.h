// CXlsSave: the control's holder of its embedded template. At a save it
// copies the workbook named by EmbedName into the control's persisted data
// as one record (the name's length, the name, the file's size, its bytes);
// at a load, and from a module's resource of type "EXCEL", it extracts the
// template into a private temporary file whose path StartEmbed takes. It
// deletes that file when it extracts another one and when it goes.
//
// Every count and size read from a stream is bounded before anything is
// allocated, a stream that ends early leaves no file behind, and a save
// writes exactly the file's size or fails.
#pragma once

#include <string>

#include "host/automation_interfaces.h"
#include "host/ole_interfaces.h"
#include "platform/com/dispatch_table.h"

namespace cf::host {
extern const DispatchInterface kXlsSaveInterface;
}

class CXlsSave final : public cf::DispatchObject<IXlsSave, cf::host::kXlsSaveInterface>, public IPersistStream {
 public:
  // The longest stored name, in bytes, and the largest template.
  static constexpr uint32_t kMostStoredName = 519;
  static constexpr uint32_t kMostTemplateBytes = uint32_t{1} << 30;
  // The copy between file and stream goes in chunks of this size.
  static constexpr uint32_t kChunkBytes = 32767;

  static cf::ComPtr<CXlsSave> Create();

  HRESULT QueryInterface(REFIID iid, void** out) override { return DispatchObject::QueryInterface(iid, out); }
  ULONG AddRef() override { return DispatchObject::AddRef(); }
  ULONG Release() override { return DispatchObject::Release(); }

  // IXlsSave
  HRESULT SaveName(const char* name) override;
  HRESULT GetPersistName(char* buffer, LONG capacity) override;
  HRESULT LoadFromResource(HMODULE module, const char* name) override;

  // IPersistStream
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT IsDirty() override { return S_OK; }  // always to be saved
  // Extracts the record's template: S_OK with a template, or with none (a
  // record of 0, a stored name that is not the embed name, a size of 0);
  // STG_E_READFAULT when the stream ends early or holds a count past its
  // bound, leaving no file.
  HRESULT Load(IStream* stream) override;
  // Writes the record of the embed-name file: S_OK; E_FAIL (after a record
  // of one 0) when the file cannot be read whole or is too large.
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULONGLONG* size) override;

  // The extracted template's path (UTF-8), empty when none.
  const std::string& ExtractedFile() const { return m_extracted; }
  // Deletes the extracted template.
  void DeleteExtracted();

 protected:
  void* QueryOther(REFIID iid) override;

 private:
  CXlsSave() = default;
  ~CXlsSave() override { DeleteExtracted(); }
  // A new temporary file holding `size` bytes read from `source`, which
  // reads up to the requested count and returns what it read; empty, with
  // no file left, when it could not be made or the source ran short.
  template <class Source>
  std::string WriteTemporary(uint32_t size, Source source);

  std::string m_extracted;
  std::string m_embedName;
};
