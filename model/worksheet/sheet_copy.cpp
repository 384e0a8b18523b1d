// Sheet copy and the sheet's parts: the parts a copied sheet takes along
// (its own drawing with charts and pictures, tables, comments, VML drawings,
// printer settings), the elements of the copy that name them, the copy's
// formulas that name its source or the source's tables, a new drawing part,
// and the printer-settings part read and replaced.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/drawing/drawing_part.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/book.h"
#include "model/workbook/content_types.h"
#include "model/workbook/number_text.h"
#include "model/workbook/part_copy.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "model/workbook/tables.h"
#include "model/worksheet/sheet.h"
#include "model/worksheet/sheet_remap.h"
#include "platform/win/text.h"

namespace {

using IdMap = std::unordered_map<std::u16string, std::u16string>;

constexpr char16_t kDrawingPrefix[] = u"xl/drawings/drawing";
constexpr char16_t kPrinterSettingsName[] = u"xl/printerSettings/printerSettings1.bin";

// ------------------------------------------------------------ Table names

// Table names are one namespace with the defined names, compared without
// regard to case.
std::u16string NameKey(std::u16string_view name) {
  std::u16string key(name);
  for (char16_t& c : key) c = cf::AsciiLower(c);
  return key;
}

// Every table and defined name of the book, but those of the parts left out.
std::unordered_set<std::u16string> NamesInUse(const CXlsxBookData& book, const std::vector<CXmlsEntry*>& leftOut) {
  std::unordered_set<std::u16string> names;
  const CXlsxZip* package = book.GetPackage();
  // The package's list of parts by their root's name (no lookup of the
  // content type for other parts), copied since reading a root may change
  // it, and the two names read off the root alone: every copy asks this of
  // a book that grows by its tables.
  const std::vector<CXmlsEntry*> tables = package ? package->GetPartsByRoot(u"table") : std::vector<CXmlsEntry*>();
  for (const CXmlsEntry* part : tables) {
    if (!part->IsXml()) continue;
    if (std::find(leftOut.begin(), leftOut.end(), part) != leftOut.end()) continue;
    if (!IsTablePart(*part, book.GetContentTypes())) continue;
    const cf::xml::Node root = part->GetRoot();
    std::u16string name;
    for (const char16_t* attribute : {u"displayName", u"name"}) {
      if (root.GetAttribute(attribute, name) == S_OK) names.insert(NameKey(name));
    }
  }
  for (int i = 0; i < book.GetDefinedNameCount(); ++i) names.insert(NameKey(book.GetDefinedName(i)->m_name.View()));
  return names;
}

// "Sales" with id 5 gives "Sales_5_1", or "Sales_5_2" and so on when the
// book has that name already.
std::u16string CopiedTableName(std::u16string_view name, int32_t id, std::unordered_set<std::u16string>& taken) {
  std::u16string out;
  for (int64_t n = 1;; ++n) {
    out.assign(name);
    out.push_back(u'_');
    out.append(IntToString(id));
    out.push_back(u'_');
    out.append(Int64ToString(n));
    if (taken.insert(NameKey(out)).second) return out;
  }
}

bool IsNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'\\' || c >= 0x80; }
bool IsNameChar(char16_t c) { return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.'; }

// Gives the structured references of a formula text that name a renamed
// table ("Sales[Amount]") the new name; string literals, quoted sheet names
// and bracketed parts are passed over. True when anything changed.
bool RenameTableRefs(std::u16string& text, const std::vector<std::pair<std::u16string, std::u16string>>& renames) {
  if (renames.empty() || text.find(u'[') == std::u16string::npos) return false;
  std::u16string out;
  bool changed = false;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'"' || c == u'\'') {
      // A literal or a quoted name: doubled quotes stand for one.
      size_t j = i + 1;
      while (j < text.size()) {
        if (text[j] == c && (j + 1 >= text.size() || text[j + 1] != c)) break;
        j += text[j] == c ? 2 : 1;
      }
      j = std::min(j + 1, text.size());
      out.append(text, i, j - i);
      i = j;
    } else if (c == u'[') {
      // Bracketed parts nest; "'" escapes the character after it.
      size_t j = i;
      int depth = 0;
      for (; j < text.size(); ++j) {
        if (text[j] == u'\'') {
          ++j;
        } else if (text[j] == u'[') {
          ++depth;
        } else if (text[j] == u']' && --depth == 0) {
          break;
        }
      }
      j = std::min(j + 1, text.size());
      out.append(text, i, j - i);
      i = j;
    } else if (IsNameStart(c) && (i == 0 || (!IsNameChar(text[i - 1]) && text[i - 1] != u'!'))) {
      size_t j = i;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      const std::u16string_view name(text.data() + i, j - i);
      const std::pair<std::u16string, std::u16string>* rename = nullptr;
      if (j < text.size() && text[j] == u'[') {
        for (const auto& r : renames) {
          if (NameKey(r.first) == NameKey(name)) rename = &r;
        }
      }
      out.append(rename ? std::u16string_view(rename->second) : name);
      changed |= rename != nullptr;
      i = j;
    } else {
      out.push_back(c);
      ++i;
    }
  }
  if (changed) text = std::move(out);
  return changed;
}

// The differential formats a table and its columns name, taken across to
// another book.
void RemapTableFormats(CXlsxBase& element, CSheetRemap& remap) {
  static constexpr std::u16string_view kFormatAttributes[] = {
      u"headerRowDxfId",       u"dataDxfId",        u"totalsRowDxfId", u"headerRowBorderDxfId",
      u"tableBorderDxfId",     u"totalsRowBorderDxfId", u"dxfId"};
  for (const std::u16string_view name : kFormatAttributes) {
    const int at = element.FindAttribute(name);
    if (at < 0) continue;
    int32_t index = -1;
    if (!cf::ParseBoundedInt(element.GetAttributeRecord(at)->Value(), 0, INT32_MAX, index)) continue;
    const int32_t mapped = remap.DifferentialFormat(index);
    // A format the destination cannot have is not named at all.
    element.SetAttributeValue(name, mapped >= 0 ? std::u16string_view(IntToString(mapped)) : u"");
  }
  for (int i = 0; i < element.GetChildEntryCount(); ++i) {
    if (CXlsxBase* child = element.GetChildEntry(i); child && child->IsElement()) RemapTableFormats(*child, remap);
  }
  for (int i = 0; i < element.GetChildCount(); ++i) RemapTableFormats(*element.GetChild(i), remap);
}

// The copied tables take the book's next ids and names of their own; their
// column formulas name the renamed tables. The renames (old, new).
std::vector<std::pair<std::u16string, std::u16string>> RenameCopiedTables(CXlsxBookData& book,
                                                                         const std::vector<CXmlsEntry*>& parts,
                                                                         CSheetRemap& remap) {
  std::vector<std::pair<std::u16string, std::u16string>> renames;
  if (parts.empty()) return renames;
  // The copies' own names are not in use yet: each is given one now.
  std::unordered_set<std::u16string> taken = NamesInUse(book, parts);
  std::vector<std::pair<CXmlsEntry*, std::unique_ptr<CT_table>>> tables;
  for (CXmlsEntry* part : parts) {
    if (!part->IsXml()) continue;
    auto table = std::make_unique<CT_table>(part->GetRoot(), nullptr);
    // A table's id and names are unique in the book: a copy keeping the
    // source's makes a book that readers repair.
    const int32_t id = book.GetNewTableId();
    const std::u16string old(table->m_displayName.View());
    // Into another book a name the book does not have yet stays.
    const bool keep = !remap.IsIdentity() && !old.empty() && taken.insert(NameKey(old)).second;
    const std::u16string name = keep ? old : CopiedTableName(old.empty() ? u"Table" : old, id, taken);
    if (!old.empty() && name != old) renames.emplace_back(old, name);
    if (!table->m_name.View().empty() && NameKey(table->m_name.View()) != NameKey(old))
      renames.emplace_back(std::u16string(table->m_name.View()), name);
    table->m_id = cf::Bstr(IntToString(id));
    table->m_displayName = cf::Bstr(name);
    table->BindAttribute(u"id", &table->m_id);
    table->BindAttribute(u"displayName", &table->m_displayName);
    if (!table->m_name.View().empty()) {
      table->m_name = cf::Bstr(name);
      table->BindAttribute(u"name", &table->m_name);
    }
    if (!remap.IsIdentity()) RemapTableFormats(*table, remap);
    table->SetDirty();
    tables.emplace_back(part, std::move(table));
  }
  for (auto& [part, table] : tables) {
    CT_tableColumns* columns = table->m_tableColumns;
    for (int i = 0; columns && i < columns->GetColumnCount(); ++i) {
      CT_tableColumn* column = columns->GetColumn(i);
      for (int k = 0; k < column->GetChildEntryCount(); ++k) {
        CXlsxBase* formula = column->GetChildEntry(k);
        const std::u16string_view local = formula->GetName().LocalName();
        if (local != u"calculatedColumnFormula" && local != u"totalsRowFormula") continue;
        std::u16string text(formula->GetText());
        if (RenameTableRefs(text, renames)) formula->SetText(text);
      }
    }
    table->WritePart(part);
  }
  return renames;
}

// ------------------------------------------------------------ Relationship ids

bool IsRelationshipAttribute(const CXlsxBase& element, const ElementAttribute& record) {
  const std::u16string_view prefix = record.name.Prefix();
  if (prefix.empty() || record.name.IsNamespaceDeclaration()) return false;
  std::u16string uri;
  return element.FindNamespace(prefix, uri) && uri == kRelationshipsNamespace;
}

// Lists that hold one element per relationship; the element goes, the list
// stays while it holds any.
bool IsList(std::u16string_view local) {
  return local == u"tableParts" || local == u"oleObjects" || local == u"controls" || local == u"customProperties" ||
         local == u"extLst" || local == u"webPublishItems";
}

bool IsWrapper(std::u16string_view local) {
  return local == u"AlternateContent" || local == u"Choice" || local == u"Fallback";
}

int ElementChildCount(const CXlsxBase& e) {
  int n = 0;
  for (int i = 0; i < e.GetChildEntryCount(); ++i) n += e.GetChildEntry(i)->IsElement() ? 1 : 0;
  return n;
}

struct IdFix {
  CXlsxBase* element;
  std::u16string name;  // the attribute
  std::u16string id;    // the new Id; empty: the relationship was not copied
};

void CollectIdFixes(CXlsxBase& e, const IdMap& ids, std::vector<IdFix>& fixes) {
  for (int i = 0; i < e.GetAttributeCount(); ++i) {
    const ElementAttribute* record = e.GetAttributeRecord(i);
    if (!record || !IsRelationshipAttribute(e, *record) || !record->IsWritten()) continue;
    const std::u16string_view value = record->Value();
    const auto it = ids.find(std::u16string(value));
    if (it != ids.end() && it->second == value) continue;
    fixes.push_back({&e, std::u16string(record->name.View()), it == ids.end() ? std::u16string() : it->second});
  }
  for (int i = 0; i < e.GetChildEntryCount(); ++i) {
    CXlsxBase* child = e.GetChildEntry(i);
    if (child && child->IsElement()) CollectIdFixes(*child, ids, fixes);
  }
}

// The unit that names a relationship: the child of the worksheet, or of a
// list, that holds the element.
CXlsxBase* UnitOf(const CT_worksheet& ws, CXlsxBase* element) {
  while (element->GetParent() && element->GetParent() != &ws && !IsList(element->GetParent()->GetName().LocalName()))
    element = element->GetParent();
  return element;
}

bool IsInside(const CXlsxBase* element, const std::unordered_set<const CXlsxBase*>& units) {
  for (const CXlsxBase* e = element; e; e = e->GetParent()) {
    if (units.count(e)) return true;
  }
  return false;
}

// Removes a unit of the worksheet tree, and the lists and wrappers it
// leaves empty.
void RemoveUnit(CT_worksheet& ws, CXlsxBase* unit) {
  if (unit == ws.m_drawing) ws.m_drawing = nullptr;
  CXlsxBase* parent = unit->GetParent();
  if (!parent) return;
  parent->RemoveChildObject(unit);
  while (parent != &ws && ElementChildCount(*parent) == 0) {
    const std::u16string_view local = parent->GetName().LocalName();
    if (!IsList(local) && !IsWrapper(local)) break;
    CXlsxBase* above = parent->GetParent();
    if (!above) break;
    above->RemoveChildObject(parent);
    parent = above;
  }
}

// The copy's elements that name relationships take the Ids the copied
// relationships have; one whose relationship was not copied goes (a page
// setup only loses its printer settings), so that no Id dangles.
void FixRelationshipIds(CT_worksheet& ws, const IdMap& ids) {
  std::vector<IdFix> fixes;
  for (int i = 0; i < ws.GetChildEntryCount(); ++i) {
    CXlsxBase* child = ws.GetChildEntry(i);
    // Cells name no relationship; hyperlinks are always copied.
    if (!child || !child->IsElement() || child == ws.m_sheetData || child == ws.m_hyperlinks) continue;
    CollectIdFixes(*child, ids, fixes);
  }
  if (fixes.empty()) return;
  std::unordered_set<const CXlsxBase*> units;
  std::vector<CXlsxBase*> order;
  for (const IdFix& fix : fixes) {
    if (!fix.id.empty() || fix.element == ws.m_pageSetup) continue;
    CXlsxBase* unit = UnitOf(ws, fix.element);
    if (units.insert(unit).second) order.push_back(unit);
  }
  for (const IdFix& fix : fixes) {
    if (!IsInside(fix.element, units)) fix.element->SetAttributeValue(fix.name, fix.id);
  }
  // A unit inside another goes with it.
  std::vector<CXlsxBase*> outer;
  for (CXlsxBase* unit : order) {
    if (!IsInside(unit->GetParent(), units)) outer.push_back(unit);
  }
  for (CXlsxBase* unit : outer) RemoveUnit(ws, unit);
  // The count of the table list follows what is left of it.
  if (const int at = ws.FindChild(u"tableParts"); at >= 0) {
    CXlsxBase* tableParts = ws.GetChildEntry(at);
    tableParts->SetAttributeValue(u"count", IntToString(ElementChildCount(*tableParts)));
  }
  ws.SetDirty();
}

// A comment, a CDATA section or a processing instruction after the
// declaration. "!" and "?" are rare in a sheet's text where "<" starts
// every tag, so those are what the scan looks for.
bool HasCommentCDataOrPi(std::string_view text) {
  for (size_t at = text.find('!', 1); at != std::string_view::npos; at = text.find('!', at + 1)) {
    if (text[at - 1] == '<' && (text.compare(at + 1, 2, "--") == 0 || text.compare(at + 1, 7, "[CDATA[") == 0))
      return true;
  }
  for (size_t at = text.find('?', 3); at != std::string_view::npos; at = text.find('?', at + 1)) {
    if (text[at - 1] == '<') return true;
  }
  return false;
}

// ------------------------------------------------------------ Into another book

constexpr char16_t kExcelFormulaNamespace[] = u"http://schemas.microsoft.com/office/excel/2006/main";

// The formulas the worksheet holds outside its cells (conditional formats,
// validations, their newer forms, sparklines) rewritten, and the
// differential formats its conditional formats name taken across. False
// when a format cannot be taken.
bool RemapSheetElement(CXlsxBase& e, CSheetRemap& remap) {
  const std::u16string_view local = e.GetName().LocalName();
  if (local == u"cfRule") {
    const int at = e.FindAttribute(u"dxfId");
    int32_t index = -1;
    if (at >= 0 && cf::ParseBoundedInt(e.GetAttributeRecord(at)->Value(), 0, INT32_MAX, index)) {
      const int32_t mapped = remap.DifferentialFormat(index);
      if (mapped < 0) return false;
      e.SetAttributeValue(u"dxfId", IntToString(mapped));
    }
  }
  bool formula = local == u"formula" || local == u"formula1" || local == u"formula2";
  if (local == u"f") {
    std::u16string uri;
    formula = e.FindNamespace(e.GetName().Prefix(), uri) && uri == kExcelFormulaNamespace;
  }
  if (formula && !e.GetText().empty()) {
    std::u16string text(e.GetText());
    if (remap.Formula(text, true)) e.SetText(text);
  }
  for (int i = 0; i < e.GetChildEntryCount(); ++i) {
    CXlsxBase* child = e.GetChildEntry(i);
    if (child && child->IsElement() && !RemapSheetElement(*child, remap)) return false;
  }
  for (int i = 0; i < e.GetChildCount(); ++i) {
    if (!RemapSheetElement(*e.GetChild(i), remap)) return false;
  }
  return true;
}

}  // namespace

int CXlsxSheetData::RemapCopiedIndexes(CSheetRemap& remap) {
  if (remap.IsIdentity() || !m_worksheet) return 1;
  // A cell without a format shows its book's format 0: here it takes that
  // one's equal, unless that is this book's format 0 too.
  const auto style = [&remap](int32_t index) {
    if (index >= 0) return remap.CellFormat(index);
    const int32_t fallback = remap.CellFormat(0);
    return fallback > 0 ? fallback : -1;
  };
  const auto string = [&remap](int32_t index) { return remap.SharedString(index); };
  if (CT_sheetData* data = GetSheetData(); data && !data->RemapCells(style, string)) return 0;
  for (int i = 0; i < GetColRecordCount(); ++i) {
    CT_col* col = GetColRecord(i);
    const int32_t from = col->GetStyleIndex();
    if (from < 0) continue;
    const int32_t to = remap.CellFormat(from);
    if (to < 0) return 0;
    col->m_style = cf::Bstr(IntToString(to));
    col->BindAttribute(u"style", &col->m_style);
    col->SetDirty();
  }
  if (CT_phoneticPr* phonetic = m_worksheet->m_phoneticPr; phonetic && remap.Styles()) {
    int32_t font = -1;
    if (cf::ParseBoundedInt(phonetic->m_fontId.View(), 0, INT32_MAX, font) && remap.Styles()->Font(font) >= 0) {
      phonetic->m_fontId = cf::Bstr(IntToString(remap.Styles()->Font(font)));
      phonetic->BindAttribute(u"fontId", &phonetic->m_fontId);
      phonetic->SetDirty();
    }
  }
  for (int i = 0; i < m_worksheet->GetChildEntryCount(); ++i) {
    CXlsxBase* child = m_worksheet->GetChildEntry(i);
    if (!child || !child->IsElement() || child == m_worksheet->m_sheetData) continue;
    if (!RemapSheetElement(*child, remap)) return 0;
  }
  m_worksheet->SetDirty();
  return 1;
}

std::u16string CopiedSheetName(const CXlsxBookData& book, std::u16string_view name) {
  if (book.FindSheetIdByName(name) < 0) return std::u16string(name);
  for (int64_t n = 2;; ++n) {
    const std::u16string suffix = u" (" + Int64ToString(n) + u")";
    // The name is cut to leave room for the number.
    std::u16string candidate(name.substr(0, std::min(name.size(), cf::kMaxSheetNameLength - suffix.size())));
    candidate += suffix;
    if (book.FindSheetIdByName(candidate) < 0) return candidate;
  }
}

CXlsxSheetData* CopySheetToBook(CXlsxSheetData& source, CXlsxBookData& destination, int32_t position,
                                std::u16string_view sourceFile) {
  const std::u16string name = CopiedSheetName(destination, source.GetName());
  const int32_t count = destination.GetSheetCount();
  const int32_t at = position >= 0 && position < count ? position : count;
  if (!destination.AddSheetCopy(source, at, name, sourceFile)) return nullptr;
  return destination.GetSheet(at);
}

// ============================================================ Copy

int CXlsxSheetData::LoadWorksheetCopy(CXlsxSheetData& source) {
  CT_worksheet* tree = source.m_worksheet.get();
  if (!tree || !m_part) return 0;
  // The source's tree as it stands, as text: its DOM may be older (cells
  // emptied by the variable scan, values put since), and text read back
  // streams the sheet data as a sheet opened from a file has it.
  tree->PrepareWrite();
  CQorXml& parser = m_part->GetParser();
  std::string text;
  if (!tree->WriteXmlText(parser, text)) return 0;
  m_drawing.reset();
  m_worksheet.reset();
  // Comments, CDATA and processing instructions are read from a DOM, as in
  // a sheet opened from a file; so is a text the parser did not take whole.
  if (!HasCommentCDataOrPi(text)) {
    parser.Load(std::string(text));
    m_worksheet = std::make_unique<CT_worksheet>(cf::xml::Node(), nullptr, &parser);
    if (m_worksheet->m_sheetData || !tree->m_sheetData) return 1;
  }
  cf::xml::Document document = cf::xml::Document::Create();
  if (document.Load(text.data(), text.size()) != S_OK || !document.DocumentElement()) return 0;
  parser.Load(std::move(text));
  m_worksheet = std::make_unique<CT_worksheet>(document.DocumentElement(), nullptr, &parser);
  return 1;
}

int CXlsxSheetData::CopyRelatedParts(const CXlsxSheetData& source, CSheetRemap& remap) {
  m_copiedTableNames.clear();
  if (!source.m_relations || !m_book || !m_part || !source.m_part || !m_worksheet) return 1;
  CXlsxZip* package = m_book->GetPackage();
  CT_Types* types = m_book->GetContentTypes();
  CT_Relationships* relations = CreateSheetRels();
  IdMap ids;
  const CXlsxBookData& sourceBook = remap.Source();
  if (!package || !relations || !sourceBook.GetPackage()) {
    FixRelationshipIds(*m_worksheet, ids);
    return 0;
  }
  CPartCopy copier(*sourceBook.GetPackage(), sourceBook.GetContentTypes(), *package, types);
  // The parts the source's book names stay with that book.
  copier.ShareBookParts(sourceBook.GetWorkbookPart(), sourceBook.GetWorkbookRelations());
  std::vector<CXmlsEntry*> tables;
  for (int i = 0; i < source.m_relations->GetRelationshipCount(); ++i) {
    const CT_Relationship& from = *source.m_relations->GetRelationship(i);
    const int kind = CXlsxBookData::GetRelationKind(from.GetType(), nullptr);
    // A pivot table stays with its own sheet.
    if (kind == CXlsxBookData::kRelationPivotTable) continue;
    CT_Relationship* added = nullptr;
    if (from.IsExternal() || (kind == CXlsxBookData::kRelationHyperlink && !from.m_part)) {
      added = relations->AddCopy(from);
    } else if (kind == CXlsxBookData::kRelationDrawing && !m_drawing && source.m_drawing &&
               source.m_drawing->GetPart() == from.m_part) {
      // The drawing is made from the source's tree, then given copies of
      // the charts and pictures it leads to.
      const int32_t number = FreePartNumber(*package, u"xl/drawings/drawing1.xml");
      if (number < 1 || !CreateDrawingPart(number, source.m_drawing.get())) continue;
      added = relations->AddCopy(from, TargetInFormOf(from.GetTarget(), m_part->GetFullName(),
                                                      m_drawing->GetPart()->GetFullName()));
      added->m_part = m_drawing->GetPart();
      if (source.m_drawing->GetRelations())
        m_drawing->CopyCharts(*source.m_drawing, [&remap](CXmlsEntry* chart) { remap.RetargetChart(chart); }, copier);
      m_drawing->LoadShapes();
    } else if (from.m_part) {
      std::u16string target;
      CXmlsEntry* part = nullptr;
      if (!copier.CopyTarget(from, from.m_part, m_part->GetFullName(), target, part)) continue;
      added = relations->AddCopy(from, target);
      added->m_part = part;
      if (part != from.m_part && kind == CXlsxBookData::kRelationTable) tables.push_back(part);
      if (part != from.m_part && types && !types->FindOverride(part->GetFullName())) {
        if (kind == CXlsxBookData::kRelationTable)
          types->AddOverrideBySuffix(u"/" + part->GetFullName(), u".spreadsheetml.table+xml");
        else if (kind == CXlsxBookData::kRelationComments)
          types->AddOverrideBySuffix(u"/" + part->GetFullName(), u".spreadsheetml.comments+xml");
      }
    }
    // A relationship whose part is missing is not copied.
    if (!added) continue;
    CXlsxBookData::GetRelationKind(added->GetType(), &m_relationKinds);
    ids.emplace(std::u16string(from.GetId()), std::u16string(added->GetId()));
  }
  m_copiedTableNames = RenameCopiedTables(*m_book, tables, remap);
  FixRelationshipIds(*m_worksheet, ids);
  return 1;
}

int CXlsxSheetData::RenumberCopiedFormulas(CSheetRemap& remap) {
  const std::vector<std::pair<std::u16string, std::u16string>> renames = std::move(m_copiedTableNames);
  m_copiedTableNames.clear();
  CT_sheetData* data = GetSheetData();
  if (!m_book || !data) return 1;
  const int32_t sheetId = GetSheetId();
  SheetCellView view;
  std::string scratch;
  std::u16string text;
  for (const CFormulaIndex::Position& p : m_book->GetFormulaIndex().Cells(sheetId)) {
    if (!data->GetCellView(p.col, p.row, view, scratch) || !view.hasFormula) continue;
    // Most formulas name neither a sheet nor a table and are told apart
    // without becoming objects.
    if (!view.object && view.formula.find('!') == std::string_view::npos &&
        (renames.empty() || view.formula.find('[') == std::string_view::npos))
      continue;
    CT_c* cell = data->GetCell(p.col, p.row);
    CT_f* f = cell ? cell->m_formula : nullptr;
    if (!f) continue;
    text.assign(f->GetFormulaText());
    bool changed = false;
    if (text.find(u'!') != std::u16string::npos) changed = remap.Formula(text, true);
    changed |= RenameTableRefs(text, renames);
    if (changed) f->SetFormulaText(text);
  }
  return 1;
}

int CXlsxSheetData::CreateDrawingPart(int32_t number, const CXlsxDrawing* source) {
  CXlsxZip* package = m_book ? m_book->GetPackage() : nullptr;
  if (!package || number < 1) return 0;
  const std::u16string name = kDrawingPrefix + IntToString(number) + u".xml";
  if (package->FindEntry(nullptr, name)) return 0;
  CXmlsEntry* part = source ? source->AddTreeCopy(*package, name) : m_book->AddXmlPart(name, GetEmptyDrawingXml());
  if (!part) return 0;
  // A copy's records are read once its charts and pictures are copied.
  std::unique_ptr<CXlsxDrawing> drawing = CXlsxDrawing::Load(*package, m_book->GetContentTypes(), part, !source);
  if (!drawing) {
    package->RemoveEntry(part);
    return 0;
  }
  if (CT_Types* types = m_book->GetContentTypes()) {
    // The source's type, as its own book has it.
    const CT_Types* sourceTypes = source ? source->GetContentTypes() : nullptr;
    const CT_Override* type =
        source && source->GetPart() && sourceTypes ? sourceTypes->FindOverride(source->GetPart()->GetFullName()) : nullptr;
    if (type)
      types->AddOverride(u"/" + name, type->m_contentType.View());
    else
      types->AddOverrideBySuffix(u"/" + name, u".drawing+xml");
  }
  // A copy's part already holds its tree; a new one is written at save.
  if (!source) drawing->GetRoot()->SetDirty();
  m_drawing = std::move(drawing);
  return 1;
}

// ============================================================ Printer settings

namespace {

// The printer-settings part the page setup names, or null.
CXmlsEntry* PrinterSettingsPart(const CT_worksheet* ws, const CT_Relationships* relations) {
  const CT_pageSetup* setup = ws ? ws->m_pageSetup : nullptr;
  if (!setup || setup->m_rid.View().empty() || !relations) return nullptr;
  const CT_Relationship* relationship = relations->FindById(setup->m_rid.View());
  return relationship && !relationship->IsExternal() ? relationship->m_part : nullptr;
}

}  // namespace

const CXmlsEntry* CXlsxSheetData::GetPrinterSettingsPart() const {
  return PrinterSettingsPart(m_worksheet.get(), m_relations.get());
}

int CXlsxSheetData::GetPrinterSettings(std::vector<uint8_t>& bytes) const {
  bytes.clear();
  const CXmlsEntry* part = PrinterSettingsPart(m_worksheet.get(), m_relations.get());
  if (!part || part->IsXml()) return 0;
  const uint8_t* data = part->GetRawBytes();
  if (!data && part->GetRawCount() > 0) return 0;
  bytes.assign(data, data + part->GetRawCount());
  return 1;
}

int CXlsxSheetData::SetPrinterSettings(const void* bytes, int32_t count) {
  if (!bytes || count < 0 || !m_worksheet || !m_book || !m_part) return 0;
  if (!m_worksheet->m_pageSetup) m_worksheet->SetPageSetup(-1, -1, -1, -1);
  CT_pageSetup* setup = m_worksheet->m_pageSetup;
  if (!setup) return 0;
  if (!setup->m_rid.View().empty()) {
    CXmlsEntry* part = PrinterSettingsPart(m_worksheet.get(), m_relations.get());
    if (!part || part->IsXml()) return 0;
    part->SetRawBytes(bytes, static_cast<uint32_t>(count));
    return 1;
  }
  CXlsxZip* package = m_book->GetPackage();
  const std::u16string name = package ? FreePartName(*package, kPrinterSettingsName) : std::u16string();
  CT_Relationships* relations = name.empty() ? nullptr : CreateSheetRels();
  if (!relations) return 0;
  CXmlsEntry* part = m_book->AddBinaryPart(name, bytes, static_cast<uint32_t>(count));
  if (!part) return 0;
  CT_Relationship* relationship =
      relations->AddRelationship(u"printerSettings", CInternalFileName::MakeRelative(m_part->GetFullName(), name));
  relationship->m_part = part;
  // An Override of its own: the "bin" Default may be a VBA project's.
  if (CT_Types* types = m_book->GetContentTypes()) types->AddOverride(u"/" + name, GetPrinterSettingsContentType());
  m_worksheet->SetPageSetupRelationship(relationship->GetId());
  return 1;
}
