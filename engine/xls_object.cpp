// The engine object: book handles and their life cycle (create, read, open,
// select, close), the last error and its messages, the keyword and the
// measurement of the default font.
#include "engine/xls_object.h"

#include <cstring>
#include <limits>
#include <string>

#include "platform/win/text.h"

namespace {

// The first version whose files the engine writes.
constexpr INT kBookVersion = 2007;
constexpr INT kBookVersionEx = 2;

// Package options of every book the engine holds: worksheets and shared
// strings are streamed in and saved from the text writer.
constexpr uint32_t kEnginePackageOptions = CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten;

}  // namespace

// ---------------------------------------------------------------------------
// Book handles

void BookHandle::Reset() {
  sheet = nullptr;
  book.reset();  // the book goes before the package it reads from
  package.reset();
  sheetNo = 0;
  fontName = kDefaultFontName;
  fontSize = kDefaultFontSize;
  mode = kBookNone;
  defaultColWidth = 0;
  digitWidth = 0;
}

BookHandle* BookHandleTable::Find(int32_t id) {
  if (id == 0) return &m_default;
  const auto it = m_handles.find(id);
  return it == m_handles.end() ? nullptr : it->second.get();
}

std::unique_ptr<BookHandle> BookHandleTable::Make() {
  if (m_lastId == std::numeric_limits<int32_t>::max()) return nullptr;
  auto handle = std::make_unique<BookHandle>();
  handle->id = ++m_lastId;
  return handle;
}

BookHandle* BookHandleTable::Add(std::unique_ptr<BookHandle> handle) {
  BookHandle* added = handle.get();
  m_handles[handle->id] = std::move(handle);
  return added;
}

void BookHandleTable::Remove(int32_t id) {
  if (id != 0) m_handles.erase(id);
}

bool BookHandleTable::AnyBookOpen() const {
  if (m_default.book) return true;
  for (const auto& [id, handle] : m_handles)
    if (handle->book) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Construction and destruction

CXlsObject::CXlsObject(IBookModelProvider* books) {
  m_state.books = books ? books : &cf::WorkbookModelProvider();
  m_state.current = &m_state.handles.Default();
}

CXlsObject::~CXlsObject() {
  // Every book still open is written back (read-only ones excepted), the
  // default one first; the handles are freed with the table.
  BookHandle& def = m_state.handles.Default();
  if (def.book) WriteHandle(def, true);
  for (const auto& [id, handle] : m_state.handles.Handles())
    if (handle->book) WriteHandle(*handle, true);
  m_state.current = nullptr;
}

// ---------------------------------------------------------------------------
// Errors

int CXlsObject::StoreError(int64_t number) {
  m_state.lastError = cf::FoldErrorNumber(number);
  return m_state.lastError;
}

int CXlsObject::CheckBook() const { return m_state.current && m_state.current->book ? 0 : errNotOpen; }

int CXlsObject::CheckSheet() const {
  if (const int err = CheckBook()) return err;
  return m_state.current->sheet ? 0 : errSheetNo;
}

HRESULT CXlsObject::GetErrorNo(INT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_state.lastError;
  return S_OK;
}

HRESULT CXlsObject::PutErrorNo(INT newVal) {
  m_state.lastError = newVal;  // as given: the control records its final number here
  return S_OK;
}

HRESULT CXlsObject::GetErrorMessage(char* psz, INT nLength) {
  if (!psz || nLength <= 0) return S_OK;
  psz[0] = 0;
  if (m_state.lastError == 0) return S_OK;
  std::string text;
  cf::WideToAnsiPrefix(cf::U16(cf::ErrorMessageText(m_state.lastError)), static_cast<size_t>(nLength) - 1, text);
  std::memcpy(psz, text.data(), text.size());
  psz[text.size()] = 0;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Opening and closing books

int CXlsObject::BuildBook(BookHandle& handle, int32_t mode, std::u16string_view source, INT sheetsToAdd) {
  handle.package = std::make_unique<CXlsxZip>();
  handle.package->SetOptions(kEnginePackageOptions);
  if (mode == kBookCreated ? !handle.package->CreateNew() : !handle.package->Open(source)) return errDontOpen;
  handle.book = m_state.books->NewBook();
  if (!handle.book) return errDontOpen;
  // The variable scan of the load looks for the keyword the references use;
  // a book only read keeps the one handed on to the last book opened or
  // created.
  if (mode != kBookReadOnly) m_state.handedKeyword = m_state.keyword;
  handle.book->SetVariableSettings(m_state.handedKeyword, m_state.varInsertMode);
  if (!handle.book->Load(*handle.package)) return errDontOpen;
  for (INT i = 0; i < sheetsToAdd; ++i)
    if (!handle.book->AddSheet()) return errDontOpen;
  handle.mode = mode;
  handle.sheetNo = 0;
  handle.sheet = handle.book->GetSheet(0);
  return 0;
}

int CXlsObject::OpenHandle(INT* pID, int32_t mode, std::u16string_view fileName, std::u16string_view source,
                           INT sheetsToAdd) {
  std::unique_ptr<BookHandle> made;
  BookHandle* handle = nullptr;
  if (pID) {
    made = m_state.handles.Make();
    handle = made.get();
    if (!handle) return errDontOpen;  // every id was given out
  } else {
    handle = &m_state.handles.Default();
    handle->Reset();
  }
  if (mode != kBookReadOnly) handle->fileName = fileName;
  if (const int err = BuildBook(*handle, mode, source, sheetsToAdd)) {
    // Nothing half-built stays behind: a handle made for the call goes with
    // `made`, the default one is emptied and is no longer current.
    if (!made) {
      handle->Reset();
      if (m_state.current == handle) m_state.current = nullptr;
    }
    return err;
  }
  if (made) handle = m_state.handles.Add(std::move(made));
  m_state.current = handle;
  if (pID) *pID = handle->id;
  return 0;
}

HRESULT CXlsObject::CreateBook(const WCHAR* pszFileName, INT nVersion, INT nSheetMax, INT* pID) {
  // A book without a sheet cannot be saved as a valid workbook.
  if (nVersion < kBookVersion || nSheetMax <= 0) return StoreError(errParam);
  return StoreError(OpenHandle(pID, kBookCreated, CallerText(pszFileName), {}, nSheetMax));
}

HRESULT CXlsObject::ReadBook(const WCHAR* pszFileName, INT* pID) {
  return StoreError(OpenHandle(pID, kBookReadOnly, {}, CallerText(pszFileName), 0));
}

HRESULT CXlsObject::OpenBook(const WCHAR* pszFileName, const WCHAR* pszOverlayName, INT* pID) {
  const std::u16string_view file = CallerText(pszFileName);
  const std::u16string_view overlay = CallerText(pszOverlayName);
  return StoreError(OpenHandle(pID, kBookOpened, file, overlay.empty() ? file : overlay, 0));
}

int CXlsObject::WriteHandle(BookHandle& handle, bool write) {
  if (!write || handle.mode == kBookReadOnly || !handle.book) return 0;
  // A model that cannot be written would give a package with stale parts.
  if (!handle.book->Save()) return errWrite;
  // The package goes to a new file beside the target, renamed over it only
  // when complete.
  if (!handle.package->Save(handle.fileName)) return errWrite;
  return 0;
}

void CXlsObject::FreeHandle(BookHandle& handle) {
  if (m_state.current == &handle) m_state.current = nullptr;
  if (handle.id == 0) {
    handle.Reset();
  } else {
    m_state.handles.Remove(handle.id);
  }
}

HRESULT CXlsObject::CloseBook(LONG bFlg) {
  if (const int err = CheckBook()) return StoreError(err);
  const int err = WriteHandle(*m_state.current, bFlg != 0);
  FreeHandle(*m_state.current);  // no handle is current now
  m_state.reference = u"A1";
  // Other books still open keep the keyword their variables are found with.
  if (!m_state.handles.AnyBookOpen()) m_state.keyword = cf::kDefaultKeyword;
  return StoreError(err);
}

HRESULT CXlsObject::SelectBook(INT newVal) {
  BookHandle* handle = m_state.handles.Find(newVal);
  m_state.current = handle;
  return StoreError(handle ? 0 : errFileHandle);
}

HRESULT CXlsObject::GetVersion(INT* pVal) {
  if (const int err = CheckBook()) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  *pVal = kBookVersion;
  return StoreError(0);
}

HRESULT CXlsObject::GetVersionEx(INT* pVal) {
  if (const int err = CheckBook()) return StoreError(err);
  if (!pVal) return StoreError(errParam);
  *pVal = kBookVersionEx;
  return StoreError(0);
}

// ---------------------------------------------------------------------------
// The keyword

void CXlsObject::SetKeywordText(std::u16string_view keyword) {
  m_state.keyword = keyword;
}

HRESULT CXlsObject::SetKeyWord(const WCHAR* pszKeyWord) {
  const std::u16string_view keyword = CallerText(pszKeyWord);
  if (!keyword.empty() && keyword.size() <= cf::kMaxKeywordLength) SetKeywordText(keyword);
  return StoreError(0);
}

// ---------------------------------------------------------------------------
// Default font

void CXlsObject::MeasureDefaultFont(BookHandle& handle) {
  int32_t width = 0;
  if (IFontMeasure* measure = cf::GetFontMeasure())
    width = measure->MeasureDigitWidth(handle.fontName, handle.fontSize);
  if (width <= 0) width = cf::kDefaultDigitWidth;  // no measurement, or a face that gave none
  handle.digitWidth = width;
  handle.defaultColWidth = 2048 / width + 2048;
}

BookHandle& CXlsObject::MeasuredHandle(BookHandle& scratch) {
  BookHandle& handle = m_state.current ? *m_state.current : scratch;
  if (handle.digitWidth == 0 || handle.defaultColWidth == 0) MeasureDefaultFont(handle);
  return handle;
}

int32_t CXlsObject::GetDefaultColWidth() {
  BookHandle scratch;
  return MeasuredHandle(scratch).defaultColWidth;
}

int32_t CXlsObject::GetDigitWidth() {
  BookHandle scratch;
  return MeasuredHandle(scratch).digitWidth;
}
