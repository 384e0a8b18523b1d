// The book's copy buffer: independent copies of a copied block of cells,
// rows or columns, pasted any number of times while the sheets change.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/workbook/element_base.h"

// A merged range of the copied block, relative to the block's origin.
struct ClipMergeRange {
  int32_t firstColumn = 0;
  int32_t firstRow = 0;
  int32_t lastColumn = 0;
  int32_t lastRow = 0;
};

// A column record of a copied column band. A negative width or style means
// none; with emptyOnly the record only removes the records of its band.
struct ClipColumnRecord {
  int32_t firstColumn = -1;
  int32_t lastColumn = -1;
  int32_t styleIndex = -1;
  double width = -1.0;
  int32_t emptyOnly = 0;
};

class CXlsxClipData {
 public:
  // Modes.
  static constexpr int32_t kEmpty = 0;
  static constexpr int32_t kCells = 1;
  static constexpr int32_t kRows = 2;
  static constexpr int32_t kColumns = 3;

  CXlsxClipData() { Init(); }
  CXlsxClipData(const CXlsxClipData&) = delete;
  CXlsxClipData& operator=(const CXlsxClipData&) = delete;
  virtual ~CXlsxClipData() { Clear(); }

  // Mode empty, no source sheet; origin and size stay.
  void Init();
  // Deletes every copy and record, then Init.
  void Clear();

  // The buffer owns what it is given. An element must be a copy that points
  // into no sheet: it is taken out of any parent (its parent becomes null).
  void AddCell(std::unique_ptr<CXlsxBase> cell);
  void AddRow(std::unique_ptr<CXlsxBase> row);
  void AddMergeRange(const ClipMergeRange& range) { m_mergeRanges.push_back(range); }
  void AddColumnRecord(const ClipColumnRecord& record) { m_columnRecords.push_back(record); }

  int GetCellCount() const { return static_cast<int>(m_cells.size()); }
  const CXlsxBase* GetCell(int index) const;
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  const CXlsxBase* GetRow(int index) const;
  const std::vector<ClipMergeRange>& GetMergeRanges() const { return m_mergeRanges; }
  const std::vector<ClipColumnRecord>& GetColumnRecords() const { return m_columnRecords; }

  int32_t m_originColumn = 0;
  int32_t m_originRow = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_mode = kEmpty;
  int32_t m_sourceSheet = -1;  // sheetId of the source; -1 when empty

 private:
  std::vector<std::unique_ptr<CXlsxBase>> m_cells;
  std::vector<std::unique_ptr<CXlsxBase>> m_rows;
  std::vector<ClipMergeRange> m_mergeRanges;
  std::vector<ClipColumnRecord> m_columnRecords;
};
