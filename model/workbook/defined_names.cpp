// Defined names: reading, the index by local sheet and name, setting, the
// upkeep for inserted, deleted, renamed and copied sheets and the clean-up
// before a save.
#include "model/workbook/defined_names.h"

#include <algorithm>
#include <climits>

#include "platform/win/text.h"

// ============================================================ CT_definedName

const CXlsxField CT_definedName::kFields[] = {
    CXlsxField::Attribute<&CT_definedName::m_builtIn>(u"builtIn"),
    CXlsxField::Attribute<&CT_definedName::m_comment>(u"comment"),
    CXlsxField::Attribute<&CT_definedName::m_complex>(u"complex"),
    CXlsxField::Attribute<&CT_definedName::m_customMenu>(u"customMenu"),
    CXlsxField::Attribute<&CT_definedName::m_description>(u"description"),
    CXlsxField::Attribute<&CT_definedName::m_function>(u"function"),
    CXlsxField::Attribute<&CT_definedName::m_functionGroupId>(u"functionGroupId"),
    CXlsxField::Attribute<&CT_definedName::m_help>(u"help"),
    CXlsxField::Attribute<&CT_definedName::m_hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_definedName::m_localSheetId>(u"localSheetId"),
    CXlsxField::Attribute<&CT_definedName::m_name>(u"name"),
    CXlsxField::Attribute<&CT_definedName::m_publishToServer>(u"publishToServer"),
    CXlsxField::Attribute<&CT_definedName::m_shortcutKey>(u"shortcutKey"),
    CXlsxField::Attribute<&CT_definedName::m_statusBar>(u"statusBar"),
    CXlsxField::Attribute<&CT_definedName::m_vbProcedure>(u"vbProcedure"),
    CXlsxField::Attribute<&CT_definedName::m_workbookParameter>(u"workbookParameter"),
    CXlsxField::Attribute<&CT_definedName::m_Parameter>(u"Parameter"),
    CXlsxField::Attribute<&CT_definedName::m_xlm>(u"xlm"),
};

CT_definedName::CT_definedName(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_definedName::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFields);
  int32_t id = -1;
  // The number is what sorting and lookups use; the text is what the attribute holds. A text that
  // is no integer from 0 to INT32_MAX gives -1, which makes the name one of the whole book.
  m_localSheetIdNumber = cf::ParseBoundedInt(m_localSheetId.View(), 0, INT32_MAX, id) ? id : -1;
  return ok;
}

// Changes the number and the attribute text together; a negative index empties the text. The
// number is part of the sort key of CT_definedNames, and this method does not tell the collection,
// so a caller that may upset the order has to clear the index itself.
void CT_definedName::SetLocalSheetId(int32_t index) {
  m_localSheetIdNumber = index;
  m_localSheetId = index >= 0 ? cf::Bstr(IntToString(index)) : cf::Bstr();
  BindAttribute(u"localSheetId", &m_localSheetId);
  SetDirty();
}

// Parses the element's text afresh and so replaces whatever edits m_formula held. To keep such
// edits, write them to the text first with BuildText and SetText, as MarkSheetRefs does.
void CT_definedName::ParseFormula(const cf::ISheetNameLookup* book) { m_formula.Parse(GetTextContent(), book, -1); }

// ============================================================ CT_definedNames

const CXlsxField CT_definedNames::kFields[] = {
    CXlsxField::Typed<CT_definedName>(u"definedName"),
};

CT_definedNames::CT_definedNames(const cf::xml::Node& node, CXlsxBase* parent) {
  InitCollection();
  SetParent(parent);
  GetElementData(node);
}

CT_definedNames::~CT_definedNames() { ClearIndex(); }

int CT_definedNames::GetElementData(const cf::xml::Node& node) {
  ClearIndex();
  return ReadElement(node, kFields);
}

int CT_definedNames::Compare(const void* item, const void* key) const {
  const auto* a = static_cast<const CT_definedName*>(item);
  const auto* b = static_cast<const CT_definedName*>(key);
  // The local sheet is compared before the name, so the book's own names (-1) come first and the
  // names of one sheet form one run: (-1, "Zeta") sorts before (0, "Alpha"). CopyForSheetFrom
  // relies on these runs.
  if (a->m_localSheetIdNumber != b->m_localSheetIdNumber) return a->m_localSheetIdNumber < b->m_localSheetIdNumber ? -1 : 1;
  return cf::CompareNoCaseAscii(a->m_name.View(), b->m_name.View());
}

void CT_definedNames::SetBook(const cf::ISheetNameLookup* book) {
  m_book = book;
  for (int i = 0; i < GetNameCount(); ++i) GetDefinedName(i)->ParseFormula(book);
  // What the formulas refer to depends on the book, so everything filed by sheet is dropped. The
  // index of names stays, since its keys are only the local sheet and the name.
  m_bySheet.clear();
  m_unresolved.clear();
  m_touched.clear();
  m_sheetIndexCount = -1;
}

void CT_definedNames::ClearIndex() {
  m_index.clear();
  m_indexValid = false;
  m_bySheet.clear();
  m_unresolved.clear();
  m_touched.clear();
  m_sheetIndexCount = -1;
}

void CT_definedNames::EnsureIndex() {
  // The flag catches changes that leave the count alone, such as renumbered local sheets; the
  // count catches names put in or taken out without going through SetDefinedName.
  if (m_indexValid && static_cast<int>(m_index.size()) == GetNameCount()) return;
  m_index.clear();
  m_index.reserve(static_cast<size_t>(GetNameCount()));
  for (int i = 0; i < GetNameCount(); ++i) {
    CT_definedName* n = GetDefinedName(i);
    n->m_position = i;
    m_index.push_back(n);
  }
  // Stable, so that of equal keys the one earlier in the collection stays first, and that is the
  // one the lower_bound in Find returns.
  std::stable_sort(m_index.begin(), m_index.end(),
                   [this](const CT_definedName* a, const CT_definedName* b) { return Compare(a, b) < 0; });
  m_indexValid = true;
}

// A binary search over m_index with a temporary element as the key. It cannot build the index
// itself, being const, so callers run EnsureIndex first.
CT_definedName* CT_definedNames::Find(std::u16string_view name, int32_t localSheetId) const {
  CT_definedName key;
  key.m_name = cf::Bstr(name);
  key.m_localSheetIdNumber = localSheetId;
  const auto it = std::lower_bound(m_index.begin(), m_index.end(), &key, [this](const CT_definedName* a,
                                                                                const CT_definedName* k) {
    return Compare(a, k) < 0;
  });
  return it != m_index.end() && Compare(*it, &key) == 0 ? *it : nullptr;
}

int CT_definedNames::FindDefinedName(std::u16string_view name, int32_t localSheetId) {
  EnsureIndex();
  const CT_definedName* found = name.empty() ? nullptr : Find(name, localSheetId);
  return found ? found->m_position : -1;
}

int CT_definedNames::SetDefinedName(const DefinedNameRecord* record) {
  EnsureIndex();
  // A defined name always has a name.
  if (!record || record->name.empty()) return -1;
  // An existing name is returned by position whether or not `add` is set. Its formula is replaced
  // only with `add` and a formula that is not empty, so a record without a formula serves as a
  // plain lookup.
  if (CT_definedName* found = Find(record->name, record->localSheetId)) {
    if (record->add && !record->formula.empty()) {
      found->SetText(record->formula);
      found->ParseFormula(m_book);
      NoteParsed(found);
    }
    return found->m_position;
  }
  if (!record->add) return -1;

  auto name = std::make_unique<CT_definedName>();
  name->SetName(cf::ChildName(*this, u"definedName"));
  name->m_name = cf::Bstr(record->name);
  name->m_comment = cf::Bstr(record->comment);
  name->BindAttribute(u"name", &name->m_name);
  name->BindAttribute(u"comment", &name->m_comment);
  if (record->localSheetId >= 0) {
    name->m_localSheetIdNumber = record->localSheetId;
    name->m_localSheetId = cf::Bstr(IntToString(record->localSheetId));
    name->BindAttribute(u"localSheetId", &name->m_localSheetId);
  }
  name->PutText(record->formula);
  name->ParseFormula(m_book);
  // The name is appended below, so its position is the count before the insertion: with 3 names it
  // gets position 3.
  name->m_position = GetNameCount();
  CT_definedName* raw = name.get();
  // Putting the name at its sorted place keeps m_index as long as the collection, so EnsureIndex
  // need not sort again after each added name. The raw pointer is taken first because InsertAt
  // takes over the ownership.
  const auto at = std::upper_bound(m_index.begin(), m_index.end(), raw, [this](const CT_definedName* k,
                                                                               const CT_definedName* a) {
    return Compare(a, k) > 0;
  });
  m_index.insert(at, raw);
  InsertAt(std::move(name), -1);
  // Counts up only an index that was built. If its count was already out of step with the
  // collection, both grow by one and still differ, so EnsureSheetIndex rebuilds it as before.
  if (m_sheetIndexCount >= 0) {
    ++m_sheetIndexCount;
    NoteParsed(raw);
  }
  raw->SetDirty();
  return raw->m_position;
}

namespace {

// Does a prefix of the formula name no sheet of the book (one that a
// renamed sheet may answer to now)?
bool HasUnresolvedPrefix(const CXlsxFormula& formula) {
  for (const FormulaRefToken& t : formula.Tokens()) {
    if (t.Has(FormulaRefToken::kUnresolved)) return true;
  }
  return false;
}

}  // namespace

void CT_definedNames::NoteParsed(CT_definedName* name) {
  // Nothing is filed while the sheet index is not built; EnsureSheetIndex will go through every
  // name later.
  if (m_sheetIndexCount < 0) return;
  bool unresolved = false;
  for (const FormulaRefToken& t : name->m_formula.Tokens()) {
    if (!t.Has(FormulaRefToken::kSheet)) continue;
    if (t.Has(FormulaRefToken::kUnresolved)) {
      unresolved = true;
      continue;
    }
    // A range over several sheets is filed under its two end sheets, not those between. Entries
    // from an earlier parse are not taken out, so m_bySheet may list a name that no longer
    // mentions the sheet; its users check the formula again.
    m_bySheet[t.sheetId].insert(name);
    if (t.lastSheetId != t.sheetId) m_bySheet[t.lastSheetId].insert(name);
  }
  if (unresolved)
    m_unresolved.insert(name);
  else
    m_unresolved.erase(name);
  // A formula may carry edits made before this index was built. Filing it here keeps it from being
  // missed by the rebuild in MarkSheetRefs.
  if (name->m_formula.IsModified()) m_touched.insert(name);
}

void CT_definedNames::NoteTouched(CT_definedName* name) {
  if (m_sheetIndexCount >= 0 && name->m_formula.IsModified()) m_touched.insert(name);
}

void CT_definedNames::EnsureSheetIndex() {
  // Names taken out or put in behind the index (the count tells) have it
  // built again, as the index of names is.
  if (m_sheetIndexCount == GetNameCount()) return;
  m_bySheet.clear();
  m_unresolved.clear();
  m_touched.clear();
  // Set before the loop, because NoteParsed returns at once while the count is negative.
  m_sheetIndexCount = GetNameCount();
  for (int i = 0; i < GetNameCount(); ++i) NoteParsed(GetDefinedName(i));
}

// Works in two steps. With a sheet id it marks the references to that sheet in the names filed
// under it; with a negative id it writes the marked formulas back as text and parses them again.
// By the second call m_book must already answer with the new sheet names, since the new parse
// looks them up there.
int CT_definedNames::MarkSheetRefs(int32_t sheetId) {
  EnsureSheetIndex();
  if (sheetId >= 0) {
    const auto naming = m_bySheet.find(sheetId);
    if (naming == m_bySheet.end()) return 1;
    for (CT_definedName* n : naming->second) {
      n->m_formula.MarkSheetRefs(sheetId);
      if (n->m_formula.IsModified()) {
        n->SetDirty();
        m_touched.insert(n);
      }
    }
    return 1;
  }
  // A name that neither names the renamed sheet nor an unknown one, and
  // that nothing changed since it was parsed, reads as it did: its text
  // and its parse stay. The others are rebuilt in the order of the names.
  std::vector<CT_definedName*> rebuild;
  rebuild.reserve(m_touched.size() + m_unresolved.size());
  for (CT_definedName* n : m_touched) {
    // An earlier rebuild or parse may have left a touched name with nothing changed, so its state
    // is tested again here.
    if (n->m_formula.IsModified() || HasUnresolvedPrefix(n->m_formula)) rebuild.push_back(n);
  }
  for (CT_definedName* n : m_unresolved) {
    // Names in both sets were judged by the loop above, so they are skipped here and none is
    // rebuilt twice.
    if (!m_touched.count(n)) rebuild.push_back(n);
  }
  // Cleared before the rebuild, so that NoteParsed can file again any name that still counts as
  // modified.
  m_touched.clear();
  EnsureIndex();  // every name's position
  std::sort(rebuild.begin(), rebuild.end(),
            [](const CT_definedName* a, const CT_definedName* b) { return a->m_position < b->m_position; });
  for (CT_definedName* n : rebuild) {
    std::u16string text;
    n->m_formula.BuildText(text);
    // Text that comes out the same is not set again, but the formula is still parsed, because a
    // prefix that named no sheet before may name one now.
    if (text != n->GetTextContent()) n->SetText(text);
    n->ParseFormula(m_book);
    NoteParsed(n);
  }
  return 1;
}

int CT_definedNames::MarkSheetsDeleted(const cf::SheetDeletion& deletion) {
  // Every name is looked at, without the sheet index, as one deletion can cover more than one
  // sheet.
  for (int i = 0; i < GetNameCount(); ++i) {
    CT_definedName* n = GetDefinedName(i);
    n->m_formula.MarkSheetsDeleted(deletion);
    if (n->m_formula.IsModified()) {
      n->SetDirty();
      NoteTouched(n);
    }
  }
  return 1;
}

int CT_definedNames::OnSheetDeleted(int32_t index) {
  for (int i = 0; i < GetNameCount();) {
    CT_definedName* n = GetDefinedName(i);
    const int32_t local = n->m_localSheetIdNumber;
    // Names local to the deleted sheet go with it. The next name then stands at the same position,
    // so i is not advanced.
    if (local == index) {
      RemoveChildren(i, 1);  // marks this element dirty
      ClearIndex();
      continue;
    }
    // With the sheet at 2 deleted, local sheet 3 becomes 2. If no name was local to 2, this shift
    // keeps the sort order and the index stays good; if one was, the removal above has cleared it.
    if (local > index) n->SetLocalSheetId(local - 1);
    ++i;
  }
  return 1;
}

int CT_definedNames::OnSheetsInserted(int32_t index, int32_t count) {
  for (int i = 0; i < GetNameCount(); ++i) {
    CT_definedName* n = GetDefinedName(i);
    const int32_t local = n->m_localSheetIdNumber;
    // With 2 sheets inserted at 1, local sheet 0 stays and 1 becomes 3. The sum is capped at
    // INT32_MAX, as it would overflow otherwise.
    if (local >= index && count > 0) n->SetLocalSheetId(local > INT32_MAX - count ? INT32_MAX : local + count);
  }
  ClearIndex();
  return 1;
}

int CT_definedNames::ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                               int32_t colOffset, int32_t rowOffset, int moveAbsolute) {
  for (int i = 0; i < GetNameCount(); ++i) {
    CT_definedName* n = GetDefinedName(i);
    n->m_formula.ShiftRefs(sheetId, colPos, rowPos, colCount, rowCount, colOffset, rowOffset, moveAbsolute != 0);
    if (n->m_formula.IsModified()) {
      n->SetDirty();
      NoteTouched(n);
    }
  }
  return 1;
}

int CT_definedNames::CleanUp() {
  for (int i = 0; i < GetNameCount(); ++i) {
    CT_definedName* n = GetDefinedName(i);
    // Unmodified formulas keep the text exactly as read, without passing through BuildText.
    if (!n->m_formula.IsModified()) continue;
    std::u16string text;
    n->m_formula.BuildText(text);
    // A name left with nothing but a reference into a deleted sheet reads
    // "#REF!"; one that still has a live area keeps it.
    if (text.compare(0, 5, u"#REF!") == 0 && n->m_formula.Tokens().empty()) text = u"#REF!";
    if (text != n->GetTextContent()) n->SetText(text);
  }
  return 1;
}

int CT_definedNames::CopyForSheet(const IDefinedNameBook& book, std::u16string_view sourceName, int32_t position) {
  const int32_t sourceId = book.FindSheetIdByName(sourceName);
  // Turns the sheet id into a position for the overload below. An unknown name gives a negative
  // id, so the loop does not run and the result is 0.
  for (int32_t i = 0; sourceId >= 0 && i < book.GetSheetCount(); ++i) {
    if (book.GetSheetIdAt(i) == sourceId) return CopyForSheet(book, i, position);
  }
  return 0;
}

int CT_definedNames::CopyForSheet(const IDefinedNameBook& book, int32_t source, int32_t position) {
  if (source < 0 || source >= book.GetSheetCount()) return 0;
  // A negative position means the last sheet, so the new sheet must already be in the book: with 4
  // sheets it becomes 3.
  if (position < 0) position = book.GetSheetCount() - 1;
  const int32_t sourceId = book.GetSheetIdAt(source);
  const int32_t copyId = book.GetSheetIdAt(position);
  // The rewrite parses each copied formula, turns references to the source sheet into references
  // to the copy and builds the text again in place. References to other sheets keep their target.
  return CopyForSheetFrom(*this, book, source, position, [&](std::u16string& text) {
    CXlsxFormula formula;
    formula.Parse(text, &book, -1);
    formula.RenumberSheetRefs(sourceId, copyId);
    formula.BuildText(text);
  });
}

int CT_definedNames::CopyForSheetFrom(const CT_definedNames& from, const IDefinedNameBook& fromBook, int32_t source,
                                      int32_t position, const std::function<void(std::u16string&)>& rewrite) {
  if (source < 0 || source >= fromBook.GetSheetCount()) return 0;
  const int32_t sourceId = fromBook.GetSheetIdAt(source);
  if (from.GetNameCount() == 0) return 1;
  EnsureIndex();

  DefinedNameRecord record;
  record.add = 1;
  record.localSheetId = position;
  const int names = from.GetNameCount();  // names added here are not visited
  // Within the book, only the names local to the source and the book's
  // names that name it (or name no sheet yet) can be copied: they are found
  // through the indexes, in the order of the names.
  std::vector<const CT_definedName*> candidates;
  const bool indexed = &from == this;
  if (indexed) {
    EnsureSheetIndex();
    CT_definedName key;
    key.m_localSheetIdNumber = source;
    // Compares the local sheet alone, which the sort order of m_index allows, and lands on the
    // first name local to the source; the loop then takes the run up to the next sheet.
    const auto first = std::lower_bound(m_index.begin(), m_index.end(), &key, [](const CT_definedName* a,
                                                                                 const CT_definedName* k) {
      return a->m_localSheetIdNumber < k->m_localSheetIdNumber;
    });
    for (auto it = first; it != m_index.end() && (*it)->m_localSheetIdNumber == source; ++it) candidates.push_back(*it);
    const auto naming = m_bySheet.find(sourceId);
    if (naming != m_bySheet.end()) {
      for (const CT_definedName* n : naming->second) {
        if (n->m_localSheetIdNumber == -1) candidates.push_back(n);
      }
    }
    for (const CT_definedName* n : m_unresolved) {
      if (n->m_localSheetIdNumber == -1) candidates.push_back(n);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const CT_definedName* a, const CT_definedName* b) { return a->m_position < b->m_position; });
    // A formula with one known and one unknown prefix is in both m_bySheet and m_unresolved.
    // Sorting by position has put its two pointers side by side, so unique drops one.
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  }
  const int count = indexed ? static_cast<int>(candidates.size()) : names;
  for (int i = 0; i < count; ++i) {
    // The candidates are a separate list of pointers, so the insertions SetDefinedName makes into
    // m_index and the sheet index do not disturb this loop.
    const CT_definedName* n = indexed ? candidates[static_cast<size_t>(i)] : from.GetDefinedName(i);
    const int32_t local = n->m_localSheetIdNumber;
    // Needed for the walk over another book's names; the indexed candidates already meet it.
    if (local != -1 && local != source) continue;
    if (local == -1) {
      CXlsxFormula formula;
      formula.Parse(n->GetTextContent(), &fromBook, -1);
      int32_t sheetId = -1, col1, row1, col2, row2;
      // A name of the whole book is copied only if its first reference is on the source sheet. For
      // a copy of Sheet1, "Sheet1!$A$1" qualifies and "Sheet2!$A$1+Sheet1!$B$1" does not. The copy
      // becomes local to the new sheet.
      if (!formula.GetFirstRef(sheetId, col1, row1, col2, row2) || sheetId != sourceId) continue;
    }
    record.name.assign(n->m_name.View());
    record.comment.assign(n->m_comment.View());
    record.formula.assign(n->GetTextContent());
    rewrite(record.formula);
    // If the target sheet already has a name of this spelling, that one takes the rewritten
    // formula instead of a second being added.
    const int at = SetDefinedName(&record);
    if (at < 0) continue;
    // Everything the source says of itself (hidden, function, ...) but its sheet.
    CT_definedName* copy = GetDefinedName(at);
    for (int r = 0; r < n->GetAttributeCount(); ++r) {
      const ElementAttribute* a = n->GetAttributeRecord(r);
      const std::u16string_view attribute = a->name.View();
      // The name and the local sheet were settled by SetDefinedName; copying localSheetId would
      // tie the copy to the source sheet again.
      if (attribute == u"localSheetId" || attribute == u"name" || !a->IsWritten()) continue;
      cf::Bstr* member = nullptr;
      for (const CXlsxField& f : CT_definedName::kFields) {
        // Looks for the copy's own member behind the attribute. Known attributes are set through
        // that member and bound to it, so member and attribute agree; others are carried over as
        // plain attribute values.
        if (f.kind == CXlsxField::kAttribute && f.name == attribute) member = f.attribute(copy);
      }
      if (member) {
        *member = cf::Bstr(a->Value());
        copy->BindAttribute(attribute, member);
      } else {
        copy->SetAttributeValue(attribute, a->Value());
      }
    }
    copy->SetDirty();
  }
  return 1;
}
