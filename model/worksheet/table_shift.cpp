// The sheet's tables and the book's charts follow rows inserted into or
// deleted from the sheet; a table whose rows all went is removed with its
// part, content type, relationships and the worksheet's "tablePart".
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "model/formula/cell_ref.h"
#include "model/formula/formula_refs.h"
#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/workbook/relationships.h"
#include "model/workbook/tables.h"
#include "model/worksheet/sheet.h"

namespace {

// What moving one range text gives: ShiftRangeText's answer, or why the
// text cannot be moved.
enum class RangeMove { kUnchanged, kChanged, kDeleted, kNoRange, kOffSheet };

// The band a negative count deletes.
int32_t RowsDeleted(int32_t count) { return count >= 0 ? 0 : count == INT32_MIN ? INT32_MAX : -count; }

// Moves the range `text` for `count` rows inserted (> 0) or deleted (< 0)
// at `row`. A range that an insertion would push past the last row is not
// moved: cut at the sheet's end it would lose rows.
RangeMove MoveRange(int32_t row, int32_t count, std::u16string& text) {
  int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
  if (!ParseRangeRef(std::u16string_view(text), c1, r1, c2, r2) || !NormalizeRange(c1, r1, c2, r2))
    return RangeMove::kNoRange;
  if (count > 0 && r2 >= row && int64_t{r2} + count > cf::kLastRow) return RangeMove::kOffSheet;
  const int result = ShiftRangeText(0, row, 0, RowsDeleted(count), 0, count > 0 ? count : 0, text);
  return result == cf::kShiftDeleted ? RangeMove::kDeleted
         : result == cf::kShiftChanged ? RangeMove::kChanged
                                       : RangeMove::kUnchanged;
}

// One range of a table (its own, its auto-filter's, a sort range) and
// what the edit makes of it.
struct RangeEdit {
  CXlsxBase* element;
  CXlsxBase* parent;  // null for the table itself
  std::u16string text;
  RangeMove move;
};

// The sort ranges below `element` ("sortState" and its "sortCondition"s,
// in the table or its auto-filter), each with its parent.
void CollectSortRanges(CXlsxBase& element, std::vector<RangeEdit>& edits) {
  for (int i = 0; i < element.GetChildEntryCount(); ++i) {
    CXlsxBase* child = element.GetChildEntry(i);
    if (!child || !child->IsElement()) continue;
    const std::u16string_view name = child->GetLocalName();
    if ((name == u"sortState" || name == u"sortCondition") && child->HasAttribute(u"ref"))
      edits.push_back({child, &element, std::u16string(child->GetAttribute(u"ref")), RangeMove::kUnchanged});
    if (name == u"sortState" || name == u"autoFilter") CollectSortRanges(*child, edits);
  }
}

// "Sales (xl/tables/table1.xml)" for messages.
std::u16string TableLabel(const CT_table& table, const CXmlsEntry& part) {
  std::u16string label(table.m_displayName.View().empty() ? table.m_name.View() : table.m_displayName.View());
  if (!label.empty()) label += u" ";
  return label + u"(" + part.GetFullName() + u")";
}

// Is the attribute record the relationship id ("r:id" by whatever prefix)?
bool IsRelationshipId(const CXlsxBase& element, const ElementAttribute& attribute) {
  return attribute.name.LocalName() == u"id" && !attribute.name.Prefix().empty() &&
         element.LookupNamespace(attribute.name.Prefix()) == kRelationshipsNamespace;
}

// Removes the worksheet's "tablePart" that names the relationship `id`,
// the "tableParts" list with it when it is left empty; its count follows.
void RemoveTablePart(CT_worksheet& worksheet, std::u16string_view id) {
  const int at = worksheet.FindChild(u"tableParts");
  CXlsxBase* parts = at >= 0 ? worksheet.GetChildEntry(at) : nullptr;
  if (!parts) return;
  int left = 0;
  for (int i = parts->GetChildEntryCount() - 1; i >= 0; --i) {
    const CXlsxBase* part = parts->GetChildEntry(i);
    if (!part || !part->IsElement() || part->GetLocalName() != u"tablePart") continue;
    bool named = false;
    for (int a = 0; a < part->GetAttributeCount() && !named; ++a) {
      const ElementAttribute* attribute = part->GetAttributeRecord(a);
      named = IsRelationshipId(*part, *attribute) && attribute->Value() == id;
    }
    if (named) {
      parts->RemoveChildAt(i);
    } else {
      ++left;
    }
  }
  if (left == 0) {
    worksheet.RemoveChildAt(at);
  } else if (parts->HasAttribute(u"count")) {
    parts->SetAttributeValue(u"count", std::u16string(IntToString(left)));
  }
}

}  // namespace

int CXlsxSheetData::RemoveTable(CT_Relationship* relationship) {
  CXlsxZip* package = m_book ? m_book->GetPackage() : nullptr;
  if (!relationship || !m_relations || !package || !m_worksheet) return 0;
  int index = -1;
  if (m_relations->FindById(relationship->GetId(), &index) != relationship ||
      CXlsxBookData::GetRelationKind(relationship->GetType(), nullptr) != CXlsxBookData::kRelationTable)
    return 0;
  const std::u16string id(relationship->GetId());
  CXmlsEntry* part = relationship->m_part;
  // The relationship goes first, so that the table's own related parts
  // (query tables) count as reached no more.
  m_relations->RemoveRelationship(relationship);
  RemoveTablePart(*m_worksheet, id);
  m_worksheet->SetDirty();
  if (part) {
    const std::u16string name = part->GetFullName();
    m_book->DeleteRelatedParts(name);
    m_book->ForgetPartEverywhere(part);
    m_book->RemoveOverride(name);
    package->RemoveEntry(part);
  }
  return 1;
}

int CXlsxSheetData::ShiftTables(int32_t row, int32_t count, std::vector<std::u16string>* left) {
  if (count == 0 || row < 0 || row > cf::kLastRow || !m_book) return 1;
  // Every chart of the book, on whatever sheet or chart sheet it stands,
  // whose series point into this sheet.
  const int32_t sheetId = GetSheetId();
  if (sheetId >= 0) m_book->ShiftChartRefs(sheetId, 0, row, 0, RowsDeleted(count), 0, count > 0 ? count : 0);
  if (!m_relations) return 1;
  for (int i = m_relations->GetRelationshipCount() - 1; i >= 0; --i) {
    CT_Relationship* relationship = m_relations->GetRelationship(i);
    CXmlsEntry* part = relationship->m_part;
    if (!part || CXlsxBookData::GetRelationKind(relationship->GetType(), nullptr) != CXlsxBookData::kRelationTable)
      continue;
    if (!part->IsXml() || !part->GetRoot()) {
      if (left) left->push_back(part->GetFullName() + u": the table part is no XML");
      continue;
    }
    CT_table table(part->GetRoot(), nullptr);
    std::vector<RangeEdit> edits;
    edits.push_back({&table, nullptr, std::u16string(table.m_ref.View()), RangeMove::kUnchanged});
    if (table.m_autoFilter && table.m_autoFilter->HasAttribute(u"ref"))
      edits.push_back({table.m_autoFilter, &table, std::u16string(table.m_autoFilter->m_ref.View()),
                       RangeMove::kUnchanged});
    CollectSortRanges(table, edits);

    // Every range is moved before anything is written: a table is changed
    // whole or not at all.
    const RangeEdit* refused = nullptr;
    for (RangeEdit& edit : edits) {
      edit.move = MoveRange(row, count, edit.text);
      if ((edit.move == RangeMove::kNoRange || edit.move == RangeMove::kOffSheet) && !refused) refused = &edit;
    }
    if (refused) {
      if (left) {
        const std::u16string range(refused->element->GetAttribute(u"ref"));
        left->push_back(TableLabel(table, *part) + u": the range \"" + range + u"\" of " +
                        std::u16string(refused->element->GetLocalName()) +
                        (refused->move == RangeMove::kNoRange ? u" does not read as a range"
                                                              : u" would be pushed off the sheet"));
      }
      continue;
    }
    if (edits.front().move == RangeMove::kDeleted) {
      RemoveTable(relationship);
      continue;
    }
    bool changed = false;
    // From the last: a sort condition goes before the sort state holding it.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
      if (it->move == RangeMove::kChanged) {
        it->element->SetAttributeValue(u"ref", it->text);
        changed = true;
      } else if (it->move == RangeMove::kDeleted) {
        if (it->element == table.m_autoFilter) table.m_autoFilter = nullptr;
        it->parent->RemoveChildObject(it->element);
        changed = true;
      }
    }
    if (changed) {
      table.SetDirty();
      table.WritePart(part);
    }
  }
  return 1;
}
