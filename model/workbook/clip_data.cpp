// The copy buffer: ownership of the copies and clearing.
#include "model/workbook/clip_data.h"

// Only the mode and the source sheet are reset. The four lists stay as they are, which is why
// Clear empties them before it calls this.
void CXlsxClipData::Init() {
  m_mode = kEmpty;
  m_sourceSheet = -1;
}

void CXlsxClipData::Clear() {
  m_cells.clear();
  m_rows.clear();
  m_mergeRanges.clear();
  m_columnRecords.clear();
  Init();
}

void CXlsxClipData::AddCell(std::unique_ptr<CXlsxBase> cell) {
  if (!cell) return;
  cell->SetParent(nullptr);
  m_cells.push_back(std::move(cell));
}

void CXlsxClipData::AddRow(std::unique_ptr<CXlsxBase> row) {
  if (!row) return;
  row->SetParent(nullptr);
  m_rows.push_back(std::move(row));
}

const CXlsxBase* CXlsxClipData::GetCell(int index) const {
  // The pointer is borrowed. A later AddCell may move the owning pointers within the vector but
  // not the element itself, so it holds until Clear or destruction.
  if (index < 0 || static_cast<size_t>(index) >= m_cells.size()) return nullptr;
  return m_cells[static_cast<size_t>(index)].get();
}

const CXlsxBase* CXlsxClipData::GetRow(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_rows.size()) return nullptr;
  return m_rows[static_cast<size_t>(index)].get();
}
