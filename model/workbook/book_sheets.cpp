// The sheets of the book: lookup by index, sheetId and name, adding (empty
// or as a copy), deleting and renaming with everything that names a sheet,
// and the workbook view's active and first tab.
#include <algorithm>

#include "foundation/builtin_parts.h"
#include "model/drawing/chart_refs.h"
#include "model/drawing/drawing_part.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/book.h"
#include "model/workbook/part_names.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/sheet_remap.h"

// ============================================================ Lookup

int32_t CXlsxBookData::GetSheetCount() const { return static_cast<int32_t>(m_sheets.size()); }

int32_t CXlsxBookData::GetSheetIdAt(int32_t index) const {
  const CXlsxSheetData* sheet = GetSheetObject(index);
  return sheet ? sheet->GetSheetId() : -1;
}

CXlsxSheetData* CXlsxBookData::GetSheetObject(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_sheets.size() ? m_sheets[static_cast<size_t>(index)].get()
                                                                    : nullptr;
}

CXlsxSheetData* CXlsxBookData::GetSheet(int index) const {
  CXlsxSheetData* sheet = GetSheetObject(index);
  return sheet && sheet->GetWorksheet() ? sheet : nullptr;
}

int CXlsxBookData::GetSheetIndex(const CXlsxSheetData* sheet) const {
  for (size_t i = 0; i < m_sheets.size(); ++i) {
    if (m_sheets[i].get() == sheet) return static_cast<int>(i);
  }
  return -1;
}

void CXlsxBookData::RebuildSheetIds() {
  m_sheetsById.clear();
  // A loaded sheet answers for its id before an unloaded one.
  for (const auto& sheet : m_sheets) {
    if (sheet->GetWorksheet()) m_sheetsById.emplace(sheet->GetSheetId(), sheet.get());
  }
  for (const auto& sheet : m_sheets) m_sheetsById.emplace(sheet->GetSheetId(), sheet.get());
}

CXlsxSheetData* CXlsxBookData::FindSheetById(int32_t sheetId) const {
  const auto it = m_sheetsById.find(sheetId);
  return it != m_sheetsById.end() && it->second->GetWorksheet() ? it->second : nullptr;
}

void CXlsxBookData::IndexSheetName(CXlsxSheetData* sheet) {
  m_sheetsByName.emplace(cf::SheetNameKey(sheet->GetName()), NamedSheet{sheet, m_namesIndexed++});
}

void CXlsxBookData::UnindexSheetName(const CXlsxSheetData* sheet) {
  // The sheet is indexed under the key of its name, unless its name
  // changed behind the index.
  const auto [first, last] = m_sheetsByName.equal_range(cf::SheetNameKey(sheet->GetName()));
  for (auto it = first; it != last; ++it) {
    if (it->second.sheet == sheet) {
      m_sheetsByName.erase(it);
      return;
    }
  }
  for (auto it = m_sheetsByName.begin(); it != m_sheetsByName.end(); ++it) {
    if (it->second.sheet == sheet) {
      m_sheetsByName.erase(it);
      return;
    }
  }
}

CXlsxSheetData* CXlsxBookData::FindSheetObjectByName(std::u16string_view name) const {
  if (name.empty()) return nullptr;
  const auto [first, last] = m_sheetsByName.equal_range(cf::SheetNameKey(name));
  const NamedSheet* found = nullptr;
  for (auto it = first; it != last; ++it) {
    if (!found || it->second.order < found->order) found = &it->second;
  }
  return found ? found->sheet : nullptr;
}

CXlsxSheetData* CXlsxBookData::GetSheetByName(std::u16string_view name) const {
  // A name as a formula writes it (It''s) finds the sheet It's.
  std::u16string plain;
  if (name.find(u'\'') != std::u16string_view::npos) {
    for (size_t i = 0; i < name.size(); ++i) {
      plain.push_back(name[i]);
      if (name[i] == u'\'' && i + 1 < name.size() && name[i + 1] == u'\'') ++i;
    }
    name = plain;
  }
  CXlsxSheetData* sheet = FindSheetObjectByName(name);
  return sheet && sheet->GetWorksheet() ? sheet : nullptr;
}

int32_t CXlsxBookData::FindSheetIdByName(std::u16string_view name) const {
  const CXlsxSheetData* sheet = FindSheetObjectByName(name);
  return sheet ? sheet->GetSheetId() : -1;
}

bool CXlsxBookData::FindSheetNameById(int32_t sheetId, std::u16string& name) const {
  const auto it = m_sheetsById.find(sheetId);
  if (it == m_sheetsById.end()) return false;
  name = it->second->GetName();
  return true;
}

void CXlsxBookData::LinkSheet(CXlsxSheetData& sheet) {
  sheet.SetBook(this);
  if (CT_worksheet* tree = sheet.GetWorksheet()) tree->SetOwners(this, &sheet, sheet.GetSheetId());
}

std::u16string CXlsxBookData::GetDefaultSheetName() const {
  const int32_t highest = m_workbook && m_workbook->m_sheets ? m_workbook->m_sheets->GetHighestSheetId() : 0;
  return u"Sheet" + IntToString(highest);
}

bool CXlsxBookData::IsVisible(const CXlsxSheetData& sheet) const {
  const CT_sheet* element = sheet.GetSheetElement();
  const std::u16string_view state = element ? element->m_state.View() : std::u16string_view();
  return state != u"hidden" && state != u"veryHidden";
}

// ============================================================ Tabs

namespace {

CT_workbookView* FirstView(const CT_workbook* book) {
  const CT_bookViews* views = book ? book->m_bookViews : nullptr;
  return views && views->GetChildCount() > 0 ? views->GetView(0) : nullptr;
}

// Sets activeTab or firstSheet of the view to a number.
void SetViewNumber(CT_workbookView& view, cf::Bstr& member, std::u16string_view name, int32_t value) {
  member = cf::Bstr(IntToString(value));
  view.BindAttribute(name, &member);
  view.SetDirty();
}

// The tabs follow a sheet inserted (delta 1) or deleted (delta -1) at `index`.
void MoveTabs(CT_workbook* book, int32_t index, int32_t delta) {
  CT_workbookView* view = FirstView(book);
  if (!view) return;
  const int32_t active = view->GetActiveTab();
  const int32_t first = view->GetFirstSheet();
  if (active >= 1 && index <= active) SetViewNumber(*view, view->m_activeTab, u"activeTab", active + delta);
  if (first >= 1 && index <= first) SetViewNumber(*view, view->m_firstSheet, u"firstSheet", first + delta);
}

}  // namespace

int CXlsxBookData::GetActiveTab() const {
  const CT_workbookView* view = FirstView(m_workbook.get());
  return view ? view->GetActiveTab() : 0;
}

int CXlsxBookData::GetFirstSheet() const {
  const CT_workbookView* view = FirstView(m_workbook.get());
  return view ? view->GetFirstSheet() : 0;
}

namespace {

// Sets activeTab or firstSheet to a sheet index: 1 when set or already so,
// 0 without a view or for an index outside the sheets.
int SetTab(CT_workbook* book, int32_t sheets, cf::Bstr CT_workbookView::*member, std::u16string_view name,
           int32_t (CT_workbookView::*current)() const, int32_t index) {
  CT_workbookView* view = FirstView(book);
  if (!view || index < 0 || index >= sheets) return 0;
  if (!(view->*member).View().empty() && (view->*current)() == index) return 1;
  SetViewNumber(*view, view->*member, name, index);
  return 1;
}

}  // namespace

int CXlsxBookData::SetActiveTab(int32_t index) {
  return SetTab(m_workbook.get(), GetSheetCount(), &CT_workbookView::m_activeTab, u"activeTab",
                &CT_workbookView::GetActiveTab, index);
}

int CXlsxBookData::SetFirstSheet(int32_t index) {
  return SetTab(m_workbook.get(), GetSheetCount(), &CT_workbookView::m_firstSheet, u"firstSheet",
                &CT_workbookView::GetFirstSheet, index);
}

// ============================================================ Adding

CT_sheets* CXlsxBookData::EnsureSheetsElement() {
  if (!m_workbook) return nullptr;
  if (!m_workbook->m_sheets) {
    auto sheets = std::make_unique<CT_sheets>();
    sheets->SetParent(nullptr, cf::ChildName(*m_workbook, u"sheets"));
    m_workbook->m_sheets = static_cast<CT_sheets*>(m_workbook->AdoptChild(std::move(sheets)));
    m_workbook->m_sheets->SetDirty();
  }
  return m_workbook->m_sheets;
}

int CXlsxBookData::CopySheetContents(CXlsxSheetData& sheet, CXlsxSheetData& source, int32_t position,
                                     CSheetRemap& remap) {
  remap.SetSheets(source, sheet.GetSheetId(), sheet.GetName());
  // From another book: the copy's indexes into that book's parts first.
  if (!remap.IsIdentity() && !sheet.RemapCopiedIndexes(remap)) return 0;
  sheet.CopyRelatedParts(source, remap);
  m_formulaUpkeep.IndexSheet(*sheet.GetWorksheet());
  sheet.RenumberCopiedFormulas(remap);
  CXlsxBookData& sourceBook = remap.Source();
  if (CT_definedNames* names = sourceBook.m_workbook->m_definedNames; names && remap.IsIdentity()) {
    names->CopyForSheet(*this, GetSheetIndex(&source), position);
  } else if (names && names->GetNameCount() > 0 && EnsureDefinedNames()) {
    m_workbook->m_definedNames->CopyForSheetFrom(*names, sourceBook, sourceBook.GetSheetIndex(&source), position,
                                                 [&remap](std::u16string& text) { remap.Formula(text, false); });
  }

  // The variables come along; a text-box variable names the copy's shape
  // at the source shape's place (dropped only when the copy has no drawing).
  const CXlsxVarName& from = source.GetVariables();
  CXlsxVarName& to = sheet.GetVariables();
  for (int32_t i = 0; i < from.GetCount(); ++i) {
    VarNameEntry entry = *from.GetAt(i);
    if (entry.textBody) {
      const CT_txBody* body = entry.textBody;
      entry.textBody = nullptr;
      for (int j = 0; j < source.GetShapeCount(); ++j) {
        if (source.GetShape(j)->textBodyElement != body) continue;
        const ShapeRecord* copy = sheet.GetShape(j);
        entry.textBody = copy ? copy->textBodyElement : nullptr;
        break;
      }
      if (!entry.textBody) continue;
    }
    to.AddIfAbsent(entry);
  }
  sheet.GetWorksheet()->SetDirty();
  sheet.SetTabSelected(0);
  return remap.Finish();
}

int CXlsxBookData::AddSheet(std::optional<std::u16string_view> name, int32_t position,
                            std::optional<std::u16string_view> sourceName) {
  CXlsxSheetData* source = nullptr;
  if (sourceName) {
    source = GetSheetByName(*sourceName);
    if (!source || !source->GetPart()) return 0;
  }
  return AddSheetFrom(name, position, source, {});
}

int CXlsxBookData::AddSheetCopy(CXlsxSheetData& source, int32_t position, std::optional<std::u16string_view> name,
                                std::u16string_view sourceFile) {
  if (!source.GetBook() || !source.GetPart() || !source.GetWorksheet()) return 0;
  if (source.GetBook() == this && GetSheetIndex(&source) < 0) return 0;
  return AddSheetFrom(name, position, &source, sourceFile);
}

int CXlsxBookData::AddSheetFrom(std::optional<std::u16string_view> name, int32_t position, CXlsxSheetData* source,
                                std::u16string_view sourceFile) {
  if (!m_workbook || !m_package || !m_contentTypes || !GetWorkbookRelations() || !m_workbookPart) return 0;
  if (name && (CheckSheetName(*name) == 0 || FindSheetObjectByName(*name))) return 0;
  CT_sheets* sheets = EnsureSheetsElement();
  if (!sheets || sheets->GetHighestSheetId() == INT32_MAX) return 0;
  const int32_t sheetId = sheets->GetHighestSheetId() + 1;

  // The default name is the first "Sheet<n>" not taken, from the sheetId on.
  std::u16string sheetName;
  if (name) {
    sheetName.assign(*name);
  } else {
    for (int64_t n = sheetId; sheetName.empty() || FindSheetObjectByName(sheetName); ++n)
      sheetName = u"Sheet" + Int64ToString(n);
  }
  // The part takes the sheetId's number unless a part of that name is there.
  std::u16string partName = u"xl/worksheets/sheet" + IntToString(sheetId) + u".xml";
  // (Numbers are compared without case, as the package names are.)
  if (m_package->GetNextPartNumber(u"xl/worksheets/sheet") > sheetId)
    partName = u"xl/worksheets/sheet" + IntToString(m_package->GetNextPartNumber(u"xl/worksheets/sheet")) + u".xml";
  if (m_package->FindEntry(nullptr, partName)) return 0;

  // The tree first: nothing is added to the book while it cannot be made.
  CXmlsEntry* part = AddXmlPart(partName, GetEmptyWorksheetXml());
  if (!part) return 0;
  auto sheet = std::make_unique<CXlsxSheetData>();
  sheet->SetBook(this);
  sheet->SetPart(part);
  bool loaded = false;
  if (source) {
    loaded = sheet->LoadWorksheetCopy(*source) != 0;
  } else {
    loaded = sheet->LoadWorksheet(*part, nullptr) != 0;
  }
  if (!loaded) {
    m_package->RemoveEntry(part);
    return 0;
  }

  CT_Relationship* relationship = GetWorkbookRelations()->AddRelationship(
      u"worksheet", CInternalFileName::MakeRelative(m_workbookPart->GetFullName(), partName));
  m_contentTypes->AddOverrideBySuffix(u"/" + partName, u".spreadsheetml.worksheet+xml");
  std::unique_ptr<CT_sheet> element = sheets->NewSheetElement();
  element->m_name = cf::Bstr(sheetName);
  element->m_rid = cf::Bstr(relationship->GetId());
  element->SetSheetId(sheetId);
  sheets->RaiseHighestSheetId();
  CT_sheet* elementRaw = element.get();
  sheet->SetSheetElement(elementRaw);
  sheet->SetWorkbookRelation(relationship);
  sheet->SetName(sheetName);
  relationship->m_part = part;

  const int32_t count = GetSheetCount();
  const int32_t at = position >= 0 && position < count ? position : count;
  sheets->InsertAt(std::move(element), at);
  CXlsxSheetData* added = sheet.get();
  m_sheets.insert(m_sheets.begin() + at, std::move(sheet));
  LinkSheet(*added);
  IndexSheetName(added);
  // A new id joins the index as it is; one the book knows already (only a
  // damaged file repeats ids) has the index rebuilt in its order.
  if (m_sheetsById.find(added->GetSheetId()) == m_sheetsById.end())
    m_sheetsById.emplace(added->GetSheetId(), added);
  else
    RebuildSheetIds();
  // A formula may name the new sheet already (through a prefix that named
  // no sheet so far).
  m_formulaUpkeep.MarkUnresolvedRefersToStale();
  if (at < count) {
    if (m_workbook->m_definedNames) m_workbook->m_definedNames->OnSheetsInserted(at, 1);
    MoveTabs(m_workbook.get(), at, 1);
  }
  sheets->SetDirty();
  if (source) {
    CXlsxBookData& from = *source->GetBook();
    CSheetRemap remap = &from == this ? CSheetRemap(*this) : CSheetRemap(from, *this, sourceFile);
    // A copy whose contents could not be taken goes again, with its parts.
    if (!CopySheetContents(*added, *source, at, remap) && &from != this) {
      DeleteSheets(at, 1);
      return 0;
    }
  }
  return 1;
}

// ============================================================ Deleting

void CXlsxBookData::DeleteSheetAt(int32_t index, const std::vector<CXmlsEntry*>& charts,
                                  std::vector<CXmlsEntry*>& candidates) {
  CXlsxSheetData& sheet = *m_sheets[static_cast<size_t>(index)];
  const int32_t sheetId = sheet.GetSheetId();
  // The charts' references are rewritten while the sheet still resolves.
  if (sheetId >= 0) {
    for (CXmlsEntry* chart : charts) CDirectChangeChart().SetDelete(chart, this, sheetId);
  }
  if (m_workbook->m_definedNames) m_workbook->m_definedNames->OnSheetDeleted(index);
  m_formulaUpkeep.RemoveSheet(sheetId);

  CT_Relationships* relations = GetWorkbookRelations();
  CT_Relationship* relationship = sheet.GetWorkbookRelation();
  if (!relationship && relations && sheet.GetSheetElement())
    relationship = relations->FindById(sheet.GetSheetElement()->m_rid.View());
  CXmlsEntry* part = sheet.GetPart();
  if (!part && relationship)
    part =
        CT_Relationships::FindTargetPart(*relationship, CInternalFileName(m_workbookPart->GetFullName()), *m_package);
  if (part) {
    // Everything the sheet leads to may go; what else still reaches a part
    // decides at the end.
    candidates.push_back(part);
    for (CXmlsEntry* reached : PartsReachedFrom(part)) candidates.push_back(reached);
    RemoveOverride(part->GetFullName());
  }
  if (relationship && relations) relations->RemoveRelationship(relationship);

  UnindexSheetName(&sheet);
  m_sheets.erase(m_sheets.begin() + index);
  m_workbook->m_sheets->RemoveChildren(index, 1);
  MoveTabs(m_workbook.get(), index, -1);
}

int CXlsxBookData::DeleteSheets(int32_t first, int32_t count) {
  const int32_t n = GetSheetCount();
  if (!m_workbook || !m_workbook->m_sheets || first < 0 || count < 1 || int64_t{first} + count > n) return 0;
  // A book keeps at least one visible sheet.
  int32_t visible = 0;
  for (int32_t i = 0; i < n; ++i) {
    if ((i < first || i >= first + count) && IsVisible(*m_sheets[static_cast<size_t>(i)])) ++visible;
  }
  if (visible == 0) return 0;
  // What names the sheets follows while they still resolve: a reference
  // into one becomes #REF! once it is gone, a span of sheets shrinks.
  std::vector<int32_t> order;
  order.reserve(m_sheets.size());
  for (const auto& sheet : m_sheets) order.push_back(sheet->GetSheetId());
  const cf::SheetDeletion deletion(std::move(order), first, count);
  m_formulaUpkeep.MarkSheetsDeleted(deletion);
  if (m_workbook->m_definedNames) m_workbook->m_definedNames->MarkSheetsDeleted(deletion);
  EditSheetRefsOutsideCells(cf::PendingSheetNames(this, deletion),
                            [&deletion](CXlsxFormula& f) { f.MarkSheetsDeleted(deletion); }, &deletion);

  const std::vector<CXmlsEntry*> charts = FindChartParts(*m_package, m_contentTypes.get());
  std::vector<CXmlsEntry*> candidates;
  for (int32_t i = first + count - 1; i >= first; --i) DeleteSheetAt(i, charts, candidates);
  RebuildSheetIds();
  RemovePartsNotReached(candidates);
  m_formulaUpkeep.RebuildMarkedTexts();
  m_formulaUpkeep.MarkRefersToStale();
  m_workbook->m_sheets->SetDirty();
  m_sheetsDeleted = true;
  return 1;
}

// ============================================================ Renaming

namespace {

// The pivot caches drawn from the sheet's cells name it in their source
// ("worksheetSource", attribute "sheet"): they take the new name.
void RenamePivotSources(CXlsxZip& package, std::u16string_view oldName, std::u16string_view newName) {
  // A copy of the package's list: building a part's tree may change what
  // the package knows of its root.
  const std::vector<CXmlsEntry*> caches = package.GetPartsByRoot(u"pivotCacheDefinition");
  for (CXmlsEntry* part : caches) {
    if (!part->IsXml()) continue;
    for (const cf::xml::Node& source : part->GetRoot().Children()) {
      if (source.Type() != cf::xml::NODE_ELEMENT || source.LocalName() != u"cacheSource") continue;
      for (cf::xml::Node found : source.Children()) {
        std::u16string sheet;
        if (found.Type() != cf::xml::NODE_ELEMENT || found.LocalName() != u"worksheetSource" ||
            FAILED(found.GetAttribute(u"sheet", sheet)) || !cf::SheetNamesEqual(sheet, oldName))
          continue;
        found.SetAttribute(u"sheet", newName);
      }
    }
  }
}

}  // namespace

int CXlsxBookData::RenameSheet(std::u16string_view oldName, std::u16string_view newName) {
  if (newName.empty() || CheckSheetName(newName) == 0 || FindSheetObjectByName(newName)) return 0;
  CXlsxSheetData* sheet = GetSheetByName(oldName);
  if (!sheet || !sheet->GetSheetElement()) return 0;
  const int32_t sheetId = sheet->GetSheetId();
  CT_definedNames* names = m_workbook->m_definedNames;
  m_formulaUpkeep.MarkSheetRefs(sheetId);
  if (names) names->MarkSheetRefs(sheetId);
  // Every chart of the book, whatever sheet holds it, and every formula the
  // sheets keep outside their cells; the old name must still resolve while
  // their formulas are read.
  for (CXmlsEntry* chart : FindChartParts(*m_package, m_contentTypes.get()))
    CDirectChangeChart().SetRename(chart, this, sheetId, newName);
  EditSheetRefsOutsideCells(cf::PendingSheetNames(this, sheetId, newName),
                            [sheetId](CXlsxFormula& f) { f.MarkSheetRefs(sheetId); }, nullptr);
  RenamePivotSources(*m_package, sheet->GetName(), newName);

  UnindexSheetName(sheet);
  CT_sheet* element = sheet->GetSheetElement();
  element->m_name = cf::Bstr(newName);
  element->SetDirty();
  sheet->SetName(newName);
  IndexSheetName(sheet);
  if (names) names->MarkSheetRefs(-1);
  m_formulaUpkeep.RebuildMarkedTexts();
  return 1;
}

void CXlsxBookData::EditSheetRefsOutsideCells(const cf::ISheetNameLookup& names,
                                              const std::function<void(CXlsxFormula&)>& edit,
                                              const cf::SheetDeletion* deletion) {
  for (const auto& sheet : m_sheets) {
    // A sheet that goes takes its formulas with it.
    if (deletion && deletion->Contains(sheet->GetSheetId())) continue;
    sheet->EditSheetRefs(names, edit);
  }
}

// ============================================================ Formulas

int CXlsxBookData::SetCalcChainCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell) {
  return m_formulaUpkeep.SetCell(sheetId, col, row, remove != 0, cell ? cell->m_formula : nullptr);
}

void CXlsxBookData::OnRowsMoved(int32_t sheetId, int32_t fromRow, int32_t delta) {
  m_formulaUpkeep.OnRowsMoved(sheetId, fromRow, delta);
}

void CXlsxBookData::OnCellsMoved(int32_t sheetId, int32_t row, int32_t fromCol, int32_t delta) {
  m_formulaUpkeep.OnCellsMoved(sheetId, row, fromCol, delta);
}

void CXlsxBookData::OnFormulaRangeChanged(int32_t sheetId, int32_t col, int32_t row, bool hasRange) {
  m_formulaUpkeep.OnFormulaRangeChanged(sheetId, col, row, hasRange);
}

void CXlsxBookData::ForEachFormulaSheet(const std::function<void(int32_t sheetId, cf::IFormulaCells& cells)>& visit) {
  for (const auto& sheet : m_sheets) {
    if (CT_worksheet* worksheet = sheet->GetWorksheet()) visit(sheet->GetSheetId(), *worksheet);
  }
}

bool CXlsxBookData::FindFormulaSheet(int32_t sheetId, cf::IFormulaCells*& cells) {
  // Only while every sheet has an id of its own is the sheet of an id the
  // one sheet the walk would visit with it.
  if (m_sheetsById.size() != m_sheets.size()) return false;
  CXlsxSheetData* sheet = FindSheetById(sheetId);
  cells = sheet ? sheet->GetWorksheet() : nullptr;
  return true;
}

CT_c* CXlsxBookData::FindSharedFormulaMaster(int32_t sheetId, int32_t si) {
  CXlsxSheetData* sheet = FindSheetById(sheetId);
  CT_sheetData* data = sheet && sheet->GetWorksheet() ? sheet->GetWorksheet()->m_sheetData : nullptr;
  return data ? data->FindSharedMaster(si) : nullptr;
}

bool CXlsxBookData::IsFormulaCell(int32_t sheetId, int32_t col, int32_t row) const {
  if (m_formulaUpkeep.Index().Contains(sheetId, col, row)) return true;
  const auto it = m_sheetsById.find(sheetId);
  if (it == m_sheetsById.end()) return false;    // the sheet is gone
  if (!it->second->GetWorksheet()) return true;  // a sheet the book did not read keeps its entries
  // A cell inside an array formula belongs to it.
  return m_formulaUpkeep.InArrayFormula(sheetId, col, row);
}
