// The sheet object's cell values: the record written into or read from one
// cell of its sheet data.
#include "model/worksheet/sheet.h"

namespace {
// Routes single-cell reads and writes to the sheet data object, which does the work. Each write
// ends in the record form of PutValue, and a sheet without data answers 0, with a reason if asked
// for.
int NoSheetData(const char** reason) {
  if (reason) *reason = "the sheet is not loaded";
  return 0;
}
}  // namespace

int CXlsxSheetData::PutValue(int32_t col, int32_t row, const CellValueRecord& record, const char** reason) {
  CT_sheetData* data = GetSheetData();
  return data ? data->PutValue(col, row, record, reason) : NoSheetData(reason);
}

int CXlsxSheetData::PutCellValue(int32_t col, int32_t row, int32_t integer, const char16_t* text,
                                 const char** reason) {
  CellValueRecord record;
  // A non-null text wins, even an empty one, and the integer is then ignored.
  if (text) {
    record.type = CellValueRecord::kString;
    record.text = text;
  } else {
    record.type = CellValueRecord::kInteger;
    record.integer = integer;
  }
  return PutValue(col, row, record, reason);
}

int CXlsxSheetData::GetValue(int32_t col, int32_t row, CellValueRecord* record) const {
  const CT_sheetData* data = GetSheetData();
  if (!data || !record) return 0;
  return data->GetValue(col, row, record);
}
