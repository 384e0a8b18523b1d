// The calculation chain: its entries, the index by sheet, row and column,
// adding and removing entries, the write-back and the part holder.
#include "model/workbook/calc_chain.h"

#include <algorithm>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/formula/cell_ref.h"
#include "model/formula/formula_index.h"
#include "model/workbook/content_types.h"
#include "model/workbook/relationships.h"
#include "model/workbook/text_writer.h"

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

namespace {

// The sheet id is written where the sheet changes.
void MarkSheet(C2_c& c, bool changes, int32_t sheetId) {
  if (changes) {
    c.m_i = cf::Bstr(IntToString(sheetId));
    if (c.FindAttribute(u"i") < 0) c.BindAttribute(u"i", &c.m_i);
  } else if (!c.m_i.IsNull()) {
    c.m_i = cf::Bstr();
  }
}

}  // namespace

size_t CT_calcChain::AddFormulaCells(const CFormulaIndex& formulas) {
  BuildIndex();
  m_added = &formulas;
  m_addedCount = 0;
  ForEachEntry({}, [&](const C2_c* c, const Key&) {
    if (!c) ++m_addedCount;
    return true;
  });
  if (m_addedCount) SetDirty();
  return m_addedCount;
}

template <class Visit>
bool CT_calcChain::ForEachEntry(const std::vector<CXlsxBase*>& entries, Visit&& visit) const {
  // The entries given (in index order) or else the index; the added cells
  // come in where their keys sort, a cell that has an entry once.
  const bool indexed = entries.empty();
  auto it = m_index.begin();
  size_t at = 0;
  const auto next = [&](Key& key) -> C2_c* {
    if (indexed) {
      if (it == m_index.end()) return nullptr;
      key = it->first;
      return it->second;
    }
    if (at == entries.size()) return nullptr;
    C2_c* c = static_cast<C2_c*>(entries[at]);
    key = KeyOf(*c);
    return c;
  };
  const auto advance = [&] { indexed ? static_cast<void>(++it) : static_cast<void>(++at); };
  Key key;
  C2_c* entry = next(key);
  if (m_added) {
    for (int32_t sheetId : m_added->SheetIds()) {
      for (const CFormulaIndex::Position& p : m_added->Cells(sheetId)) {
        const Key cell{sheetId, p.row, p.col};
        // The entries before the cell, and those of the cell itself.
        bool held = false;
        while (entry && key <= cell) {
          held = held || key == cell;
          if (!visit(entry, key)) return false;
          advance();
          entry = next(key);
        }
        if (!held && !visit(static_cast<C2_c*>(nullptr), cell)) return false;
      }
    }
  }
  for (; entry; entry = next(key)) {
    if (!visit(entry, key)) return false;
    advance();
  }
  return true;
}

void CT_calcChain::OrderEntries() {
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
}

int CT_calcChain::SetElementData(CXmlsEntry* part, const cf::xml::Node&) {
  if (!IsDirty()) return 1;
  BuildIndex();
  // The added cells become entries of their own for the DOM.
  if (m_added) {
    std::vector<Key> cells;
    ForEachEntry({}, [&](const C2_c* c, const Key& key) {
      if (!c) cells.push_back(key);
      return true;
    });
    m_added = nullptr;
    m_addedCount = 0;
    for (const auto& [sheetId, row, col] : cells) SetCell(col, row, sheetId, 0, nullptr);
  }
  OrderEntries();
  int32_t previous = 0;
  for (const auto& [key, c] : m_index) {
    MarkSheet(*c, c->m_sheetId != previous, c->m_sheetId);
    previous = c->m_sheetId;
  }
  return WritePartRoot(part);
}

int CT_calcChain::SaveText(CXmlsEntry& part) {
  if (!IsDirty()) return 1;
  // The bytes the DOM write gives.
  return WriteXmlTempFile(part, false);
}

int CT_calcChain::WriteElementText(CXlsxTextWriter& out, int level) {
  // The entries are written by the held-children hook, merged with the
  // added cells.
  OrderEntries();
  std::vector<CXlsxBase*> entries;
  entries.swap(TypedChildrenArray());
  m_writing = &entries;
  const int ok = CXlsxBase::WriteElementText(out, level);
  m_writing = nullptr;
  entries.swap(TypedChildrenArray());
  return ok;
}

int CT_calcChain::WriteHeldChildrenText(CXlsxTextWriter& out, int level) {
  if (!m_writing) return 1;
  const CXlsxName name(cf::ChildName(*this, u"c"));
  int32_t previous = 0;
  const bool ok = ForEachEntry(*m_writing, [&](C2_c* c, const Key& key) {
    const int32_t sheetId = std::get<0>(key);
    const bool changes = sheetId != previous;
    previous = sheetId;
    if (c) {
      MarkSheet(*c, changes, sheetId);
      return c->WriteElementText(out, level + 1) != 0;
    }
    // A new entry, as SetCell makes it: its reference, and its sheet where
    // the sheet changes.
    const CellRefText ref(std::get<2>(key), std::get<1>(key));
    if (!out.Raw("<") || !out.Name(name) || !out.Raw(" r=\"") || !out.Raw(ref.View()) || !out.Raw("\"")) return false;
    if (changes && (!out.Raw(" i=\"") || !out.Int(sheetId) || !out.Raw("\""))) return false;
    return out.Raw("/>") != 0;
  });
  return ok ? 1 : out.Fail();
}

// ============================================================ The part holder

int CXlsxCalcChain::Open(CXmlsEntry* part, CT_Relationship* relationship) {
  Hold(part, relationship);
  return Read();
}

void CXlsxCalcChain::Hold(CXmlsEntry* part, CT_Relationship* relationship) {
  m_model.reset();
  SetPart(part);
  SetRelationship(relationship);
  m_pending = part != nullptr;
}

int CXlsxCalcChain::Read() {
  m_pending = false;
  return GetPart() ? Load(GetPart()->GetRoot()) : 0;
}

int CXlsxCalcChain::Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships,
                           std::u16string_view folder) {
  static constexpr char16_t kName[] = u"sharedCalcs.xml";
  if (!CreatePart(package, types, relationships, std::u16string(folder) + kName, GetEmptyCalcChainXml(),
                  u".spreadsheetml.calcChain+xml", u"calcChain", kName))
    return 0;
  return Open(GetPart(), GetRelationship());
}

int CXlsxCalcChain::Replace(CXlsxZip& package, CT_Types& types, CXmlsEntry& broken, CT_Relationship& relationship) {
  const std::u16string name = broken.GetFullName();
  if (!package.RemoveEntry(&broken)) return 0;
  CXmlsEntry* part = package.AddXmlEntry(name, GetEmptyCalcChainXml());
  relationship.m_part = part;
  if (!part) return 0;
  types.AddOverrideBySuffix(u"/" + name, u".spreadsheetml.calcChain+xml");
  SetRelationship(&relationship);
  return Open(part, &relationship);
}

int CXlsxCalcChain::SaveText() {
  if (!m_model || !GetPart()) return 0;
  return m_model->SaveText(*GetPart());
}

int CXlsxCalcChain::SaveOrRemove(const ICalcChainCells& cells, CXlsxZip& package, CT_Types& types,
                                 CT_Relationships& relationships, bool text) {
  if (!m_model) return 1;
  if (!GetPart()) return 0;
  m_model->DropStaleEntries(cells);
  // A chain without entries is not valid; no chain is.
  if (m_model->GetEntryCount() == 0) {
    RemovePart(package, types, relationships);
    m_model.reset();
    return 1;
  }
  return text ? SaveText() : Save();
}
