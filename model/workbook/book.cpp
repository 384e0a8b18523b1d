// The workbook model: opening a package into the models of its parts,
// saving them back, the part-level operations and the forwarders into the
// style sheet, the shared strings and the defined names.
#include "model/workbook/book.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "foundation/builtin_parts.h"
#include "model/drawing/chart_refs.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/app_properties.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/part_limits.h"
#include "model/workbook/part_names.h"
#include "model/workbook/tables.h"
#include "model/workbook/theme_import.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace {

// Known only to be refused: FindBookParts looks for both Strict names so that such a book gets its
// own error instead of passing for a package without a workbook.
constexpr char16_t kStrictSpreadsheetNamespace[] = u"http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr char16_t kStrictOfficeDocumentType[] =
    u"http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
constexpr char16_t kVbaProjectContentType[] = u"application/vnd.ms-office.vbaProject";

// The workbook's children in schema order: a child written anew goes in
// front of the first present child that comes after it.
constexpr std::u16string_view kWorkbookChildOrder[] = {
    u"fileVersion",    u"fileSharing",
    u"workbookPr",     u"workbookProtection",
    u"bookViews",      u"sheets",
    u"functionGroups", u"externalReferences",
    u"definedNames",   u"calcPr",
    u"oleSize",        u"customWorkbookViews",
    u"pivotCaches",    u"smartTagPr",
    u"smartTagTypes",  u"webPublishing",
    u"fileRecoveryPr", u"webPublishObjects",
    u"extLst",
};

// The position in the schema order, such as 5 for "sheets" and 9 for "calcPr". An unknown name
// gives -1, which is never greater than a known rank, so WriteWorkbookChild does not take such a
// child as the place to insert at.
int WorkbookChildRank(std::u16string_view localName) {
  for (size_t i = 0; i < std::size(kWorkbookChildOrder); ++i) {
    if (kWorkbookChildOrder[i] == localName) return static_cast<int>(i);
  }
  return -1;
}

// The relationship type's short name ("worksheet"), or empty for a type
// outside the standard namespace.
std::u16string_view ShortType(std::u16string_view type) {
  // A type equal to the bare prefix counts as outside too, so a result that is not empty always
  // names something. The result is a view into `type` and lives no longer than its text.
  const std::u16string_view prefix(kRelationshipTypePrefix);
  if (type.size() <= prefix.size() || type.compare(0, prefix.size(), prefix) != 0) return {};
  return type.substr(prefix.size());
}

}  // namespace

// The switch has no default, and the return after it serves a value outside the enumeration.
const char* BookErrorText(BookError error) {
  switch (error) {
    case BookError::None:
      return "no error";
    case BookError::NoContentTypes:
      return "the package has no [Content_Types].xml";
    case BookError::NoPackageRelationships:
      return "the package has no _rels/.rels";
    case BookError::NoWorkbook:
      return "the package has no workbook part";
    case BookError::NotWorkbook:
      return "the workbook part is not a SpreadsheetML workbook";
    case BookError::StrictWorkbook:
      return "the workbook uses the Strict namespaces, which are not supported";
    case BookError::NoWorkbookRelationships:
      return "the workbook part has no relationships part";
    case BookError::UnknownSheetRelationship:
      return "a worksheet relationship names no sheet of the workbook";
    case BookError::UnreadablePart:
      return "a part of the workbook cannot be read whole";
  }
  return "unknown error";
}

// ============================================================ Life

CXlsxBookData::CXlsxBookData() { Init(); }

CXlsxBookData::~CXlsxBookData() { Clear(); }

// Both pointers must be CXlsxSheetData, the key included. Names are ordered by their SheetNameKey,
// so two spellings with the same key compare as equal.
int CXlsxBookData::Compare(const void* item, const void* key) const {
  const auto* a = static_cast<const CXlsxSheetData*>(item);
  const auto* b = static_cast<const CXlsxSheetData*>(key);
  const std::u16string ka = cf::SheetNameKey(a->GetName());
  const std::u16string kb = cf::SheetNameKey(b->GetName());
  return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

// Sets the plain values and the pointers that own nothing; Clear frees the owned models before it
// calls this. The last error is not touched here, Load resets it. A table id of -1 means that the
// package has not been searched for its highest id yet.
void CXlsxBookData::Init() {
  m_contentTypesPart = m_packageRelationsPart = m_corePart = m_appPart = nullptr;
  m_workbookPart = m_themePart = m_workbookRelationsPart = nullptr;
  m_package = nullptr;
  m_flags = m_mediaFlags = 0;
  m_themeColors.clear();
  m_nextTableId = -1;
  m_formulaUpkeep.Reset();
  m_sheetsDeleted = false;
  m_calcChainUnreadable = false;
  m_calcChainFailure.clear();
  m_brokenCalcChain.SetPart(nullptr);
  m_brokenCalcChain.SetRelationship(nullptr);
}

// The two name and id indexes go before the sheets they lead to, and the sheets before the
// workbook, because each sheet holds pointers to its sheet element and its relationship, which the
// workbook's tree owns.
void CXlsxBookData::Clear() {
  m_sheetsByName.clear();
  m_sheetsById.clear();
  m_sheets.clear();
  m_workbook.reset();
  m_styles.reset();
  m_contentTypes.reset();
  m_sharedStrings.reset();
  m_calcChain.reset();
  m_formulaUpkeep.Clear();
  m_appSheetNames.clear();
  Init();
}

// ============================================================ Loading

bool CXlsxBookData::CanRead(const CXmlsEntry& part, bool counted) {
  // An empty refusal means the part can be read. This is asked before a tree is built from the
  // part, and a refusal becomes the book's last error with its reason.
  std::string refusal = cf::PartReadRefusal(part, counted);
  if (refusal.empty()) return true;
  m_lastError = BookError::UnreadablePart;
  m_lastErrorText = std::move(refusal);
  return false;
}

// The second half of the check CanRead begins: it judges the tree once it is built. `scope` must
// be made before the tree, so that failures met while building fall within it. A null tree passes
// when the scope saw no failure.
bool CXlsxBookData::ReadWhole(const CXlsxBase* tree, const cf::ReadFailureScope& scope, const CXmlsEntry& part) {
  if (!scope.Failed() && (!tree || tree->IsReadWhole())) return true;
  m_lastError = BookError::UnreadablePart;
  m_lastErrorText = cf::FailedRead(scope, part);
  return false;
}

// Finds the parts a book cannot do without and checks them in the order they depend on each other:
// content types, package relationships, workbook, workbook relationships. The first one missing or
// unfit sets the last error and ends the search.
bool CXlsxBookData::FindBookParts() {
  CXlsxZip& package = *m_package;
  m_contentTypesPart = package.FindEntry(nullptr, u"[Content_Types].xml");
  if (!m_contentTypesPart || !m_contentTypesPart->IsXml()) {
    m_lastError = BookError::NoContentTypes;
    return false;
  }
  m_packageRelationsPart = package.FindEntry(nullptr, u"_rels/.rels");
  if (!m_packageRelationsPart || !m_packageRelationsPart->IsXml()) {
    m_lastError = BookError::NoPackageRelationships;
    return false;
  }
  // These two may be missing; the pointers are then null and later uses test them.
  m_corePart = package.FindEntry(nullptr, u"docProps/core.xml");
  m_appPart = package.FindEntry(nullptr, u"docProps/app.xml");

  // The workbook is the part the package relationships call the office
  // document, wherever it lies.
  if (!CanRead(*m_packageRelationsPart, true)) return false;
  const cf::ReadFailureScope scope;
  const CT_Relationships relations(m_packageRelationsPart->GetRoot(), nullptr);
  if (!ReadWhole(&relations, scope, *m_packageRelationsPart)) return false;
  const CInternalFileName root;
  // The first officeDocument relationship that leads to a part ends the loop. One that leads
  // nowhere leaves the pointer null, so the next one gets its turn.
  for (int i = 0; i < relations.GetRelationshipCount() && !m_workbookPart; ++i) {
    const CT_Relationship& r = *relations.GetRelationship(i);
    if (r.GetType() == kStrictOfficeDocumentType) {
      m_lastError = BookError::StrictWorkbook;
      return false;
    }
    if (ShortType(r.GetType()) == u"officeDocument")
      m_workbookPart = CT_Relationships::FindTargetPart(r, root, package);
  }
  // Without a usable relationship the workbook is still looked for under its customary name.
  if (!m_workbookPart) m_workbookPart = package.FindEntry(nullptr, u"xl/workbook.xml");
  if (!m_workbookPart || !m_workbookPart->IsXml()) {
    m_lastError = BookError::NoWorkbook;
    return false;
  }
  if (!CanRead(*m_workbookPart, true)) return false;
  const cf::xml::Node& book = m_workbookPart->GetRoot();
  // Must come before the general test below, which would report a Strict workbook as no workbook
  // at all.
  if (book.NamespaceUri() == kStrictSpreadsheetNamespace) {
    m_lastError = BookError::StrictWorkbook;
    return false;
  }
  if (book.LocalName() != u"workbook" || book.NamespaceUri() != kSpreadsheetNamespace) {
    m_lastError = BookError::NotWorkbook;
    return false;
  }
  // The name follows from the workbook's own place: for xl/workbook.xml it is
  // xl/_rels/workbook.xml.rels.
  m_workbookRelationsPart = package.FindEntry(nullptr, CInternalFileName(m_workbookPart->GetFullName()).GetRelsName());
  if (!m_workbookRelationsPart || !m_workbookRelationsPart->IsXml()) {
    m_lastError = BookError::NoWorkbookRelationships;
    return false;
  }
  // Checked here because LoadContentTypes and LoadWorkbookRelations build their trees from these
  // parts without asking again.
  return CanRead(*m_workbookRelationsPart, true) && CanRead(*m_contentTypesPart, true);
}

// Needs the parts FindBookParts found. Besides the tree it sets m_mediaFlags, one bit for each
// media extension that has a default content type.
bool CXlsxBookData::LoadContentTypes() {
  const cf::ReadFailureScope scope;
  m_contentTypes = std::make_unique<CT_Types>(m_contentTypesPart->GetRoot(), nullptr);
  // A list read in part would lose the overrides of the rest when saved.
  if (!ReadWhole(m_contentTypes.get(), scope, *m_contentTypesPart)) return false;
  CT_Types& types = *m_contentTypes;
  if (types.GetOverrideCount() == 0) {
    // The content types of a new book, for the parts that are there.
    types.SetDefault(u"rels", u"application/vnd.openxmlformats-package.relationships+xml", 0);
    types.SetDefault(u"xml", u"application/xml", 0);
    if (m_corePart)
      types.AddOverride(u"/docProps/core.xml", u"application/vnd.openxmlformats-package.core-properties+xml");
    if (m_appPart) types.AddOverrideBySuffix(u"/docProps/app.xml", u".extended-properties+xml");
    types.AddOverrideBySuffix(u"/" + m_workbookPart->GetFullName(), u".spreadsheetml.sheet.main+xml");
    if (m_package->FindEntry(nullptr, u"xl/styles.xml"))
      types.AddOverrideBySuffix(u"/xl/styles.xml", u".spreadsheetml.styles+xml");
    if (m_package->FindEntry(nullptr, u"xl/theme/theme1.xml"))
      types.AddOverrideBySuffix(u"/xl/theme/theme1.xml", u".theme+xml");
  }
  static constexpr struct {
    std::u16string_view extension;
    uint32_t flag;
  } kMedia[] = {{u"jpeg", kMediaJpeg}, {u"gif", kMediaGif}, {u"png", kMediaPng}, {u"wmf", kMediaWmf},
                {u"emf", kMediaEmf},   {u"tif", kMediaTif}, {u"bin", kMediaBin}};
  m_mediaFlags = 0;
  for (int i = 0; i < types.GetDefaultCount(); ++i) {
    const CT_Default* d = types.GetDefault(i);
    for (const auto& m : kMedia) {
      // Extensions match without regard to ASCII case, so "PNG" sets the png bit. A "bin" default
      // sets its own bit, and the VBA bit as well when its content type is that of a macro
      // project.
      if (!cf::EqualsNoCaseAscii(d->m_extension.View(), m.extension)) continue;
      m_mediaFlags |= m.flag;
      if (m.flag == kMediaBin && d->m_contentType.View() == kVbaProjectContentType) m_mediaFlags |= kMediaVbaBin;
    }
  }
  return true;
}

// The defaults go in first and the theme import then works on the filled table, so the table has
// kThemeColorCount entries in either case.
void CXlsxBookData::LoadThemeColors() {
  m_themeColors.assign(kThemeColorCount, 0);
  for (int i = 0; i < kThemeColorCount; ++i) m_themeColors[static_cast<size_t>(i)] = GetSchemeColorDefault(i);
  // A book without a theme keeps the defaults.
  CDirectImportTheme().Run(m_themePart, &m_themeColors);
}

int CXlsxBookData::LoadWorkbookRelations() {
  const cf::ReadFailureScope scope;
  auto relations = std::make_unique<CT_Relationships>(m_workbookRelationsPart->GetRoot(), m_workbook.get());
  if (!ReadWhole(relations.get(), scope, *m_workbookRelationsPart)) return 0;
  // Relationships added here are ordinary entries of the list, so the loop in Load that follows
  // them loads the theme and the styles as if the part had named them.
  if (relations->GetRelationshipCount() == 0) {
    // An empty list gets the theme and the styles, when the parts are there.
    const std::u16string& book = m_workbookPart->GetFullName();
    for (const std::u16string_view name : {u"xl/theme/theme1.xml", u"xl/styles.xml"}) {
      if (!m_package->FindEntry(nullptr, name)) continue;
      relations->AddRelationship(name == std::u16string_view(u"xl/styles.xml") ? u"styles" : u"theme",
                                 CInternalFileName::MakeRelative(book, name));
    }
  }
  m_workbook->SetRelationships(std::move(relations));
  return 1;
}

// Loads what one workbook relationship leads to. 1 lets Load go on, also for a type not handled
// here, a missing part or a second part of a kind already held; 0 refuses the whole book, with the
// last error set.
int CXlsxBookData::LoadWorkbookPart(CT_Relationship& relationship) {
  const std::u16string_view type = ShortType(relationship.GetType());
  if (type.empty()) return 1;
  CXmlsEntry* part =
      CT_Relationships::FindTargetPart(relationship, CInternalFileName(m_workbookPart->GetFullName()), *m_package);
  if (type == u"worksheet") {
    int index = -1;
    // The index is the place in the workbook's sheet list. Load made m_sheets from that list in
    // the same order, so one index serves both. The size test covers an index without a model.
    if (!m_workbook->m_sheets || !m_workbook->m_sheets->FindByRelId(relationship.GetId(), &index) || index < 0 ||
        static_cast<size_t>(index) >= m_sheets.size()) {
      m_lastError = BookError::UnknownSheetRelationship;
      return 0;
    }
    CXlsxSheetData& sheet = *m_sheets[static_cast<size_t>(index)];
    relationship.m_part = part;
    // A second relationship to a sheet already loaded ends here too, so the first one keeps the
    // sheet.
    if (!part || !part->IsXml() || sheet.GetWorksheet()) return 1;  // stays unloaded
    sheet.SetPart(part);
    sheet.SetWorkbookRelation(&relationship);
    // A sheet the model cannot read whole refuses the book: written back,
    // it would lose what was not read.
    std::string failure;
    // An empty reason means that the sheet merely has no worksheet model afterwards, and the book
    // opens without it. A reason refuses the book.
    if (!sheet.LoadWorksheet(*part, &part->GetParser(), &failure)) return failure.empty() ? 1 : RefusePart(failure);
    LinkSheet(sheet);
    if (!sheet.LoadRelations(&failure) && !failure.empty()) return RefusePart(failure);
    return 1;
  }
  if (!part) return 1;
  relationship.m_part = part;
  const cf::ReadFailureScope scope;
  // The first theme relationship wins. Load looks under the customary name later if none was found
  // here.
  if (type == u"theme") {
    if (!m_themePart) m_themePart = part;
  } else if (type == u"calcChain") {
    if (!m_calcChain && part->IsXml()) {
      if (!CanRead(*part, false)) return 0;
      // Read when first needed (ReadCalcChain): the bounds it is read
      // within are known from the part's shape now.
      m_calcChain = std::make_unique<CXlsxCalcChain>();
      m_calcChain->Hold(part, &relationship);
    } else if (!m_calcChain && !part->IsXml() && !m_brokenCalcChain.GetPart()) {
      // Remembered for CreateCalcChainPart, which puts a new chain in its place once the book
      // needs one.
      m_brokenCalcChain.SetPart(part);
      m_brokenCalcChain.SetRelationship(&relationship);
    }
  } else if (type == u"styles") {
    if (!m_styles && part->IsXml()) {
      if (!CanRead(*part, true)) return 0;
      m_styles = std::make_unique<CXlsxStyles>(part->GetRoot());
      m_styles->SetPart(part);
      m_styles->SetRelationship(&relationship);
      // Checked after the holder is set: the failed styles stay in m_styles until the next Clear,
      // but Load has already refused the book.
      if (!ReadWhole(m_styles->GetModel(), scope, *part)) return 0;
    }
  } else if (type == u"sharedStrings") {
    if (!m_sharedStrings && part->IsXml()) {
      if (!CanRead(*part, false)) return 0;
      m_sharedStrings = std::make_unique<CXlsxSharedStrings>();
      // When opening fails and the scope noted no failure, the null tree passes ReadWhole and the
      // book opens without shared strings. A noted failure refuses the book.
      if (!m_sharedStrings->Open(part, &relationship, m_package->GetOptions())) m_sharedStrings.reset();
      if (!ReadWhole(m_sharedStrings ? m_sharedStrings->GetModel() : nullptr, scope, *part)) return 0;
    }
  }
  return 1;
}

// Returns 0 in every case, so a function that answers 0 for failure can set the error and return
// in one statement.
int CXlsxBookData::RefusePart(std::string reason) {
  m_lastError = BookError::UnreadablePart;
  m_lastErrorText = std::move(reason);
  return 0;
}

// Opens a package in place of whatever the book held. The package is kept by pointer and must
// outlive its use here. After a 0 the book may be partly filled, with the reason in the last
// error, until Clear or the next Load empties it.
int CXlsxBookData::Load(CXlsxZip& package) {
  Clear();
  m_lastError = BookError::None;
  m_lastErrorText.clear();
  m_package = &package;
  if (!FindBookParts() || !LoadContentTypes()) return 0;

  {
    const cf::ReadFailureScope scope;
    m_workbook = std::make_unique<CT_workbook>(m_workbookPart->GetRoot(), nullptr);
    if (!ReadWhole(m_workbook.get(), scope, *m_workbookPart)) return 0;
  }
  m_workbook->SetBook(this);
  // Notes that the package itself brought names, since EnsureDefinedNames may add the element
  // later.
  if (m_workbook->m_definedNames) m_flags |= kHadDefinedNames;
  if (CT_sheets* sheets = m_workbook->m_sheets) {
    for (int i = 0; i < sheets->GetSheetCount(); ++i) {
      // One model for each sheet element, in order, even for a sheet that never gets a worksheet.
      // LoadWorkbookPart depends on these places matching the workbook's list.
      auto sheet = std::make_unique<CXlsxSheetData>();
      sheet->SetBook(this);
      sheet->SetSheetElement(sheets->GetSheet(i));
      sheet->SetName(sheets->GetSheet(i)->m_name.View());
      m_sheets.push_back(std::move(sheet));
    }
  }
  // The index holds pointers to the models; these stay where they are when m_sheets grows, because
  // the vector holds owning pointers and not the models.
  for (const auto& sheet : m_sheets) IndexSheetName(sheet.get());

  if (!LoadWorkbookRelations()) return 0;
  CT_Relationships& relations = *m_workbook->GetRelationships();
  for (int i = 0; i < relations.GetRelationshipCount(); ++i) {
    if (!LoadWorkbookPart(*relations.GetRelationship(i))) return 0;
  }
  // Parts the model reads only on edits (the tables, and relationships
  // followed when parts are copied or deleted) must be readable whole too:
  // an edit never stops halfway at one.
  for (size_t i = 0; i < package.GetCount(); ++i) {
    const CXmlsEntry* part = package.GetEntry(i);
    const std::u16string& name = part->GetFullName();
    // The length test comes first because a shorter name would make the start of the substring
    // wrap around.
    const bool rels = name.size() >= 5 && cf::EqualsNoCaseAscii(std::u16string_view(name).substr(name.size() - 5), u".rels");
    if ((rels || IsTablePart(*part, m_contentTypes.get())) && !CanRead(*part, rels)) return 0;
  }
  // The names as the package has them. SyncAppProperties compares against them at save and finds
  // the group to change by them, so they are noted before any edit.
  m_appSheetNames = WorksheetNames();
  RebuildSheetIds();
  // Has to come before LoadThemeColors, which reads m_themePart.
  if (!m_themePart) m_themePart = package.FindEntry(nullptr, u"xl/theme/theme1.xml");
  LoadThemeColors();

  if (m_workbook->m_definedNames) m_workbook->m_definedNames->SetBook(this);
  for (const auto& sheet : m_sheets) {
    if (m_scanVariables && sheet->GetWorksheet()) sheet->ScanVariables();
  }
  for (const auto& sheet : m_sheets) {
    if (CT_worksheet* worksheet = sheet->GetWorksheet()) m_formulaUpkeep.IndexSheet(*worksheet);
  }
  // Must follow the last IndexSheet: index changes made before it belong to the package, and those
  // made after it put the calculation chain out of step.
  m_formulaUpkeep.FinishReading();
  return 1;
}

// ============================================================ Saving

int CXlsxBookData::WriteWorkbookChild(CXlsxBase* element, std::u16string_view localName) {
  // Makes a fresh element from the model and puts it into the workbook part, in place of the old
  // one if there is one. For a missing calcPr (rank 9) in a part with sheets (5), definedNames (8)
  // and extLst (18), the place is in front of extLst.
  cf::xml::Node root = m_workbookPart->GetRoot();
  cf::xml::Node fresh = element->CreateDomElement(m_workbookPart, root);
  if (!fresh || element->SetElementData(m_workbookPart, fresh) != 1) return 0;
  const int rank = WorkbookChildRank(localName);
  cf::xml::Node before;
  for (const cf::xml::Node& child : root.Children()) {
    // An element of another namespace may share a local name with a workbook child, so it is
    // neither replaced nor used as a place.
    if (child.Type() != cf::xml::NODE_ELEMENT || child.NamespaceUri() != root.NamespaceUri()) continue;
    const std::u16string name = child.LocalName();
    if (name == localName) return SUCCEEDED(root.ReplaceChild(fresh, child)) ? 1 : 0;
    // Keeps the first later child but goes on searching, since the element itself may still turn
    // up further down. If no later child exists, `before` stays null and the element goes to the
    // end.
    if (!before && WorkbookChildRank(name) > rank) before = child;
  }
  // A child the part lacked goes to its schema place.
  return SUCCEEDED(root.InsertBefore(fresh, before)) ? 1 : 0;
}

int CXlsxBookData::RemoveWorkbookChild(std::u16string_view localName) {
  cf::xml::Node root = m_workbookPart->GetRoot();
  for (const cf::xml::Node& child : root.Children()) {
    if (child.Type() == cf::xml::NODE_ELEMENT && child.NamespaceUri() == root.NamespaceUri() &&
        child.LocalName() == localName)
      return SUCCEEDED(root.RemoveChild(child)) ? 1 : 0;
  }
  // A child that is not there is already removed: that counts as success.
  return 1;
}

// Asks for a full calculation on opening, and makes the calcPr element when the workbook has none.
// It changes the model alone; Save writes the element afterwards because it is dirty.
void CXlsxBookData::MarkFullCalcOnLoad() {
  CT_calcPr* calc = m_workbook->m_calcPr;
  if (!calc) {
    auto created = std::make_unique<CT_calcPr>();
    created->SetParent(nullptr, cf::ChildName(*m_workbook, u"calcPr"));
    // The workbook's tree owns the new element from here on, and m_calcPr is a plain pointer to
    // it.
    calc = static_cast<CT_calcPr*>(m_workbook->AdoptChild(std::move(created)));
    m_workbook->m_calcPr = calc;
  }
  // Already asked for: the element stays clean and is not written again.
  if (cf::ReadFlag(calc->m_fullCalcOnLoad, false)) return;
  calc->m_fullCalcOnLoad = cf::Bstr(u"1");
  calc->BindAttribute(u"fullCalcOnLoad", &calc->m_fullCalcOnLoad);
  calc->SetDirty();
}

// Writes the changed models into their parts, in an order that lets later steps see what earlier
// ones did. A failing step returns 0 at once, and the parts written before it keep their new
// content.
int CXlsxBookData::Save() {
  if (!m_workbookPart || !m_workbook || !m_package) return 0;
  const bool text = (m_package->GetOptions() & CXlsxZip::kOptionSaveWritten) != 0;
  // A chain the save must rewrite is read before anything is written.
  if (m_formulaUpkeep.ChainOutOfStep() && !ReadCalcChain(text)) return 0;
  if (m_workbook->m_sheets && m_workbook->m_sheets->IsDirty() && !WriteWorkbookChild(m_workbook->m_sheets, u"sheets"))
    return 0;

  // A deleted sheet is no longer in m_sheets to be found dirty, so the deletion is remembered in a
  // flag of its own.
  bool cellsChanged = m_sheetsDeleted;
  for (const auto& sheet : m_sheets) {
    if (!sheet->GetWorksheet()) continue;
    const CT_sheetData* data = sheet->GetWorksheet()->m_sheetData;
    // Asked before the sheet is saved, while the mark still tells of the edits.
    if (data && data->IsDirty()) cellsChanged = true;
    if (!sheet->Save(text)) return 0;
  }

  if (CT_definedNames* names = m_workbook->m_definedNames; names && names->IsDirty()) {
    // The clean-up comes before the count because it can leave the list empty, and an empty list
    // is removed from the workbook, not written.
    names->CleanUp();
    if (names->GetNameCount() == 0) {
      if (!RemoveWorkbookChild(u"definedNames")) return 0;
    } else if (!WriteWorkbookChild(names, u"definedNames")) {
      return 0;
    }
  }
  if (m_workbook->m_bookViews && m_workbook->m_bookViews->IsDirty() &&
      !WriteWorkbookChild(m_workbook->m_bookViews, u"bookViews"))
    return 0;
  // Cached results of changed cells are stale: a spreadsheet program is to
  // calculate the book when it opens it.
  if (cellsChanged) MarkFullCalcOnLoad();
  if (m_workbook->m_calcPr && m_workbook->m_calcPr->IsDirty() && !WriteWorkbookChild(m_workbook->m_calcPr, u"calcPr"))
    return 0;

  if (m_styles && m_styles->GetModel() && !m_styles->Save()) return 0;
  if (m_sharedStrings && m_sharedStrings->GetModel()) {
    // Text saving needs a part to write to; without one the ordinary save is used even when the
    // package asks for text.
    if (!(text && m_sharedStrings->GetPart() ? m_sharedStrings->SaveText() : m_sharedStrings->Save())) return 0;
  }
  // These come before the content types and relationships are written below, because making or
  // removing the chain part changes both lists.
  if (!SyncCalcChain() || !SyncAppProperties()) return 0;
  if (m_contentTypes && !m_contentTypes->SetElementData(m_contentTypesPart, cf::xml::Node())) return 0;
  if (CT_Relationships* relations = GetWorkbookRelations(); relations && !relations->WritePart(m_workbookRelationsPart))
    return 0;
  return 1;
}

// The chain is written from the index of formula cells: one entry per cell.
int CXlsxBookData::SyncCalcChain() {
  // Taken once at the start: ChainWritten below puts the index back in step, and the decisions in
  // between all need the state as it was.
  const bool changed = m_formulaUpkeep.ChainOutOfStep();
  const CFormulaIndex& formulas = m_formulaUpkeep.Index();
  // A chain nobody needed stays as it was read.
  if (!changed && m_calcChain && (m_calcChain->IsPending() || m_calcChainUnreadable)) return 1;
  // A book saved as text streams its chain from the index.
  const bool text = (m_package->GetOptions() & CXlsxZip::kOptionSaveWritten) != 0;
  // Does nothing for a chain already read. For a changed book, Save read it earlier, before the
  // first part was written.
  if (!ReadCalcChain(text)) return 0;
  if (!m_calcChain || !m_calcChain->GetModel()) {
    // A book without a chain gets one only when the engine gave it formulas.
    if (!changed || !m_formulaUpkeep.WantsChain() || formulas.Count() == 0) return 1;
    if (!CreateCalcChainPart()) return 1;  // a book does without a chain
  }
  // A chain that was read but whose formulas did not change is written from its own entries, and
  // the index is left out of it.
  if (!changed) return text ? m_calcChain->SaveText() : m_calcChain->Save();
  // Has to run before the chain is written, since InArrayFormula answers from the ranges collected
  // here.
  m_formulaUpkeep.CollectArrayRanges();
  m_calcChain->GetModel()->AddFormulaCells(formulas);
  const int ok = m_calcChain->SaveOrRemove(*this, *m_package, *m_contentTypes, *GetWorkbookRelations(), text);
  // No model is left when the save removed the chain instead of writing it. Dropping the holder
  // lets a later save make a new chain if formulas come back.
  if (!m_calcChain->GetModel()) m_calcChain.reset();
  m_formulaUpkeep.ChainWritten();
  return ok;
}

void CXlsxBookData::SetVariableSettings(std::u16string_view keyword, int32_t insertMode) {
  // An empty or too long keyword leaves the present one in force, while the insert mode below is
  // taken either way.
  if (!keyword.empty() && keyword.size() <= kMaxVarKeyWordLength) m_varKeyWord.assign(keyword);
  m_varInsertMode = insertMode;
}

// In workbook order, leaving out sheets without a worksheet model, so that the list fits the
// worksheet group of the document properties.
std::vector<std::u16string> CXlsxBookData::WorksheetNames() const {
  std::vector<std::u16string> names;
  for (const auto& sheet : m_sheets)
    if (sheet->GetWorksheet()) names.push_back(sheet->GetName());
  return names;
}

int CXlsxBookData::SyncAppProperties() {
  std::vector<std::u16string> names = WorksheetNames();
  // Same names in the same order: the part is not touched. Renaming, adding, deleting or
  // reordering sheets makes the lists differ.
  if (names == m_appSheetNames) return 1;
  // A part the model would not read is carried as it is.
  if (m_appPart && cf::PartReadRefusal(*m_appPart, true).empty() &&
      !cf::SyncSheetTitles(*m_appPart, m_appSheetNames, names))
    return 0;
  // Replaced only after the change succeeded, because the old names are what finds the group. The
  // next save then compares with what this one wrote.
  m_appSheetNames = std::move(names);
  return 1;
}

// ============================================================ Parts

CT_Relationships* CXlsxBookData::GetWorkbookRelations() const {
  return m_workbook ? m_workbook->GetRelationships() : nullptr;
}

// Like the three functions below, a forwarder to the package that answers null while no package is
// loaded.
CXmlsEntry* CXlsxBookData::FindPart(const char16_t* folder, std::u16string_view fileName) const {
  return m_package ? m_package->FindEntry(folder, fileName) : nullptr;
}

CXmlsEntry* CXlsxBookData::CopyPart(std::u16string_view fullName, const CXmlsEntry* source) {
  return m_package ? m_package->CopyEntry(fullName, source) : nullptr;
}

CXmlsEntry* CXlsxBookData::AddBinaryPart(std::u16string_view fullName, const void* bytes, uint32_t count) {
  return m_package ? m_package->AddBinaryEntry(fullName, bytes, count) : nullptr;
}

CXmlsEntry* CXlsxBookData::AddXmlPart(std::u16string_view fullName, std::u16string_view xml) {
  return m_package ? m_package->AddXmlEntry(fullName, xml) : nullptr;
}

int CXlsxBookData::RemoveOverride(std::u16string_view partName) {
  if (!m_contentTypes || partName.empty()) return 0;
  return m_contentTypes->RemoveOverride(partName);
}

// The bit is added to `flags`, not assigned, so a caller can gather the kinds of many
// relationships in one value. An unknown type gives 0 and leaves the flags alone.
int CXlsxBookData::GetRelationKind(std::u16string_view type, uint32_t* flags) {
  static constexpr struct {
    std::u16string_view name;
    int kind;
    uint32_t bit;
  } kKinds[] = {{u"drawing", kRelationDrawing, 0x01},   {u"table", kRelationTable, 0x04},
                {u"chart", kRelationChart, 0x08},       {u"pivotTable", kRelationPivotTable, 0x02},
                {u"comments", kRelationComments, 0x10}, {u"hyperlink", kRelationHyperlink, 0x20}};
  const std::u16string_view rest = ShortType(type);
  for (const auto& k : kKinds) {
    if (rest != k.name) continue;
    if (flags) *flags |= k.bit;
    return k.kind;
  }
  return 0;
}

// The package is searched at the first call only, and then the id counts up: with 7 as the highest
// id the calls give 8, 9 and so on, and without tables the first id is 1. It stops at INT32_MAX,
// where one more step would overflow.
int32_t CXlsxBookData::GetNewTableId() {
  if (m_nextTableId < 0)
    m_nextTableId = m_package ? std::max(FindHighestTableId(*m_package, m_contentTypes.get()), 0) : 0;
  if (m_nextTableId < INT32_MAX) ++m_nextTableId;
  return m_nextTableId;
}

template <class Holder>
bool CXlsxBookData::CreateHolder(std::unique_ptr<Holder>& holder) {
  // A holder without a model counts as missing and is replaced.
  if (holder && holder->GetModel()) return true;
  if (!m_package || !m_contentTypes || !GetWorkbookRelations()) return false;
  auto created = std::make_unique<Holder>();
  // Beside the workbook part, wherever it lies: the relationship's target
  // is the file name alone.
  const CInternalFileName book(m_workbookPart ? m_workbookPart->GetFullName() : std::u16string(u"xl/workbook.xml"));
  // The new holder is built on the side and takes its place only when complete, so a failure
  // leaves the old one as it was.
  if (!created->Create(*m_package, *m_contentTypes, *GetWorkbookRelations(), book.GetFolder())) return false;
  holder = std::move(created);
  return true;
}

int CXlsxBookData::CreateSharedStringsPart() { return CreateHolder(m_sharedStrings) ? 1 : 0; }

int CXlsxBookData::CreateCalcChainPart() {
  // A chain part that is not XML is derived data a spreadsheet program
  // rebuilds: the new chain takes its name and relationship, so that the
  // book never holds two chains.
  CXmlsEntry* broken = m_brokenCalcChain.GetPart();
  CT_Relationship* relationship = m_brokenCalcChain.GetRelationship();
  if (broken && relationship && m_package && m_contentTypes && (!m_calcChain || !m_calcChain->GetModel())) {
    // Forgotten before the attempt, so the replacement is tried once. If it fails, a later call
    // goes the ordinary way through CreateHolder.
    m_brokenCalcChain.SetPart(nullptr);
    m_brokenCalcChain.SetRelationship(nullptr);
    auto replaced = std::make_unique<CXlsxCalcChain>();
    if (!replaced->Replace(*m_package, *m_contentTypes, *broken, *relationship)) return 0;
    m_calcChain = std::move(replaced);
    return 1;
  }
  return CreateHolder(m_calcChain) ? 1 : 0;
}

// Reads a chain that Load only held, at its first use. True means nothing stands in the way, which
// includes a book without a chain. False comes with the last error set.
bool CXlsxBookData::ReadCalcChain(bool streamed) {
  if (!m_calcChain) return true;
  // A failed read is not repeated; each later call reports the kept reason again, because other
  // errors may have overwritten the last one.
  if (m_calcChainUnreadable) return RefusePart(m_calcChainFailure) != 0;
  if (!m_calcChain->IsPending()) return true;
  const cf::ReadFailureScope scope;
  m_calcChain->Read(streamed);
  if (ReadWhole(m_calcChain->GetModel(), scope, *m_calcChain->GetPart())) return true;
  // Never written back: the part stays as it was read, and whatever needs
  // the entries fails with the reason.
  m_calcChainUnreadable = true;
  m_calcChainFailure = m_lastErrorText;
  return false;
}

// Null for a book without a chain as well as for one whose chain cannot be read; in the second
// case the last error tells why.
CXlsxCalcChain* CXlsxBookData::GetCalcChain() {
  if (!ReadCalcChain() || m_calcChainUnreadable) return nullptr;
  // A chain a save read from its text gets its entries as objects.
  if (m_calcChain && m_calcChain->GetModel()) m_calcChain->GetModel()->MakeEntryObjects();
  return m_calcChain.get();
}

// An index outside the table, or a table not loaded yet, gives 0, which is also a possible colour
// value.
uint32_t CXlsxBookData::GetThemeColor(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_themeColors.size() ? m_themeColors[static_cast<size_t>(index)]
                                                                         : 0;
}

// ----- Related parts

CT_Relationships* CXlsxBookData::HeldRelationsOf(const CXmlsEntry* part) const {
  // Finds the relationships that a model holds for the part, as edits have left them. Null tells
  // the caller to read them from the package instead.
  if (!part) return nullptr;
  if (part == m_workbookPart) return GetWorkbookRelations();
  for (const auto& sheet : m_sheets) {
    if (sheet->GetPart() == part) return sheet->GetRelations();
    const CXlsxDrawing* drawing = sheet->GetDrawing();
    if (drawing && drawing->GetPart() == part) return drawing->GetRelations();
  }
  return nullptr;
}

// Goes breadth first: each part found is listed, queued and followed once. The result does not
// contain `start`.
std::vector<CXmlsEntry*> CXlsxBookData::PartsReachedFrom(CXmlsEntry* start) const {
  // Every part a relationship leads to from `start` (null: the package
  // root), each once: a cycle of relationships ends. The models' own
  // relationships count as they are now, the others as their parts hold them.
  std::vector<CXmlsEntry*> reached;
  if (!m_package) return reached;
  std::unordered_set<const CXmlsEntry*> seen;
  std::deque<CXmlsEntry*> queue;
  const auto follow = [&](CXmlsEntry* from) {
    const CInternalFileName source(from ? std::u16string_view(from->GetFullName()) : std::u16string_view());
    // Owns relationships read just for this call; `relations` may point into it, so it has to live
    // until the loop below ends.
    std::unique_ptr<CT_Relationships> read;
    const CT_Relationships* relations = from ? HeldRelationsOf(from) : nullptr;
    if (!relations) {
      const CXmlsEntry* relsPart =
          from ? m_package->FindEntry(nullptr, source.GetRelsName()) : m_package->FindEntry(nullptr, u"_rels/.rels");
      if (!relsPart || !relsPart->IsXml()) return;
      read = std::make_unique<CT_Relationships>(relsPart->GetRoot(), nullptr);
      relations = read.get();
    }
    for (int i = 0; i < relations->GetRelationshipCount(); ++i) {
      CXmlsEntry* target = CT_Relationships::FindTargetPart(*relations->GetRelationship(i), source, *m_package);
      // Skips a relationship that leads to no part of the package and a part met before. The
      // insertion is test and mark in one, so two paths to one part list it once.
      if (!target || !seen.insert(target).second) continue;
      reached.push_back(target);
      queue.push_back(target);
    }
  };
  // Marked as seen without being listed, so a cycle that leads back to the start does not add it.
  if (start) seen.insert(start);
  follow(start);
  while (!queue.empty()) {
    CXmlsEntry* next = queue.front();
    queue.pop_front();
    follow(next);
  }
  return reached;
}

// Clears the pointers to a part that is about to leave the package. It must run before
// RemoveEntry. The workbook's relationships themselves stay in the list and merely lose their
// part.
void CXlsxBookData::ForgetPartEverywhere(const CXmlsEntry* part) {
  for (const auto& sheet : m_sheets) sheet->ForgetPart(part);
  if (CT_Relationships* relations = GetWorkbookRelations()) {
    for (int i = 0; i < relations->GetRelationshipCount(); ++i) {
      if (relations->GetRelationship(i)->m_part == part) relations->GetRelationship(i)->m_part = nullptr;
    }
  }
  if (m_themePart == part) m_themePart = nullptr;
}

// Gives the number of parts removed, relationship parts included. What is still reached is worked
// out anew from the package root, so callers must first remove the relationships that are to count
// no longer.
int CXlsxBookData::RemovePartsNotReached(const std::vector<CXmlsEntry*>& candidates) {
  if (candidates.empty() || !m_package) return 0;
  // A part goes only when nothing left in the package leads to it: parts
  // shared with other sheets, and parts the workbook names (pivot caches),
  // stay.
  const std::vector<CXmlsEntry*> reached = PartsReachedFrom(nullptr);
  const std::unordered_set<const CXmlsEntry*> kept(reached.begin(), reached.end());
  std::vector<CXmlsEntry*> doomed;
  std::unordered_set<const CXmlsEntry*> listed;
  for (CXmlsEntry* part : candidates) {
    if (!part || kept.count(part) || !listed.insert(part).second) continue;
    doomed.push_back(part);
    // No relationship leads to a relationships part, so the walk does not list it. It is found by
    // the name that belongs to its part and goes along with it.
    CXmlsEntry* rels = m_package->FindEntry(nullptr, CInternalFileName(part->GetFullName()).GetRelsName());
    if (rels && !kept.count(rels) && listed.insert(rels).second) doomed.push_back(rels);
  }
  // Runs after the list is complete, since removing entries while candidates are still being
  // looked up would disturb the search. The override goes before the entry because its name is
  // read from the part.
  for (CXmlsEntry* part : doomed) {
    ForgetPartEverywhere(part);
    RemoveOverride(part->GetFullName());
    m_package->RemoveEntry(part);
  }
  return static_cast<int>(doomed.size());
}

int CXlsxBookData::DeleteRelatedParts(std::u16string_view partName) {
  if (!m_package) return 0;
  CXmlsEntry* part = m_package->FindEntry(nullptr, partName);
  if (!part) return 0;
  CXmlsEntry* rels = m_package->FindEntry(nullptr, CInternalFileName(partName).GetRelsName());
  if (!rels) return 0;
  // Gathered while the relationships are still there; once they are removed below, the walk could
  // no longer find what they led to.
  std::vector<CXmlsEntry*> candidates = PartsReachedFrom(part);
  candidates.erase(std::remove(candidates.begin(), candidates.end(), part), candidates.end());
  // The named part's relationships go with the question; the parts they
  // led to go unless something else still reaches them.
  ForgetPartEverywhere(rels);
  RemoveOverride(rels->GetFullName());
  m_package->RemoveEntry(rels);
  RemovePartsNotReached(candidates);
  return 1;
}

// The arguments are those of the formula shifts. A chart that cannot be changed makes the result
// 0, but the charts after it are still shifted. Without a package there is nothing to do, and that
// is success.
int CXlsxBookData::ShiftChartRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                                  int32_t colOffset, int32_t rowOffset) {
  if (!m_package) return 1;
  int ok = 1;
  for (CXmlsEntry* chart : FindChartParts(*m_package, m_contentTypes.get())) {
    if (!CDirectChangeChart().SetShift(chart, this, sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset,
                                       1))
      ok = 0;
  }
  return ok;
}

// ============================================================ Styles

namespace {

template <class Collection>
int CountOf(const Collection* c) {
  // -1 tells a missing collection from an empty one, which gives 0.
  return c ? c->GetItemCount() : -1;
}

// The return type is that of the collection's own GetItem, so one template serves every kind of
// item. A missing collection and an index out of range both give null.
template <class Collection>
auto ItemOf(const Collection* c, int index) -> decltype(c->GetItem(0)) {
  return c && index >= 0 && index < c->GetItemCount() ? c->GetItem(index) : nullptr;
}

}  // namespace

CXlsxStyles* CXlsxBookData::EnsureStyles() {
  // A book without styles gets the minimal style sheet at its first format
  // edit, so that no cell ever names a format that is not there.
  return CreateHolder(m_styles) ? m_styles.get() : nullptr;
}

// Null before a book is loaded and for a book without styles. The getters below read through it
// and never make a style sheet; the FindOrAdd functions do that through EnsureStyles.
const CT_styleSheet* CXlsxBookData::StyleSheet() const { return m_styles ? m_styles->GetModel() : nullptr; }

int CXlsxBookData::GetXfCount() const { return StyleSheet() ? CountOf(StyleSheet()->m_cellXfs) : -1; }
int CXlsxBookData::GetFontCount() const { return StyleSheet() ? CountOf(StyleSheet()->m_fonts) : -1; }
int CXlsxBookData::GetNumFmtCount() const { return StyleSheet() ? CountOf(StyleSheet()->m_numFmts) : -1; }
CT_xf* CXlsxBookData::GetXf(int index) const { return StyleSheet() ? ItemOf(StyleSheet()->m_cellXfs, index) : nullptr; }
CT_border* CXlsxBookData::GetBorder(int index) const {
  return StyleSheet() ? ItemOf(StyleSheet()->m_borders, index) : nullptr;
}
CT_font* CXlsxBookData::GetFont(int index) const {
  return StyleSheet() ? ItemOf(StyleSheet()->m_fonts, index) : nullptr;
}
CT_fill* CXlsxBookData::GetFill(int index) const {
  return StyleSheet() ? ItemOf(StyleSheet()->m_fills, index) : nullptr;
}
CT_cellStyle* CXlsxBookData::GetCellStyle(int index) const {
  return StyleSheet() ? ItemOf(StyleSheet()->m_cellStyles, index) : nullptr;
}
// Takes a place in the list, while FindNumFmt takes a format's id. If the first listed format has
// id 164, GetNumFmtAt(0) and FindNumFmt(164) give the same item.
CT_numFmt* CXlsxBookData::GetNumFmtAt(int position) const {
  return StyleSheet() ? ItemOf(StyleSheet()->m_numFmts, position) : nullptr;
}

CT_numFmt* CXlsxBookData::FindNumFmt(int32_t numFmtId) const {
  const CT_styleSheet* sheet = StyleSheet();
  // Ids below 1 are not searched for. An id that the book does not list, which is usual for
  // built-in formats such as 14, gives null in the end.
  if (numFmtId < 1 || !sheet || !sheet->m_numFmts) return nullptr;
  // Number formats are few; the ids are read once per item.
  for (int i = 0; i < sheet->m_numFmts->GetItemCount(); ++i) {
    CT_numFmt* f = sheet->m_numFmts->GetItem(i);
    if (f->m_id == numFmtId) return f;
  }
  return nullptr;
}

// A find-or-add of one collection of the style sheet, made when missing;
// -1 when the style sheet has no such collection.
template <class Collection, class Record>
int CXlsxBookData::FindOrAddIn(Collection* CT_styleSheet::*collection, int (Collection::*findOrAdd)(const Record*),
                               const Record* record) {
  // The two member pointers pick the collection and its find-or-add function, so the wrappers
  // below share this one path. The style sheet is made if missing, but a missing collection is
  // not.
  CXlsxStyles* styles = EnsureStyles();
  CT_styleSheet* sheet = styles ? styles->GetModel() : nullptr;
  Collection* items = sheet ? sheet->*collection : nullptr;
  return items ? (items->*findOrAdd)(record) : -1;
}

// Gives the index that cells use to name the format, or -1 on failure. The four wrappers that
// follow work the same way on their own collections.
int CXlsxBookData::FindOrAddXf(const XfRecord* record) {
  return FindOrAddIn(&CT_styleSheet::m_cellXfs, &CT_cellXfs::FindOrAddXf, record);
}

int CXlsxBookData::FindOrAddBorder(const BorderRecord* record) {
  return FindOrAddIn(&CT_styleSheet::m_borders, &CT_borders::FindOrAddBorder, record);
}

int CXlsxBookData::FindOrAddFont(const FontRecord* record) {
  return FindOrAddIn(&CT_styleSheet::m_fonts, &CT_fonts::FindOrAddFont, record);
}

int CXlsxBookData::FindOrAddCellStyle(const CellStyleRecord* record) {
  return FindOrAddIn(&CT_styleSheet::m_cellStyles, &CT_cellStyles::FindOrAddCellStyle, record);
}

int CXlsxBookData::FindOrAddFill(const FillRecord* record) {
  return FindOrAddIn(&CT_styleSheet::m_fills, &CT_fills::FindOrAddFill, record);
}

// Does not go through FindOrAddIn, because a style sheet may well have no numFmts element: here
// the collection is made when it is missing.
int CXlsxBookData::FindOrAddNumFmt(const ValueTextRecord* record) {
  CXlsxStyles* styles = EnsureStyles();
  CT_styleSheet* sheet = styles ? styles->GetModel() : nullptr;
  if (!sheet) return -1;
  CT_numFmts* formats = sheet->m_numFmts ? sheet->m_numFmts : sheet->AddNumFmts();
  return formats ? formats->FindOrAddNumFmt(record) : -1;
}

// ============================================================ Shared strings

bool CXlsxBookData::GetSharedString(int32_t index, std::u16string& text) const {
  // Cleared first, so the text is empty whenever the answer is false.
  text.clear();
  const CT_sst* sst = m_sharedStrings ? m_sharedStrings->GetModel() : nullptr;
  if (!sst || !sst->GetString(index, text)) return false;
  // Stored as the writer escapes it: read as it was written.
  if (text.find(u"_x") != std::u16string::npos) text = cf::DecodeEscapes(text);
  return true;
}

// Gives the index of the text, whether it was already there or is added now, and makes the shared
// strings part for a book that has none. -1 when that fails.
int32_t CXlsxBookData::AddSharedString(std::u16string_view text) {
  if (!CreateSharedStringsPart()) return -1;
  CT_sst* sst = m_sharedStrings->GetModel();
  return sst ? sst->FindOrAddString(text) : -1;
}

// ============================================================ Defined names

int CXlsxBookData::GetDefinedNameCount() const {
  // -1 when the workbook has no definedNames element, 0 when the element is there but empty.
  return m_workbook && m_workbook->m_definedNames ? m_workbook->m_definedNames->GetNameCount() : -1;
}

CT_definedName* CXlsxBookData::GetDefinedName(int index) const {
  // Without names the count is -1, so no index passes the test and the pointers behind it are not
  // followed.
  const int count = GetDefinedNameCount();
  return index >= 0 && index < count ? m_workbook->m_definedNames->GetDefinedName(index) : nullptr;
}

CT_definedNames* CXlsxBookData::EnsureDefinedNames() {
  if (!m_workbook) return nullptr;
  if (!m_workbook->m_definedNames) {
    // The first name of a book that has none: the element goes to its place.
    auto names = std::make_unique<CT_definedNames>();
    names->SetParent(nullptr, cf::ChildName(*m_workbook, u"definedNames"));
    // The workbook's tree takes ownership; m_definedNames is a plain pointer into it and ends with
    // the workbook.
    m_workbook->m_definedNames = static_cast<CT_definedNames*>(m_workbook->AdoptChild(std::move(names)));
    m_workbook->m_definedNames->SetBook(this);
  }
  return m_workbook->m_definedNames;
}

int CXlsxBookData::SetDefinedName(const DefinedNameRecord* record) {
  if (!m_workbook || !record) return -1;
  // Only an adding record may make the element. Any other change to a book without names fails
  // with -1 and leaves the workbook as it was.
  if (!m_workbook->m_definedNames && !record->add) return -1;
  return EnsureDefinedNames()->SetDefinedName(record);
}
