// The sheet object: loading the worksheet and its relationships and drawing,
// saving, and the accessors and
// forwarders the engine reads and edits the sheet through.
#include "model/worksheet/sheet.h"

#include <algorithm>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/book.h"
#include "model/workbook/content_types.h"
#include "model/workbook/number_text.h"
#include "model/workbook/part_limits.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "model/workbook/workbook_part.h"
#include "model/worksheet/child_order.h"
#include "model/worksheet/part_path.h"

namespace {

// The code ties one worksheet of a book to three trees: the worksheet itself, its relationships
// and its drawing. The book and the worksheet part must be set before LoadRelations, which finds
// the relationships through the part's name and the drawing through the relationships.
// LoadWorksheet drops a loaded drawing, so it has to run before LoadRelations. Edits change the
// trees in memory, and Save carries them back into the parts. The accessors test for a missing
// tree before reaching into it, so a sheet that never loaded can still be queried.
constexpr char16_t kRelationshipsContentType[] = u"application/vnd.openxmlformats-package.relationships+xml";

}  // namespace

// ============================================================ Life

CXlsxSheetData::CXlsxSheetData() = default;

CXlsxSheetData::~CXlsxSheetData() {
  // RepointHolder was given the address of m_workbookRelation. Letting go here keeps the workbook
  // relationships from writing into a destroyed sheet when they later drop the relationship.
  SetWorkbookRelation(nullptr);
  // The drawing's records borrow from the tree: the drawing goes first.
  m_drawing.reset();
  m_worksheet.reset();
}

// The field's address is handed over, not just the new value, so that the relationships can null
// it later. A plain assignment to m_workbookRelation would bypass that watch.
void CXlsxSheetData::SetWorkbookRelation(CT_Relationship* relationship) {
  CT_Relationships::RepointHolder(&m_workbookRelation, relationship);
}

// A negative id is raised to 0, so a sheetId of -5 reads as 0 and -1 keeps the single meaning of
// no sheet element.
int32_t CXlsxSheetData::GetSheetId() const {
  // A sheet element without a usable sheetId counts as 0, as its tree does.
  return m_sheetElement ? std::max(m_sheetElement->GetSheetId(), 0) : -1;
}

// ============================================================ Loading

int CXlsxSheetData::LoadWorksheet(CXmlsEntry& part, CQorXml* parser, std::string* failure) {
  // The old drawing borrows from the old tree and must go before it. It goes even when the new
  // part is then refused; the relationships stay as they were.
  m_drawing.reset();
  m_worksheet.reset();
  // A worksheet relationship may name something else (a chart sheet, a
  // broken part): such a sheet stays unloaded.
  if (!part.IsXml() || part.GetRootLocalName() != u"worksheet" || part.GetNamespace() != kSpreadsheetNamespace)
    return 0;
  // A sheet read in part would lose the rest when written back: it is
  // refused with the reason instead.
  std::string refusal = cf::PartReadRefusal(part, false);
  if (refusal.empty()) {
    // Opened before the tree is built, because FailedRead takes the reason for an incomplete read
    // from this scope.
    cf::ReadFailureScope scope;
    // A parser that is given but not loaded is passed on as null, and the tree then comes from the
    // part's DOM.
    m_worksheet = std::make_unique<CT_worksheet>(part, nullptr, parser && parser->IsLoaded() ? parser : nullptr);
    if (m_worksheet->IsReadWhole()) return 1;
    // An incomplete tree is not kept: with m_worksheet null, Save returns 0 instead of writing the
    // shortened sheet over the part.
    m_worksheet.reset();
    refusal = cf::FailedRead(scope, part);
  }
  // Reached only for a refused or failed read. The earlier return for another kind of root leaves
  // *failure untouched, which lets the caller tell a chart sheet from a worksheet that could not
  // be read.
  if (failure) *failure = std::move(refusal);
  return 0;
}

// Everything derived from the relationships is cleared first, so a repeated call does not mix in
// results of the previous one, such as old bits in m_relationKinds.
int CXlsxSheetData::LoadRelations(std::string* failure) {
  m_relationsPart = nullptr;
  m_relations.reset();
  m_relationKinds = 0;
  m_drawing.reset();
  CXlsxZip* package = m_book ? m_book->GetPackage() : nullptr;
  if (!m_part || !package) return 0;
  // The name serves twice: it gives the relationships part (xl/worksheets/sheet1.xml leads to
  // xl/worksheets/_rels/sheet1.xml.rels), and it is the base from which FindTargetPart resolves
  // each target.
  const CInternalFileName name(m_part->GetFullName());
  CXmlsEntry* part = m_book->FindPart(nullptr, name.GetRelsName());
  if (!part || !part->IsXml()) return 0;
  // What the model reads of the relationships and the drawing must be read
  // whole, or not at all.
  const auto refuse = [failure](std::string reason) {
    if (failure) *failure = std::move(reason);
    return 0;
  };
  if (std::string refusal = cf::PartReadRefusal(*part, true); !refusal.empty()) return refuse(std::move(refusal));
  // This one scope spans the relationships and the drawing loaded in the loop below, so a failure
  // in either is seen.
  cf::ReadFailureScope scope;
  m_relationsPart = part;
  m_relations = std::make_unique<CT_Relationships>(part->GetRoot(), nullptr);
  if (!m_relations->IsReadWhole()) return refuse(cf::FailedRead(scope, *part));
  for (int i = 0; i < m_relations->GetRelationshipCount(); ++i) {
    CT_Relationship* relationship = m_relations->GetRelationship(i);
    relationship->m_part = CT_Relationships::FindTargetPart(*relationship, name, *package);
    // Called for every relationship, also after the drawing is found, because it collects the
    // kinds in m_relationKinds as it goes.
    const int kind = CXlsxBookData::GetRelationKind(relationship->GetType(), &m_relationKinds);
    // Only the first drawing is the sheet's; one whose part is missing or
    // no drawing leaves the sheet without, its relationship kept.
    if (kind == CXlsxBookData::kRelationDrawing && !m_drawing && relationship->m_part) {
      CXmlsEntry* drawingPart = relationship->m_part;
      const CXmlsEntry* drawingRels =
          package->FindEntryNoCase(CInternalFileName(drawingPart->GetFullName()).GetRelsName());
      // The drawing and its own relationships part are both checked before Load reads them. A
      // drawing without relationships gives a null second entry, which is skipped; the flag passed
      // on is true for the relationships part alone.
      for (const CXmlsEntry* read : {static_cast<const CXmlsEntry*>(drawingPart), drawingRels}) {
        if (!read) continue;
        if (std::string refusal = cf::PartReadRefusal(*read, read == drawingRels); !refusal.empty())
          return refuse(std::move(refusal));
      }
      m_drawing = CXlsxDrawing::Load(*package, m_book->GetContentTypes(), drawingPart);
      // The scope is asked as well as the tree, since a failed load may leave no drawing or no
      // root on which IsReadWhole could be called.
      if (scope.Failed() || (m_drawing && m_drawing->GetRoot() && !m_drawing->GetRoot()->IsReadWhole())) {
        m_drawing.reset();
        return refuse(cf::FailedRead(scope, *drawingPart));
      }
    }
  }
  return 1;
}

// Returns the loaded relationships when there are any, so callers may ask repeatedly. When it
// takes over a part already in the package, it does not resolve targets, collect kinds or load a
// drawing as LoadRelations does.
CT_Relationships* CXlsxSheetData::CreateSheetRels() {
  if (m_relations && m_relationsPart) return m_relations.get();
  if (!m_book || !m_part) return nullptr;
  const std::u16string name = CInternalFileName(m_part->GetFullName()).GetRelsName();
  // A part of that name left in the package is taken, never doubled.
  CXmlsEntry* part = m_book->FindPart(nullptr, name);
  // A part of that name that is not XML blocks the creation; it is neither replaced nor doubled.
  if (part && !part->IsXml()) return nullptr;
  if (!part) part = m_book->AddXmlPart(name, GetEmptyRelationshipsXml());
  if (!part) return nullptr;
  // In a package the content type of relationships parts is declared by the "rels" extension, so
  // one default covers this part and the others like it.
  if (CT_Types* types = m_book->GetContentTypes()) types->SetDefault(u"rels", kRelationshipsContentType, 0);
  m_relationsPart = part;
  m_relations = std::make_unique<CT_Relationships>(part->GetRoot(), nullptr);
  m_relations->SetDirty();
  return m_relations.get();
}

// Must run while the part still exists, as the drawing and the relationships are searched for
// pointers to it. Relationships that named it stay in the list with a null m_part.
void CXlsxSheetData::ForgetPart(const CXmlsEntry* part) {
  if (!part) return;
  if (m_drawing) {
    m_drawing->ForgetPart(part);
    // A drawing that lost its own part has nothing left to be saved to, so it is released whole;
    // losing another part leaves it in place.
    if (m_drawing->GetPart() == nullptr) m_drawing.reset();
  }
  if (part == m_relationsPart) {
    m_relationsPart = nullptr;
    m_relations.reset();
  } else if (m_relations) {
    for (int i = 0; i < m_relations->GetRelationshipCount(); ++i) {
      CT_Relationship* relationship = m_relations->GetRelationship(i);
      if (relationship->m_part == part) relationship->m_part = nullptr;
    }
  }
  // Without m_part, Save returns 0 and neither LoadRelations nor CreateSheetRels can derive a
  // relationships name.
  if (part == m_part) m_part = nullptr;
}

// ============================================================ Saving

int CXlsxSheetData::Save(bool text) {
  // The first failed write ends the save, and what was written before it stays written. The
  // drawing and relationships come before the worksheet test, so they are written even for a sheet
  // without a tree, although the result is then 0.
  if (m_drawing && !m_drawing->Save()) return 0;
  if (m_relations && m_relationsPart && !m_relations->WritePart(m_relationsPart)) return 0;
  if (!m_worksheet || !m_part) return 0;
  if (text) return m_worksheet->WriteText(m_part, m_part->GetParser());
  return m_worksheet->SetElementData(m_part, cf::xml::Node());
}

int CXlsxSheetData::PutSheetName(std::u16string_view name) {
  if (!m_book) return 0;
  // The old name is copied so that a change to m_name during the rename cannot alter the argument
  // RenameSheet is working with.
  const std::u16string current = m_name;
  return m_book->RenameSheet(current, name);
}

// ============================================================ Accessors

int CXlsxSheetData::GetMergeCellCount() const {
  return m_worksheet && m_worksheet->m_mergeCells ? m_worksheet->m_mergeCells->GetMergeCount() : 0;
}

int CXlsxSheetData::GetMergeCell(int index, int32_t* col1, int32_t* row1, int32_t* col2, int32_t* row2) const {
  // The count is 0 without a worksheet or merge list, so passing this test also proves both
  // pointers used below.
  if (index < 0 || index >= GetMergeCellCount()) return 0;
  const CT_mergeCell* merge = m_worksheet->m_mergeCells->GetMergeAt(index);
  // An invalid range keeps its place in the count: with three merges and the second invalid, index
  // 1 gives 0 while index 2 still succeeds. Callers should skip on 0, not stop. The outputs are
  // then untouched.
  if (!merge->IsValid()) return 0;
  if (col1) *col1 = merge->m_col1;
  if (row1) *row1 = merge->m_row1;
  if (col2) *col2 = merge->m_col2;
  if (row2) *row2 = merge->m_row2;
  return 1;
}

namespace {

int BreakCount(const CT_colBreaks* breaks) { return breaks ? breaks->GetBreakCount() : 0; }

// Serves row and column breaks alike. An id that is empty, negative or beyond INT32_MAX gives 0
// and leaves *id as it was: "12" yields 12, "-1" is refused.
int BreakAt(const CT_colBreaks* breaks, int index, int32_t* id) {
  if (!breaks || index < 0 || index >= breaks->GetBreakCount()) return 0;
  int32_t value = 0;
  const CT_brk* brk = breaks->GetBreakAt(index);
  if (brk->m_id.View().empty() || !cf::ParseBoundedInt(brk->m_id.View(), 0, INT32_MAX, value)) return 0;
  if (id) *id = value;
  return 1;
}

}  // namespace

int CXlsxSheetData::GetRowBreakCount() const { return BreakCount(m_worksheet ? m_worksheet->m_rowBreaks : nullptr); }

int CXlsxSheetData::GetRowBreak(int index, int32_t* id) const {
  return BreakAt(m_worksheet ? m_worksheet->m_rowBreaks : nullptr, index, id);
}

int CXlsxSheetData::GetColBreakCount() const { return BreakCount(m_worksheet ? m_worksheet->m_colBreaks : nullptr); }

int CXlsxSheetData::GetColBreak(int index, int32_t* id) const {
  return BreakAt(m_worksheet ? m_worksheet->m_colBreaks : nullptr, index, id);
}

int CXlsxSheetData::GetShapeCount() const { return m_drawing && m_drawing->GetRoot() ? m_drawing->GetShapeCount() : 0; }

const ShapeRecord* CXlsxSheetData::GetShape(int index) const {
  return m_drawing ? m_drawing->GetShape(index) : nullptr;
}

int CXlsxSheetData::GetColRecordCount() const {
  return m_worksheet && m_worksheet->m_cols ? m_worksheet->m_cols->GetColCount() : 0;
}

// The index is the record's position in the list, not a column number; GetColRecordFor searches by
// column.
CT_col* CXlsxSheetData::GetColRecord(int index) const {
  return index >= 0 && index < GetColRecordCount() ? m_worksheet->m_cols->GetColAt(index) : nullptr;
}

int CXlsxSheetData::GetRowRecordCount() const { return GetSheetData() ? GetSheetData()->GetRowCount() : 0; }

// Here too the index counts the row elements present, so it differs from the row number when rows
// are missing; GetRow takes the number.
CT_row* CXlsxSheetData::GetRowRecord(int index) const {
  return index >= 0 && index < GetRowRecordCount() ? GetSheetData()->GetRowAt(index) : nullptr;
}

bool CXlsxSheetData::GetHeaderFooterText(bool footer, int kind, std::u16string& text) const {
  text.clear();
  CT_headerFooter* hf = m_worksheet ? m_worksheet->m_headerFooter : nullptr;
  if (!hf) return false;
  CT_COMMON_HeaderFooter** member = hf->MemberFor(footer, kind);
  // Either the slot or the element in it may be null. The text then stays empty and the result is
  // still true, since "headerFooter" itself exists.
  if (member && *member) text = (*member)->GetTextContent();
  return true;
}

bool CXlsxSheetData::GetHeaderText(int kind, std::u16string& text) const {
  return GetHeaderFooterText(false, kind, text);
}

bool CXlsxSheetData::GetFooterText(int kind, std::u16string& text) const {
  return GetHeaderFooterText(true, kind, text);
}

int CXlsxSheetData::SetTabSelected(int flag) {
  CT_sheetViews* views = m_worksheet ? m_worksheet->m_sheetViews : nullptr;
  if (!views || views->GetViewCount() == 0) return 0;
  return views->GetViewAt(0)->SetTabSelected(flag != 0);
}

int CXlsxSheetData::GetRowHeight(int32_t row, double* height) const {
  // Set before any lookup, so a missing default height or missing sheet data leaves -1 and no
  // stale value.
  if (height) *height = -1.0;
  if (row == -1) {
    const CT_sheetFormatPr* format = m_worksheet ? m_worksheet->m_sheetFormatPr : nullptr;
    double h = 0;
    if (!format || !format->GetDefaultRowHeight(h)) return 0;
    if (height) *height = h;
    return 1;
  }
  return GetSheetData() ? GetSheetData()->GetRowHeight(row, height) : 0;
}

namespace {

// A default size of "sheetFormatPr": the attribute is added when it had none.
int PutDefaultSize(CT_sheetFormatPr* format, cf::Bstr& member, std::u16string_view name, double value) {
  const std::u16string text = DoubleToString(value);
  if (!format || text.empty()) return 0;
  member = cf::Bstr(text);
  format->BindAttribute(name, &member);
  format->SetDirty();
  return 1;
}

}  // namespace

int CXlsxSheetData::PutRowHeight(int32_t row, double height) {
  if (row == -1) {
    CT_sheetFormatPr* format = m_worksheet ? m_worksheet->m_sheetFormatPr : nullptr;
    // Written as a negated comparison so that NaN is refused along with negative heights. Heights
    // of actual rows are passed to the sheet data without this test.
    if (!(height >= 0) || !format) return 0;
    return PutDefaultSize(format, format->m_defaultRowHeight, u"defaultRowHeight", height);
  }
  return GetSheetData() ? GetSheetData()->PutRowHeight(row, height) : 0;
}

int CXlsxSheetData::GetColWidth(int32_t col, double* width) const {
  if (col == -1) {
    // Preset only for the default width; for an actual column on a sheet without a tree *width is
    // left as the caller had it.
    if (width) *width = -1.0;
    const CT_sheetFormatPr* format = m_worksheet ? m_worksheet->m_sheetFormatPr : nullptr;
    double w = 0;
    if (!format || !format->GetDefaultColWidth(w)) return 0;
    if (width) *width = w;
    return 1;
  }
  return m_worksheet ? m_worksheet->GetColWidth(col, width) : 0;
}

int CXlsxSheetData::PutColWidth(int32_t col, double width) {
  // Unlike in PutRowHeight, this test comes before the branch and covers both the default and
  // actual columns; NaN fails it too.
  if (!(width >= 0)) return 0;
  if (col == -1) {
    CT_sheetFormatPr* format = m_worksheet ? m_worksheet->m_sheetFormatPr : nullptr;
    return format ? PutDefaultSize(format, format->m_defaultColWidth, u"defaultColWidth", width) : 0;
  }
  if (!m_worksheet) return 1;
  return m_worksheet->SetColWidth(col, width);
}

// ============================================================ Forwarders

int CXlsxSheetData::SeekCell(int32_t col, int32_t row) { return GetSheetData() ? GetSheetData()->SeekCell(col, row) : 0; }

// Without sheet data the result is 0 and none of the four outputs is written.
int CXlsxSheetData::NextCell(int32_t* col, int32_t* row, CT_row** rowElement, CT_c** cell) {
  return GetSheetData() ? GetSheetData()->NextCell(col, row, rowElement, cell) : 0;
}

// Setting `create` makes no sheet data: when the tree has none, the result is null all the same.
CT_row* CXlsxSheetData::GetRow(int32_t row, int create) {
  return GetSheetData() ? GetSheetData()->GetRow(row, create) : nullptr;
}

int CXlsxSheetData::DeleteRow(int32_t row) { return GetSheetData() ? GetSheetData()->DeleteRow(row) : 0; }

CT_col* CXlsxSheetData::GetColRecordFor(int32_t col) const {
  return m_worksheet ? m_worksheet->FindColRecord(col) : nullptr;
}

CT_col* CXlsxSheetData::SetColRecord(const ClipColumnRecord& record) {
  return m_worksheet ? m_worksheet->SetColRecord(record) : nullptr;
}

// -1 is returned without a worksheet, so it must not be used as a format index.
int32_t CXlsxSheetData::GetColXfNo(int32_t col) const { return m_worksheet ? m_worksheet->GetColXfNo(col) : -1; }

int CXlsxSheetData::SetMergeCell(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int remove) {
  return m_worksheet ? m_worksheet->SetMergeCell(col1, row1, col2, row2, remove) : 0;
}
