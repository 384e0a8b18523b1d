// The formulas a worksheet keeps outside its cells: the rules of its
// conditional formats and data validations (in the worksheet's own elements
// and in their extension forms), its hyperlink locations and its tables'
// column formulas. Row and column edits move them (sheet_rows.cpp); a
// renamed or deleted sheet rewrites those that name it, through
// CXlsxSheetData::EditSheetRefs (sheet_refs.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "model/formula/formula_refs.h"

class CXlsxBase;

namespace cf {

// An edit of one parsed formula.
using FormulaEdit = std::function<void(CXlsxFormula&)>;

// Parses `text` as a formula of sheet `ownerId` with `book`, hands it to
// `edit` and, when a reference changed, puts the rebuilt text in `out` and
// returns true. With `namingSheets` a text without a sheet prefix ("!") is
// not read at all: it names no sheet.
bool EditFormulaText(std::u16string_view text, const ISheetNameLookup* book, int32_t ownerId, const FormulaEdit& edit,
                     bool namingSheets, std::u16string& out);

// The formula texts under one element, at any depth: a conditional format's
// or validation's "formula", "formula1", "formula2" and, in the extension
// form, "xm:f" (its "sqref" aside), and a table column's
// "calculatedColumnFormula" and "totalsRowFormula". Each goes through
// EditFormulaText and is written back when it changed. True when one did.
bool EditFormulaTexts(CXlsxBase& element, const ISheetNameLookup* book, int32_t ownerId, const FormulaEdit& edit,
                      bool namingSheets);

}  // namespace cf
