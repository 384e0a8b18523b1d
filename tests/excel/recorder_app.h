// A recording application in the class table for the life of a test: the
// class answers "Excel.Application" as a local server, each object made
// records into one journal (version "16.0" unless the test sets another).
#pragma once

#include <memory>

#include "platform/com/class_table.h"
#include "tests/excel/recording_dispatch.h"

namespace cf::test {

class RecorderApplication {
 public:
  explicit RecorderApplication(const CLSID& clsid) : m_clsid(clsid) {
    Journal() = std::make_shared<RecordingJournal>();
    Journal()->values[u"Version"] = Variant(std::u16string_view(u"16.0"));
    RegisterClassEntry({m_clsid, u"Excel.Application.16", u"Excel.Application", &Create, CLSCTX_LOCAL_SERVER});
  }
  ~RecorderApplication() {
    RevokeClassEntry(m_clsid);
    Journal().reset();
  }
  RecorderApplication(const RecorderApplication&) = delete;
  RecorderApplication& operator=(const RecorderApplication&) = delete;

  void Revoke() { RevokeClassEntry(m_clsid); }
  RecordingJournal& J() { return *Journal(); }

 private:
  static std::shared_ptr<RecordingJournal>& Journal() {
    static std::shared_ptr<RecordingJournal> journal;
    return journal;
  }
  static HRESULT Create(REFIID iid, void** out) {
    auto* app = new RecordingDispatch(Journal(), u"App");
    const HRESULT hr = app->QueryInterface(iid, out);
    app->Release();
    return hr;
  }
  CLSID m_clsid;
};

}  // namespace cf::test
