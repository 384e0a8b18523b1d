// The wrappers of a spreadsheet application's automation objects: one thin
// class per object the component drives (application, workbooks, workbook,
// sheets, worksheet, cell range, shapes, shape, styles, names, defined name,
// page setup), each holding one IDispatch reference and the wrappers of the
// children fetched through it, so that deleting a wrapper releases every
// object reached through it. Every member is called by name
// (excel/invoke_by_name.h); the operations return 1 or 0.
//
// Callers hold borrowed pointers to child wrappers and never delete them;
// a child lives as long as its parent (a workbook wrapper until it is
// discarded). A fetch that fails still gives a wrapper (holding no object,
// failing every operation), except the workbook fetches and the active
// sheet, which give null.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "excel/invoke_by_name.h"
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

// The children of a collection-like wrapper, owned by it: capacity 64 at
// first, grown by 64 when one free slot is left.
template <class T>
class CWrapperArray {
 public:
  static constexpr uint32_t kGrowth = 64;

  CWrapperArray() : m_data(new std::unique_ptr<T>[kGrowth]), m_capacity(kGrowth) {}
  CWrapperArray(const CWrapperArray&) = delete;
  CWrapperArray& operator=(const CWrapperArray&) = delete;
  // The children go in array order.
  ~CWrapperArray() { Clear(); }

  // Takes the child; returns it.
  T* Add(std::unique_ptr<T> child) {
    if (m_capacity == m_count + 1) Grow();
    T* raw = child.get();
    m_data[m_count++] = std::move(child);
    return raw;
  }
  // Null at or past the count.
  T* GetAt(uint32_t index) const { return index < m_count ? m_data[index].get() : nullptr; }
  // Deletes the child at the index (below the count); the later ones move down.
  void RemoveAt(uint32_t index) {
    if (index >= m_count) return;
    m_data[index].reset();
    for (uint32_t i = index; i + 1 < m_count; ++i) m_data[i] = std::move(m_data[i + 1]);
    --m_count;
  }
  // The index of the child, or -1.
  int64_t Find(const T* child) const {
    for (uint32_t i = 0; i < m_count; ++i) {
      if (m_data[i].get() == child) return i;
    }
    return -1;
  }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetCapacity() const { return m_capacity; }
  void Clear() {
    for (uint32_t i = 0; i < m_count; ++i) m_data[i].reset();
    m_count = 0;
  }

 private:
  void Grow() {
    std::unique_ptr<std::unique_ptr<T>[]> grown(new std::unique_ptr<T>[m_capacity + kGrowth]);
    for (uint32_t i = 0; i < m_count; ++i) grown[i] = std::move(m_data[i]);
    m_data = std::move(grown);
    m_capacity += kGrowth;
  }

  std::unique_ptr<std::unique_ptr<T>[]> m_data;
  uint32_t m_capacity = 0;
  uint32_t m_count = 0;
};

class CExcelWorkbooks;
class CExcelWorkbook;
class CExcelSheets;
class CExcelSheet;
class CExcelRange;
class CExcelShapes;
class CExcelShape;
class CExcelStyles;
class CExcelNames;
class CExcelName;
class CExcelPageSetup;

// Base of the wrappers: the object held (released when the wrapper goes).
class CExcelObject {
 public:
  explicit CExcelObject(cf::ComPtr<IDispatch> object) : m_object(std::move(object)) {}
  CExcelObject(const CExcelObject&) = delete;
  CExcelObject& operator=(const CExcelObject&) = delete;
  // The object, borrowed; null when the fetch failed.
  IDispatch* GetDispatch() const { return m_object.Get(); }

 protected:
  // A property put and a method call: 1 when the call succeeded, 0 (nothing
  // called) without the object.
  int Put(std::u16string_view member, const cf::excel::DispArg& value) const;
  int Call(std::u16string_view member, std::initializer_list<cf::excel::DispArg> args = {}) const;
  // An object property ("Shapes", "Workbooks", ...); null when it fails.
  cf::ComPtr<IDispatch> GetObject(std::u16string_view member) const;
  // A count property: 0 without the object, -1 when the call failed.
  LONG GetCountOf(std::u16string_view member) const;

  cf::ComPtr<IDispatch> m_object;
};

// The application: started by creating "Excel.Application", quit at the end.
class CExcelApplication {
 public:
  // Initialises COM on the thread.
  CExcelApplication();
  // Quits, then undoes the initialisation when it succeeded.
  ~CExcelApplication();
  CExcelApplication(const CExcelApplication&) = delete;
  CExcelApplication& operator=(const CExcelApplication&) = delete;

  // Creates the application (a local server asked for IDispatch), reads its
  // version and makes the workbooks wrapper. 1 when started (or already).
  int Start();
  // Calls "Quit" and releases everything reached through the application
  // whatever it answers: 1 when it quit (or was not started), 0 when it
  // refused.
  int Quit();
  int SetDisplayAlerts(int on);
  int CalculateFull();
  // The version read at start (16.0 for a text of sixteen point zero), 0
  // before.
  double GetVersion() const { return m_version; }
  CExcelWorkbooks* GetWorkbooks() const { return m_workbooks.get(); }
  IDispatch* GetDispatch() const { return m_application.Get(); }
  // The class id the application was made from.
  const CLSID& GetClassId() const { return m_classId; }

 private:
  cf::ComPtr<IDispatch> m_application;
  std::unique_ptr<CExcelWorkbooks> m_workbooks;
  CLSID m_classId{};
  double m_version = 0;
  bool m_comInitialised = false;
};

class CExcelWorkbooks : public CExcelObject {
 public:
  // Reads "Workbooks" of the application.
  explicit CExcelWorkbooks(IDispatch* application);
  ~CExcelWorkbooks();
  // A new workbook wrapper, kept here; null when the call failed.
  CExcelWorkbook* Open(std::u16string_view fileName);
  CExcelWorkbook* Add();
  int Close();
  // Deletes a workbook wrapper (everything reached through it) before the
  // collection goes: 1, also for a wrapper not kept here; 0 without the
  // collection.
  int Discard(CExcelWorkbook* workbook);
  uint32_t GetWrapperCount() const { return m_books.GetCount(); }

 private:
  CExcelWorkbook* Keep(cf::ComPtr<IDispatch> workbook);
  CWrapperArray<CExcelWorkbook> m_books;
};

class CExcelWorkbook : public CExcelObject {
 public:
  // Reads "Sheets", "Styles" and "Names".
  explicit CExcelWorkbook(cf::ComPtr<IDispatch> workbook);
  ~CExcelWorkbook();
  int SaveAs(std::u16string_view fileName);
  int Close(int saveChanges);
  // The active sheet; null when it cannot be had. Each call makes a new
  // wrapper, kept until the workbook wrapper goes, so a caller's earlier
  // one stays valid.
  CExcelSheet* GetActiveSheet();
  // Sheet by 1-based number, or by name.
  CExcelSheet* GetSheet(LONG index);
  CExcelSheet* GetSheetByName(std::u16string_view name);
  // Defined name by 1-based number.
  CExcelName* GetName(LONG index);
  CExcelSheets* GetSheets() const { return m_sheets.get(); }
  CExcelStyles* GetStyles() const { return m_styles.get(); }
  CExcelNames* GetNames() const { return m_names.get(); }

 private:
  std::unique_ptr<CExcelSheets> m_sheets;
  std::unique_ptr<CExcelStyles> m_styles;
  std::unique_ptr<CExcelNames> m_names;
  CWrapperArray<CExcelSheet> m_activeSheets;
};

class CExcelSheets : public CExcelObject {
 public:
  explicit CExcelSheets(cf::ComPtr<IDispatch> sheets);
  ~CExcelSheets();
  // The number of sheets; 0 without the collection, -1 when the call failed.
  LONG GetCount() const;
  // A sheet wrapper for the key (a VT_I4 number or VT_BSTR name, read with
  // "Item"; a VT_DISPATCH is the worksheet itself), kept here.
  CExcelSheet* Fetch(const VARIANT& key);

 private:
  CWrapperArray<CExcelSheet> m_sheetWrappers;
};

class CExcelSheet : public CExcelObject {
 public:
  // The worksheet of the key (as CExcelSheets::Fetch), then its "Shapes"
  // and "PageSetup".
  CExcelSheet(IDispatch* sheets, const VARIANT& key);
  ~CExcelSheet();
  int SetName(std::u16string_view name);
  // Copies the sheet before (position 1) or after (any other) `other`: 0
  // without either worksheet, so that a failed fetch never reaches the
  // application as "no position".
  int CopyTo(const CExcelSheet* other, int position);
  int Paste();
  // Replace is sent as TRUE only for exactly 1.
  int Select(int replace);
  // The cell (1-based row and column), kept here.
  CExcelRange* GetCells(LONG row, LONG column);
  // Preview is sent as TRUE only for exactly 1.
  int PrintOut(LONG from, LONG to, LONG copies, int preview, std::u16string_view activePrinter);
  int Delete();
  CExcelShapes* GetShapes() const { return m_shapes.get(); }
  CExcelPageSetup* GetPageSetup() const { return m_pageSetup.get(); }

 private:
  CWrapperArray<CExcelRange> m_ranges;
  std::unique_ptr<CExcelPageSetup> m_pageSetup;
  std::unique_ptr<CExcelShapes> m_shapes;
};

class CExcelRange : public CExcelObject {
 public:
  explicit CExcelRange(cf::ComPtr<IDispatch> range) : CExcelObject(std::move(range)) {}
  int Select();
  int Activate();
};

class CExcelShapes : public CExcelObject {
 public:
  explicit CExcelShapes(cf::ComPtr<IDispatch> shapes) : CExcelObject(std::move(shapes)) {}
  ~CExcelShapes();
  // 0 without the collection, -1 when the call failed.
  LONG GetCount() const;
  // Shape by 1-based number, kept here.
  CExcelShape* GetShape(LONG index);

 private:
  CWrapperArray<CExcelShape> m_shapeWrappers;
};

class CExcelShape : public CExcelObject {
 public:
  explicit CExcelShape(cf::ComPtr<IDispatch> shape) : CExcelObject(std::move(shape)) {}
  int SetLockAspectRatio(int on);
  // Points, sent as VT_R4.
  int SetHeight(double points);
  int SetWidth(double points);
  int IncrementLeft(double points);
  int IncrementTop(double points);
};

class CExcelStyles : public CExcelObject {
 public:
  explicit CExcelStyles(cf::ComPtr<IDispatch> styles) : CExcelObject(std::move(styles)) {}
  // Merges the named styles of another workbook.
  int Merge(const CExcelWorkbook* other);
};

class CExcelNames : public CExcelObject {
 public:
  explicit CExcelNames(cf::ComPtr<IDispatch> names) : CExcelObject(std::move(names)) {}
  ~CExcelNames();
  // 0 without the collection, -1 when the call failed.
  LONG GetCount() const;
  // Name by 1-based number (read with "Item" as a method), kept here.
  CExcelName* Fetch(LONG index);

 private:
  CWrapperArray<CExcelName> m_nameWrappers;
};

class CExcelName : public CExcelObject {
 public:
  explicit CExcelName(cf::ComPtr<IDispatch> name) : CExcelObject(std::move(name)) {}
  int SetName(std::u16string_view name);
  int Delete();
};

class CExcelPageSetup : public CExcelObject {
 public:
  explicit CExcelPageSetup(cf::ComPtr<IDispatch> pageSetup) : CExcelObject(std::move(pageSetup)) {}
  int SetFirstPageNumber(LONG number);
  int SetLeftHeader(std::u16string_view text);
  int SetCenterHeader(std::u16string_view text);
  int SetRightHeader(std::u16string_view text);
  int SetLeftFooter(std::u16string_view text);
  int SetCenterFooter(std::u16string_view text);
  int SetRightFooter(std::u16string_view text);

 private:
  int SetText(std::u16string_view member, std::u16string_view text);
};
