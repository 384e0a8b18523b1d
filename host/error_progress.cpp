// The error path and the progress step of the control.
#include "host/error_progress.h"

#include <string>

#include "host/events.h"
#include "host/text_convert.h"
#include "platform/com/error_info.h"

namespace cf::host {

namespace {

// Messages are short; a longer one is read again with room for it.
constexpr INT kFirstMessageBuffer = 256;
// The buffer grows fourfold from 256 through 1024, 4096 and 16384 and lands exactly on this limit,
// which is the last size tried.
constexpr INT kMostMessageBuffer = 65536;

}  // namespace

// The class identifier is copied, while the engine and the connection point are kept as
// references.
CErrorProgress::CErrorProgress(IXlsObject& engine, const CLSID& source, const ConnectionPoint& events)
    : m_engine(engine), m_source(source), m_events(events) {}

HRESULT CErrorProgress::SetOnErrorProc(ErrorProc proc, intptr_t user) {
  m_errorProc = proc;
  m_errorUser = user;
  return S_OK;
}

HRESULT CErrorProgress::SetOnProgressProc(ProgressProc proc, intptr_t user) {
  m_progressProc = proc;
  m_progressUser = user;
  return S_OK;
}

HRESULT CErrorProgress::SetProgress(IProgressWindow* window) {
  m_progressWindow = window;
  return S_OK;
}

std::u16string CErrorProgress::StoredMessage() {
  std::string text;
  for (INT size = kFirstMessageBuffer; size <= kMostMessageBuffer; size *= 4) {
    text.assign(static_cast<size_t>(size), '\0');
    m_engine.GetErrorMessage(text.data(), size);
    const size_t end = text.find('\0');
    // A terminator in the very last byte may mean that the text was cut, so it does not count as
    // fitting: with 256 bytes, 254 characters are accepted and 255 are read again with 1024.
    if (end != std::string::npos && end + 1 < static_cast<size_t>(size)) {  // it fitted
      text.resize(end);
      break;
    }
    // This holds only at the largest size: the text is then taken up to its terminator, or as
    // empty when there is none.
    if (size * 4 > kMostMessageBuffer) text.resize(end == std::string::npos ? 0 : end);
  }
  CTextConvert convert{std::string_view(text)};
  return std::u16string(convert.Wide());
}

// The engine stores the number before the host sees it, so a host's change reaches the returned
// HRESULT but not ErrorNo or the message. If 202 is changed to 216, ErrorNo still reads 202 and
// the result is 0xA00000D8.
HRESULT CErrorProgress::SetErrorNo(ULONG err) {
  m_engine.PutErrorNo(static_cast<INT>(err));
  LONG number = static_cast<LONG>(err);
  if (number != 0) {
    try {
      if (m_errorProc) {
        // The procedure works on a copy, so one that changes the number and then throws has no
        // effect on the result.
        LONG offered = number;
        m_errorProc(&offered, m_errorUser);
        number = offered;
      } else {
        FireErrorEvent(m_events, number);
      }
    } catch (...) {
      // A handler that throws leaves the number as it was offered.
    }
  }
  if (number == 0) return S_OK;
  ComPtr<ICreateErrorInfo> create;
  // When no error object can be made, the caller still gets the failure code and only the
  // description is lost.
  if (SUCCEEDED(CreateErrorInfo(create.Put())) && create) {
    const std::u16string message = StoredMessage();
    create->SetGUID(m_source);
    create->SetDescription(message.c_str());
    create->SetHelpContext(kErrorHelpContext);
    create->SetHelpFile(kErrorHelpFile);
    if (auto info = create.As<IErrorInfo>()) SetErrorInfo(0, info.Get());
  }
  return ErrorResult(static_cast<ULONG>(number));
}

HRESULT CErrorProgress::OnProgress(LONG kind, LONG count, LONG total, LONG* stop) {
  LONG request = 0;
  try {
    if (m_progressWindow) {
      ProgressRecord record;
      record.count = count;
      record.total = total;
      m_progressWindow->ProgressStep(kind, record);
      if (record.stop != 0) {
        // Only the low 16 bits are passed on, and -1 stands in when they are 0, so a nonzero stop
        // never turns into 0: 5 stays 5, while 0x10000 becomes -1.
        const auto low = static_cast<SHORT>(record.stop & 0xFFFF);
        request = low != 0 ? low : -1;
      }
    } else if (m_progressProc) {
      LONG flag = 0;
      m_progressProc(kind, count, total, &flag, m_progressUser);
      request = flag != 0 ? -1 : 0;
    } else {
      VARIANT_BOOL flag = VARIANT_FALSE;
      FireProgressEvent(m_events, kind, count, total, flag);
      request = flag;
    }
  } catch (...) {
    request = 0;  // a handler that throws asks for nothing
  }
  // The request is written on every call, so a step that asks for nothing sets *stop to 0.
  if (stop) *stop = request;
  return request != 0 ? E_FAIL : S_OK;
}

HRESULT CErrorProgress::get_ErrorNo(INT* value) {
  if (!value) return E_POINTER;
  *value = 0;
  m_engine.GetErrorNo(value);
  return S_OK;
}

HRESULT CErrorProgress::get_ErrorMessage(BSTR* value) {
  if (!value) return E_POINTER;
  *value = AllocBstr(StoredMessage());
  return *value ? S_OK : E_OUTOFMEMORY;
}

HRESULT SheetcastSupportsErrorInfo(REFIID iid) { return iid == kIidISheetcast ? S_OK : S_FALSE; }

}  // namespace cf::host
