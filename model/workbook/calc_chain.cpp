// The calculation chain: its entries, the index by sheet, row and column,
// adding and removing entries, the write-back and the part holder.
#include "model/workbook/calc_chain.h"

#include <algorithm>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/formula/cell_ref.h"

// ============================================================ C2_c

const CXlsxField C2_c::kFields[] = {
    CXlsxField::Attribute<&C2_c::m_a>(u"a"), CXlsxField::Attribute<&C2_c::m_i>(u"i"),
    CXlsxField::Attribute<&C2_c::m_l>(u"l"), CXlsxField::Attribute<&C2_c::m_r>(u"r"),
    CXlsxField::Attribute<&C2_c::m_s>(u"s"), CXlsxField::Attribute<&C2_c::m_t>(u"t"),
};

int C2_c::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFields);
  // A reference that does not parse leaves A1; its text is written back as read.
  m_col = 0;
  m_row = 0;
  ParseCellRef(m_r.View(), m_col, m_row);
  m_sheetId = 0;
  if (!m_i.View().empty() && !cf::ParseBoundedInt(m_i.View(), 0, INT32_MAX, m_sheetId)) m_sheetId = 0;
  return ok;
}

// ============================================================ CT_calcChain

const CXlsxField CT_calcChain::kFields[] = {
    CXlsxField::Typed<C2_c>(u"c"),
};

CT_calcChain::CT_calcChain(const cf::xml::Node& root) { GetElementData(root); }

int CT_calcChain::GetElementData(const cf::xml::Node& node) {
  m_index.clear();
  m_indexBuilt = 0;
  return ReadElement(node, kFields);
}

int CT_calcChain::Compare(const void* item, const void* key) const {
  const auto* a = static_cast<const C2_c*>(item);
  const auto* b = static_cast<const C2_c*>(key);
  if (a->m_sheetId != b->m_sheetId) return a->m_sheetId < b->m_sheetId ? -1 : 1;
  if (a->m_row != b->m_row) return a->m_row < b->m_row ? -1 : 1;
  if (a->m_col != b->m_col) return a->m_col < b->m_col ? -1 : 1;
  return 0;
}

void CT_calcChain::BuildIndex() {
  if (m_indexBuilt) return;
  m_index.clear();
  // An entry without i belongs to the sheet of the entry before it.
  int32_t sheetId = 0;
  for (int i = 0; i < GetItemCount(); ++i) {
    C2_c* c = GetItem(i);
    c->m_position = i;
    if (c->m_sheetId != 0) {
      sheetId = c->m_sheetId;
    } else {
      c->m_sheetId = sheetId;
    }
    if (!c->m_removed) m_index.emplace_hint(m_index.end(), KeyOf(*c), c);
  }
  m_indexBuilt = 1;
}

void CT_calcChain::Remove(C2_c& entry) {
  entry.m_removed = 1;
  entry.m_position = -1;
  entry.BindCell(nullptr);
  SetDirty();
}

int CT_calcChain::SetCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell) {
  BuildIndex();
  if (sheetId < 1) return -1;
  const Key key{sheetId, row, col};
  const auto it = m_index.lower_bound(key);
  if (it != m_index.end() && it->first == key) {
    C2_c& found = *it->second;
    if (remove) {
      m_index.erase(it);
      Remove(found);
      return -1;
    }
    if (cell) found.BindCell(cell);
    return found.m_position;
  }
  if (remove) return -1;

  auto entry = std::make_unique<C2_c>();
  entry->SetName(cf::ChildName(*this, u"c"));
  entry->m_sheetId = sheetId;
  entry->m_row = row;
  entry->m_col = col;
  entry->m_r = cf::Bstr(CellRefText(col, row).Wide());
  entry->m_i = cf::Bstr(IntToString(sheetId));
  entry->BindAttribute(u"r", &entry->m_r);
  entry->BindAttribute(u"i", &entry->m_i);
  entry->BindCell(cell);
  entry->m_position = GetItemCount();
  C2_c* raw = entry.get();
  m_index.emplace_hint(it, key, raw);
  InsertAt(std::move(entry), -1);
  SetDirty();
  return raw->m_position;
}

int CT_calcChain::DropStaleEntries(const ICalcChainCells& cells) {
  BuildIndex();
  int dropped = 0;
  for (auto it = m_index.begin(); it != m_index.end();) {
    C2_c& c = *it->second;
    if (cells.IsFormulaCell(c.m_sheetId, c.m_col, c.m_row)) {
      ++it;
      continue;
    }
    it = m_index.erase(it);
    Remove(c);
    ++dropped;
  }
  return dropped;
}

int CT_calcChain::SetElementData(CXmlsEntry* part, const cf::xml::Node&) {
  if (!IsDirty()) return 1;
  BuildIndex();
  // The entries in index order replace the document order; the removed
  // ones go for good.
  std::vector<CXlsxBase*>& items = TypedChildrenArray();
  std::vector<CXlsxBase*> removed;
  for (CXlsxBase* e : items) {
    if (static_cast<C2_c*>(e)->m_removed) removed.push_back(e);
  }
  items.clear();
  for (const auto& [key, c] : m_index) items.push_back(c);
  for (CXlsxBase* e : removed) delete e;
  // The sheet id is written where the sheet changes.
  int32_t previous = 0;
  for (const auto& [key, c] : m_index) {
    if (c->m_sheetId != previous) {
      c->m_i = cf::Bstr(IntToString(c->m_sheetId));
      if (c->FindAttribute(u"i") < 0) c->BindAttribute(u"i", &c->m_i);
    } else if (!c->m_i.IsNull()) {
      c->m_i = cf::Bstr();
    }
    previous = c->m_sheetId;
  }
  return WritePartRoot(part);
}

// ============================================================ The part holder

int CXlsxCalcChain::Open(CXmlsEntry* part, CT_Relationship* relationship) {
  SetPart(part);
  SetRelationship(relationship);
  return part ? Load(part->GetRoot()) : 0;
}

int CXlsxCalcChain::Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships,
                           std::u16string_view folder) {
  static constexpr char16_t kName[] = u"sharedCalcs.xml";
  if (!CreatePart(package, types, relationships, std::u16string(folder) + kName, GetEmptyCalcChainXml(),
                  u".spreadsheetml.calcChain+xml", u"calcChain", kName))
    return 0;
  return Open(GetPart(), GetRelationship());
}

int CXlsxCalcChain::SaveOrRemove(const ICalcChainCells& cells, CXlsxZip& package, CT_Types& types,
                                 CT_Relationships& relationships) {
  if (!m_model) return 1;
  if (!GetPart()) return 0;
  m_model->DropStaleEntries(cells);
  // A chain without entries is not valid; no chain is.
  if (m_model->GetEntryCount() == 0) {
    RemovePart(package, types, relationships);
    m_model.reset();
    return 1;
  }
  return Save();
}
