// The formulas a worksheet keeps outside its cells, read and rewritten
// where they name sheets: the walk over its conditional formats and
// validations shared with the row and column edits, and the rewrite for a
// renamed or deleted sheet, which also reaches the hyperlinks and tables.
#include "model/worksheet/sheet_refs.h"

#include "model/workbook/book.h"
#include "model/workbook/tables.h"
#include "model/worksheet/sheet.h"

namespace cf {

bool EditFormulaText(std::u16string_view text, const ISheetNameLookup* book, int32_t ownerId, const FormulaEdit& edit,
                     bool namingSheets, std::u16string& out) {
  // With `namingSheets`, "A1>5" is turned away before the parse, while "Data!A1>5" goes on. The
  // test is only a quick filter: a "!" inside a quoted string passes it too, and then `edit`
  // decides.
  if (text.empty() || (namingSheets && text.find(u'!') == std::u16string_view::npos)) return false;
  CXlsxFormula formula;
  formula.Parse(text, book, ownerId);
  edit(formula);
  // An unmodified formula leaves `out` untouched and its source text exactly as it was written,
  // instead of a rebuilt spelling of it.
  if (!formula.IsModified()) return false;
  formula.BuildText(out);
  return true;
}

bool EditFormulaTexts(CXlsxBase& element, const ISheetNameLookup* book, int32_t ownerId, const FormulaEdit& edit,
                      bool namingSheets) {
  bool changed = false;
  // One buffer serves all the children of this element; it is read only after EditFormulaText
  // returned true and so filled it.
  std::u16string text;
  for (int i = 0; i < element.GetChildEntryCount(); ++i) {
    CXlsxBase* child = element.GetChildEntry(i);
    if (!child->IsElement()) continue;
    // Names are compared without their prefix, so "xm:f" matches as "f".
    const std::u16string_view local = child->GetLocalName();
    const bool formula = local == u"formula" || local == u"formula1" || local == u"formula2" || local == u"f" ||
                         local == u"calculatedColumnFormula" || local == u"totalsRowFormula";
    if (formula && EditFormulaText(child->GetText(), book, ownerId, edit, namingSheets, text)) {
      child->SetText(text);
      changed = true;
    }
    // `|=` evaluates its right side even when `changed` is already true; a short-circuiting `||`
    // would leave the formulas after the first changed one unedited.
    if (local != u"sqref") changed |= EditFormulaTexts(*child, book, ownerId, edit, namingSheets);
  }
  return changed;
}

}  // namespace cf

namespace {

// The conditional formats and validations under an element (the worksheet,
// "dataValidations", or an extension's lists).
void EditRulesIn(CXlsxBase& parent, const cf::ISheetNameLookup& names, int32_t ownerId, const cf::FormulaEdit& edit) {
  for (int i = 0; i < parent.GetChildEntryCount(); ++i) {
    CXlsxBase* child = parent.GetChildEntry(i);
    if (!child->IsElement()) continue;
    const std::u16string_view local = child->GetLocalName();
    // The whole element is handed over, since the formulas may sit deeper, as in a rule inside a
    // conditional format. The result is not needed: the texts are replaced in the worksheet's own
    // tree.
    if (local == u"conditionalFormatting" || local == u"dataValidation") {
      cf::EditFormulaTexts(*child, &names, ownerId, edit, true);
    } else if (local == u"dataValidations" || local == u"conditionalFormattings" || local == u"ext" ||
               local == u"extLst") {
      // Only these containers are entered, so the walk goes from "extLst" through "ext" to the
      // lists within and passes over the rows and cells.
      EditRulesIn(*child, names, ownerId, edit);
    }
  }
}

}  // namespace

void CXlsxSheetData::EditSheetRefs(const cf::ISheetNameLookup& names, const cf::FormulaEdit& edit) {
  if (!m_worksheet) return;
  const int32_t sheetId = GetSheetId();
  if (m_worksheet->MayHoldRuleFormulas()) EditRulesIn(*m_worksheet, names, sheetId, edit);
  if (m_worksheet->m_hyperlinks) m_worksheet->m_hyperlinks->EditLocations(names, sheetId, edit);
  // Rules and hyperlinks come first because they need no relationships; only the tables are
  // reached through them.
  if (!m_relations) return;
  for (int i = 0; i < m_relations->GetRelationshipCount(); ++i) {
    CT_Relationship* relationship = m_relations->GetRelationship(i);
    CXmlsEntry* part = relationship->m_part;
    if (CXlsxBookData::GetRelationKind(relationship->GetType(), nullptr) != CXlsxBookData::kRelationTable || !part ||
        !part->IsXml() || !part->GetRoot())
      continue;
    // The table object lives for this pass only, so a change has to be written to the part before
    // it goes.
    CT_table table(part->GetRoot(), nullptr);
    CT_tableColumns* columns = table.m_tableColumns;
    bool changed = false;
    for (int k = 0; columns && k < columns->GetColumnCount(); ++k)
      changed |= cf::EditFormulaTexts(*columns->GetColumn(k), &names, sheetId, edit, true);
    // A table whose columns did not change keeps its part as it is.
    if (changed) table.WritePart(part);
  }
}
