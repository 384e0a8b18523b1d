// The schema order of the children of "worksheet", "row" and "c": one rank
// per element name, so that a new child is placed before the first present
// sibling that must follow it and a spreadsheet program never has to repair
// the part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/workbook/element_base.h"

namespace cf {

// No rank: a name the sequence does not hold.
constexpr int kNoRank = -1;

// Ranks of the worksheet's children, in the order the worksheet schema
// requires them.
enum WorksheetChildRank : int {
  kRankSheetPr = 0,
  kRankDimension,
  kRankSheetViews,
  kRankSheetFormatPr,
  kRankCols,
  kRankSheetData,
  kRankSheetCalcPr,
  kRankSheetProtection,
  kRankProtectedRanges,
  kRankScenarios,
  kRankAutoFilter,
  kRankSortState,
  kRankDataConsolidate,
  kRankCustomSheetViews,
  kRankMergeCells,
  kRankPhoneticPr,
  kRankConditionalFormatting,
  kRankDataValidations,
  kRankHyperlinks,
  kRankPrintOptions,
  kRankPageMargins,
  kRankPageSetup,
  kRankHeaderFooter,
  kRankRowBreaks,
  kRankColBreaks,
  kRankCustomProperties,
  kRankCellWatches,
  kRankIgnoredErrors,
  kRankSmartTags,
  kRankDrawing,
  kRankLegacyDrawing,
  kRankLegacyDrawingHF,
  kRankDrawingHF,
  kRankPicture,
  kRankOleObjects,
  kRankControls,
  kRankWebPublishItems,
  kRankTableParts,
  kRankExtLst,
  kWorksheetRankCount
};

// The rank of a worksheet child by its (qualified) name; kNoRank for names
// the worksheet sequence does not hold (markup-compatibility wrappers,
// foreign elements).
int WorksheetChildRankOf(std::u16string_view qualifiedName);
// The element name of a worksheet rank ("sheetData" for kRankSheetData).
std::u16string_view WorksheetChildName(int rank);

// Children of "row": the cells, then the extension list.
constexpr int kRowRankCell = 0;
constexpr int kRowRankExtLst = 1;
int RowChildRankOf(std::u16string_view qualifiedName);

// Children of "c": formula, value, inline string, extension list.
constexpr int kCellRankFormula = 0;
constexpr int kCellRankValue = 1;
constexpr int kCellRankInlineString = 2;
constexpr int kCellRankExtLst = 3;
int CellChildRankOf(std::u16string_view qualifiedName);

}  // namespace cf
