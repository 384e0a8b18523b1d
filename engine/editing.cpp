// Clear, copy and paste of cells, rows and columns; row and column insert and delete; the variable insert mode.
// Not built yet: every method answers errOther.
#include "engine/xls_object.h"

HRESULT CXlsObject::Clear() { return NotBuilt(); }
HRESULT CXlsObject::Copy(const WCHAR* pszCell) { return NotBuilt(); }
HRESULT CXlsObject::Paste() { return NotBuilt(); }
HRESULT CXlsObject::Clear2(INT mode) { return NotBuilt(); }
HRESULT CXlsObject::RowDelete(INT sy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::TableRowDelete(INT sy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::RowClear(INT sy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::RowInsert(INT sy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::TableRowInsert(INT sy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::RowCopy(INT sy, INT dy) { return NotBuilt(); }
HRESULT CXlsObject::RowPaste(INT dy) { return NotBuilt(); }
HRESULT CXlsObject::RowCopyEx(INT nSheetNo, INT sy, INT dy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::RowPasteEx(INT nSheetNo, INT dy, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::ColumnDelete(INT sx, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::ColumnClear(INT sx, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::ColumnInsert(INT sx, INT nCount) { return NotBuilt(); }
HRESULT CXlsObject::ColumnCopy(INT sx, INT dx) { return NotBuilt(); }
HRESULT CXlsObject::ColumnPaste(INT dx) { return NotBuilt(); }
HRESULT CXlsObject::SetVarInsertMode(INT newVal) { return NotBuilt(); }
