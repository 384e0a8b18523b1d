// The schema order of worksheet, row and cell children (see child_order.h).
#include "model/worksheet/child_order.h"

#include <array>

namespace cf {

namespace {

// The worksheet sequence, indexed by rank.
constexpr std::array<std::u16string_view, kWorksheetRankCount> kWorksheetSequence = {
    u"sheetPr",         u"dimension",       u"sheetViews",      u"sheetFormatPr",   u"cols",
    u"sheetData",       u"sheetCalcPr",     u"sheetProtection", u"protectedRanges", u"scenarios",
    u"autoFilter",      u"sortState",       u"dataConsolidate", u"customSheetViews", u"mergeCells",
    u"phoneticPr",      u"conditionalFormatting", u"dataValidations", u"hyperlinks", u"printOptions",
    u"pageMargins",     u"pageSetup",       u"headerFooter",    u"rowBreaks",       u"colBreaks",
    u"customProperties", u"cellWatches",    u"ignoredErrors",   u"smartTags",       u"drawing",
    u"legacyDrawing",   u"legacyDrawingHF", u"drawingHF",       u"picture",         u"oleObjects",
    u"controls",        u"webPublishItems", u"tableParts",      u"extLst",
};

}  // namespace

int WorksheetChildRankOf(std::u16string_view qualifiedName) {
  // Producers that prefix the main namespace ("x:sheetData") are ranked by
  // the local name; wrappers such as "mc:AlternateContent" have no rank.
  std::u16string_view local = LocalName(qualifiedName);
  for (size_t i = 0; i < kWorksheetSequence.size(); ++i) {
    if (kWorksheetSequence[i] == local) return static_cast<int>(i);
  }
  return kNoRank;
}

std::u16string_view WorksheetChildName(int rank) {
  if (rank < 0 || rank >= kWorksheetRankCount) return {};
  return kWorksheetSequence[static_cast<size_t>(rank)];
}

int RowChildRankOf(std::u16string_view qualifiedName) {
  std::u16string_view local = LocalName(qualifiedName);
  if (local == u"c") return kRowRankCell;
  if (local == u"extLst") return kRowRankExtLst;
  return kNoRank;
}

int CellChildRankOf(std::u16string_view qualifiedName) {
  std::u16string_view local = LocalName(qualifiedName);
  if (local == u"f") return kCellRankFormula;
  if (local == u"v") return kCellRankValue;
  if (local == u"is") return kCellRankInlineString;
  if (local == u"extLst") return kCellRankExtLst;
  return kNoRank;
}

}  // namespace cf
