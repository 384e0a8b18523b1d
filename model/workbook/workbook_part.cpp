// The workbook part's element classes: their read tables, the sheet lookups
// and new sheet elements.
#include "model/workbook/workbook_part.h"

#include <algorithm>
#include <climits>

#include "model/workbook/relationships.h"

namespace {

// Fills the workbook part's element objects from DOM nodes and prepares new sheet elements for
// writing. The node constructors go through ReadFrom, which calls the class's GetElementData, and
// ReadElement then uses the static kFields table to route attributes into text members and child
// elements into typed objects. Numbers the model needs are parsed from that text, either on
// request or right after the read. CT_sheets also keeps the highest sheetId seen, from which
// callers draw new ids.
template <class T>
void ReadFrom(T* self, const cf::xml::Node& node, CXlsxBase* parent) {
  self->SetParent(parent);
  // Called from T's constructor, so even a virtual call stops at T's own GetElementData; an
  // override in a class derived from T is not reached.
  self->GetElementData(node);
}

}  // namespace

// ============================================================ fileVersion, workbookPr, calcPr

const CXlsxField CT_fileVersion::kFields[] = {
    CXlsxField::Attribute<&CT_fileVersion::m_appName>(u"appName"),
    CXlsxField::Attribute<&CT_fileVersion::m_lastEdited>(u"lastEdited"),
    CXlsxField::Attribute<&CT_fileVersion::m_lowestEdited>(u"lowestEdited"),
    CXlsxField::Attribute<&CT_fileVersion::m_rupBuild>(u"rupBuild"),
    CXlsxField::Attribute<&CT_fileVersion::m_typelibIID>(u"typelibIID"),
};

CT_fileVersion::CT_fileVersion(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }
int CT_fileVersion::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// The values stay as the text that was read. IsDate1904 interprets date1904 on each call, so a
// change to the member shows at once.
const CXlsxField CT_workbookPr::kFields[] = {
    CXlsxField::Attribute<&CT_workbookPr::m_allowRefreshQuery>(u"allowRefreshQuery"),
    CXlsxField::Attribute<&CT_workbookPr::m_audit>(u"audit"),
    CXlsxField::Attribute<&CT_workbookPr::m_backupFile>(u"backupFile"),
    CXlsxField::Attribute<&CT_workbookPr::m_checkCompatibility>(u"checkCompatibility"),
    CXlsxField::Attribute<&CT_workbookPr::m_date1904>(u"date1904"),
    CXlsxField::Attribute<&CT_workbookPr::m_defaultThemeVersion>(u"defaultThemeVersion"),
    CXlsxField::Attribute<&CT_workbookPr::m_filterPrivacy>(u"filterPrivacy"),
    CXlsxField::Attribute<&CT_workbookPr::m_hidePivotFieldList>(u"hidePivotFieldList"),
    CXlsxField::Attribute<&CT_workbookPr::m_promptedSolutions>(u"promptedSolutions"),
    CXlsxField::Attribute<&CT_workbookPr::m_publishItems>(u"publishItems"),
    CXlsxField::Attribute<&CT_workbookPr::m_saveExternalLinkValues>(u"saveExternalLinkValues"),
    CXlsxField::Attribute<&CT_workbookPr::m_showBorderUnselectedTables>(u"showBorderUnselectedTables"),
    CXlsxField::Attribute<&CT_workbookPr::m_showInkAnnotation>(u"showInkAnnotation"),
    CXlsxField::Attribute<&CT_workbookPr::m_showObjects>(u"showObjects"),
    CXlsxField::Attribute<&CT_workbookPr::m_showPivotChartFilter>(u"showPivotChartFilter"),
    CXlsxField::Attribute<&CT_workbookPr::m_updateLinks>(u"updateLinks"),
    CXlsxField::Attribute<&CT_workbookPr::m_vbName>(u"vbName"),
};

CT_workbookPr::CT_workbookPr(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }
int CT_workbookPr::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// Nothing here is converted: counts, deltas and modes stay text, and code that needs a number must
// parse it and choose its own default.
const CXlsxField CT_calcPr::kFields[] = {
    CXlsxField::Attribute<&CT_calcPr::m_calcCompleted>(u"calcCompleted"),
    CXlsxField::Attribute<&CT_calcPr::m_calcId>(u"calcId"),
    CXlsxField::Attribute<&CT_calcPr::m_calcMode>(u"calcMode"),
    CXlsxField::Attribute<&CT_calcPr::m_calcOnSave>(u"calcOnSave"),
    CXlsxField::Attribute<&CT_calcPr::m_concurrentCalc>(u"concurrentCalc"),
    CXlsxField::Attribute<&CT_calcPr::m_concurrentManualCount>(u"concurrentManualCount"),
    CXlsxField::Attribute<&CT_calcPr::m_fullCalcOnLoad>(u"fullCalcOnLoad"),
    CXlsxField::Attribute<&CT_calcPr::m_fullPrecision>(u"fullPrecision"),
    CXlsxField::Attribute<&CT_calcPr::m_iterate>(u"iterate"),
    CXlsxField::Attribute<&CT_calcPr::m_iterateCount>(u"iterateCount"),
    CXlsxField::Attribute<&CT_calcPr::m_iterateDelta>(u"iterateDelta"),
    CXlsxField::Attribute<&CT_calcPr::m_refMode>(u"refMode"),
};

CT_calcPr::CT_calcPr(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }
int CT_calcPr::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// ============================================================ bookViews

const CXlsxField CT_workbookView::kFields[] = {
    CXlsxField::Attribute<&CT_workbookView::m_activeTab>(u"activeTab"),
    CXlsxField::Attribute<&CT_workbookView::m_autoFilterDateGrouping>(u"autoFilterDateGrouping"),
    CXlsxField::Attribute<&CT_workbookView::m_firstSheet>(u"firstSheet"),
    CXlsxField::Attribute<&CT_workbookView::m_minimized>(u"minimized"),
    CXlsxField::Attribute<&CT_workbookView::m_showHorizontalScroll>(u"showHorizontalScroll"),
    CXlsxField::Attribute<&CT_workbookView::m_showSheetTabs>(u"showSheetTabs"),
    CXlsxField::Attribute<&CT_workbookView::m_showVerticalScroll>(u"showVerticalScroll"),
    CXlsxField::Attribute<&CT_workbookView::m_tabRatio>(u"tabRatio"),
    CXlsxField::Attribute<&CT_workbookView::m_visibility>(u"visibility"),
    CXlsxField::Attribute<&CT_workbookView::m_windowHeight>(u"windowHeight"),
    CXlsxField::Attribute<&CT_workbookView::m_windowWidth>(u"windowWidth"),
    CXlsxField::Attribute<&CT_workbookView::m_xWindow>(u"xWindow"),
    CXlsxField::Attribute<&CT_workbookView::m_yWindow>(u"yWindow"),
};

CT_workbookView::CT_workbookView(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }
int CT_workbookView::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// Parsed on each call: "2" gives 2, while absent, negative, non-numeric or too large text gives 0.
// The result is not compared with the number of sheets, so bound it before using it as an index.
int32_t CT_workbookView::GetActiveTab() const {
  int32_t v = 0;
  return cf::ParseBoundedInt(m_activeTab.View(), 0, INT32_MAX, v) ? v : 0;
}

int32_t CT_workbookView::GetFirstSheet() const {
  int32_t v = 0;
  return cf::ParseBoundedInt(m_firstSheet.View(), 0, INT32_MAX, v) ? v : 0;
}

// A Typed entry names a class instead of a member, so repeated workbookView elements all become
// children. GetView's static_cast relies on this being the only typed class in the table.
const CXlsxField CT_bookViews::kFields[] = {
    CXlsxField::Typed<CT_workbookView>(u"workbookView"),
};

CT_bookViews::CT_bookViews(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }
int CT_bookViews::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// ============================================================ sheets

const CXlsxField CT_sheet::kFields[] = {
    CXlsxField::Attribute<&CT_sheet::m_name>(u"name"),
    CXlsxField::Attribute<&CT_sheet::m_sheetId>(u"sheetId"),
    CXlsxField::Attribute<&CT_sheet::m_state>(u"state"),
    CXlsxField::Attribute<&CT_sheet::m_type>(u"type"),
    CXlsxField::Attribute<&CT_sheet::m_rid>(u"id", kRelationshipsNamespace),
};

CT_sheet::CT_sheet(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }

// Zero is accepted as an id. Text such as "-3" or "abc" gives -1, but m_sheetId itself keeps what
// was read.
void CT_sheet::ReadSheetId() {
  int32_t id = -1;
  m_sheetIdNumber = cf::ParseBoundedInt(m_sheetId.View(), 0, INT32_MAX, id) ? id : -1;
}

int CT_sheet::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFields);
  // Has to follow ReadElement, which fills m_sheetId. It runs whatever the read returned, so the
  // number matches the text even when the object is read again.
  ReadSheetId();
  return ok;
}

void CT_sheet::SetSheetId(int32_t id) {
  m_sheetId = cf::Bstr(IntToString(id));
  m_sheetIdNumber = id;
  // An element that had no sheetId needs a record pointing at the member. One from NewSheetElement
  // already has it, and the check keeps it from being bound twice.
  if (FindAttribute(u"sheetId") < 0) BindAttribute(u"sheetId", &m_sheetId);
  SetDirty();
}

const CXlsxField CT_sheets::kFields[] = {
    CXlsxField::Typed<CT_sheet>(u"sheet"),
};

CT_sheets::CT_sheets(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }

// The maximum can only be taken once the children exist. Sheets with ids 2, 7 and an unreadable
// one (-1) give 7; starting from 0 keeps an empty or unnumbered list at 0.
int CT_sheets::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFields);
  m_highestSheetId = 0;
  for (int i = 0; i < GetSheetCount(); ++i) m_highestSheetId = std::max(m_highestSheetId, GetSheet(i)->GetSheetId());
  return ok;
}

CT_sheet* CT_sheets::FindByRelId(std::u16string_view relId, int* index) const {
  for (int i = 0; i < GetSheetCount(); ++i) {
    CT_sheet* s = GetSheet(i);
    // The null test keeps a sheet without r:id from matching an empty relId.
    if (!s->m_rid.IsNull() && s->m_rid.View() == relId) {
      if (index) *index = i;
      return s;
    }
  }
  return nullptr;
}

// After a highest id of 7 the calls return 8, then 9. At INT32_MAX the value stays put instead of
// overflowing. The number is only handed out here; the caller stores it with SetSheetId.
int32_t CT_sheets::RaiseHighestSheetId() {
  if (m_highestSheetId < INT32_MAX) ++m_highestSheetId;
  return m_highestSheetId;
}

std::unique_ptr<CT_sheet> CT_sheets::NewSheetElement() {
  // r:id needs its prefix bound where the sheet is written. Declared on this
  // element when no ancestor binds one: the sheets element is what the book
  // writes anew, the workbook root is never rewritten.
  std::u16string prefix;
  // An empty prefix is no use here: in XML a default namespace does not apply to attributes, so
  // r:id must have a real one.
  if (!FindPrefixOf(kRelationshipsNamespace, prefix) || prefix.empty()) {
    prefix = u"r";
    // When "r" cannot be declared, r1, r2 and so on are tried until one is accepted.
    for (int n = 1; !DeclareNamespace(prefix, kRelationshipsNamespace); ++n) prefix = u"r" + IntToString(n);
  }
  auto sheet = std::make_unique<CT_sheet>();
  sheet->SetParent(this, cf::ChildName(*this, u"sheet"));
  // The records point at the sheet's own members, so values assigned later are what they report.
  // Handing over the unique_ptr does not move the object, so these pointers stay good.
  sheet->BindAttribute(u"name", &sheet->m_name);
  sheet->BindAttribute(u"sheetId", &sheet->m_sheetId);
  sheet->BindAttribute(u"state", &sheet->m_state);
  sheet->BindAttribute(u"type", &sheet->m_type);
  sheet->BindAttribute(prefix + u":id", &sheet->m_rid);
  SetDirty();
  return sheet;
}

CT_sheet* CT_sheets::NewSheet() {
  std::unique_ptr<CT_sheet> sheet = NewSheetElement();
  // Taken before the move empties the unique_ptr. The tree owns the sheet afterwards, so the
  // returned pointer is borrowed. The sheet still has no name, id or r:id; the caller sets them.
  CT_sheet* raw = sheet.get();
  InsertAt(std::move(sheet), -1);
  return raw;
}

// ============================================================ workbook

const CXlsxField CT_workbook::kFields[] = {
    CXlsxField::Attribute<&CT_workbook::m_name>(u"name"),
    CXlsxField::Member<&CT_workbook::m_bookViews>(u"bookViews"),
    CXlsxField::Member<&CT_workbook::m_calcPr>(u"calcPr"),
    CXlsxField::Member<&CT_workbook::m_definedNames>(u"definedNames"),
    CXlsxField::Member<&CT_workbook::m_fileVersion>(u"fileVersion"),
    CXlsxField::Member<&CT_workbook::m_sheets>(u"sheets"),
    CXlsxField::Member<&CT_workbook::m_workbookPr>(u"workbookPr"),
};

CT_workbook::CT_workbook(const cf::xml::Node& node, CXlsxBase* parent) { ReadFrom(this, node, parent); }

// Defined here, where relationships.h is included, because deleting the owned CT_Relationships
// needs its full type and the header only forward-declares it.
CT_workbook::~CT_workbook() = default;

int CT_workbook::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

// Destroys the relationships held before, so pointers from an earlier GetRelationships must not be
// used afterwards. Passing null leaves the workbook without any.
void CT_workbook::SetRelationships(std::unique_ptr<CT_Relationships> relationships) {
  m_relationships = std::move(relationships);
}
