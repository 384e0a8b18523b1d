// The calculation chain: its entries, the index by sheet, row and column,
// adding and removing entries, the write-back and the part holder.
#include "model/workbook/calc_chain.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "foundation/pull_parser.h"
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
  m_kept.clear();
  m_keptOrder.clear();
  m_keptCount = 0;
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
  MakeEntryObjects();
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
  for (Kept& k : m_kept) {
    if ((k.flags & Kept::kRemoved) || cells.IsFormulaCell(k.sheetId, k.col, k.row)) continue;
    k.flags |= Kept::kRemoved;
    --m_keptCount;
    SetDirty();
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
  ForEachEntry({}, [&](const C2_c* c, const Kept* kept, const Key&) {
    if (!c && !kept) ++m_addedCount;
    return true;
  });
  if (m_addedCount) SetDirty();
  return m_addedCount;
}

template <class Visit>
bool CT_calcChain::ForEachEntry(const std::vector<CXlsxBase*>& entries, Visit&& visit) const {
  // The entries given (in index order) or else the index, and the kept
  // ones, merged in key order, in document order for equal keys; the added
  // cells come in where their keys sort, a cell that has an entry once.
  const bool indexed = entries.empty();
  auto it = m_index.begin();
  size_t at = 0;
  const auto nextObject = [&](Key& key) -> C2_c* {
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
  size_t keptAt = 0;
  const auto nextKept = [&]() -> const Kept* {
    for (; keptAt < m_keptOrder.size(); ++keptAt) {
      const Kept& k = m_kept[m_keptOrder[keptAt]];
      if (!(k.flags & Kept::kRemoved)) return &k;
    }
    return nullptr;
  };
  Key objectKey;
  C2_c* object = nextObject(objectKey);
  const Kept* kept = nextKept();
  // The next entry of either kind into (entry, keptEntry, key); false at the end.
  C2_c* entry = nullptr;
  const Kept* keptEntry = nullptr;
  Key key;
  const auto pick = [&]() -> bool {
    // A C2_c's position is its place among the C2_c entries as read.
    if (kept && (!object || KeyOf(*kept) < objectKey ||
                 (KeyOf(*kept) == objectKey && kept->before <= static_cast<uint32_t>(object->m_position)))) {
      entry = nullptr;
      keptEntry = kept;
      key = KeyOf(*kept);
      return true;
    }
    entry = object;
    keptEntry = nullptr;
    key = objectKey;
    return object != nullptr;
  };
  const auto advance = [&] {
    if (keptEntry) {
      ++keptAt;
      kept = nextKept();
      return;
    }
    indexed ? static_cast<void>(++it) : static_cast<void>(++at);
    object = nextObject(objectKey);
  };
  bool more = pick();
  if (m_added) {
    for (int32_t sheetId : m_added->SheetIds()) {
      for (const CFormulaIndex::Position& p : m_added->Cells(sheetId)) {
        const Key cell{sheetId, p.row, p.col};
        // The entries before the cell, and those of the cell itself.
        bool held = false;
        while (more && key <= cell) {
          held = held || key == cell;
          if (!visit(entry, keptEntry, key)) return false;
          advance();
          more = pick();
        }
        if (!held && !visit(static_cast<C2_c*>(nullptr), static_cast<const Kept*>(nullptr), cell)) return false;
      }
    }
  }
  for (; more; more = pick()) {
    if (!visit(entry, keptEntry, key)) return false;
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
  m_ordered = true;
}

int CT_calcChain::SetElementData(CXmlsEntry* part, const cf::xml::Node&) {
  if (!IsDirty()) return 1;
  MakeEntryObjects();
  BuildIndex();
  // The added cells become entries of their own for the DOM.
  if (m_added) {
    std::vector<Key> cells;
    ForEachEntry({}, [&](const C2_c* c, const Kept* kept, const Key& key) {
      if (!c && !kept) cells.push_back(key);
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
  const bool ok = ForEachEntry(*m_writing, [&](C2_c* c, const Kept*, const Key& key) {
    const int32_t sheetId = std::get<0>(key);
    const bool changes = sheetId != previous;
    previous = sheetId;
    if (c) {
      MarkSheet(*c, changes, sheetId);
      return c->WriteElementText(out, level + 1) != 0;
    }
    // A new entry, as SetCell makes it, or one kept in that form: its
    // reference, and its sheet where the sheet changes.
    const CellRefText ref(std::get<2>(key), std::get<1>(key));
    if (!out.Raw("<") || !out.Name(name) || !out.Raw(" r=\"") || !out.Raw(ref.View()) || !out.Raw("\"")) return false;
    if (changes && (!out.Raw(" i=\"") || !out.Int(sheetId) || !out.Raw("\""))) return false;
    return out.Raw("/>") != 0;
  });
  return ok ? 1 : out.Fail();
}

// ============================================================ The read from the text

namespace {

bool IsSpaceOnly(std::string_view text) {
  for (char ch : text) {
    if (!(ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r')) return false;
  }
  return true;
}

// An attribute whose value reads as it is written (no reference, nothing
// to normalize).
bool LiteralAttribute(const XmlAttributeSlot* slot, std::string_view name, std::string_view& value) {
  if (!slot || slot->Name() != name || slot->m_flags != 0) return false;
  value = slot->RawValue();
  return true;
}

}  // namespace

bool CT_calcChain::ReadKeptEntry(const XmlToken& tag, Kept& entry) {
  const uint32_t count = tag.GetAttributeCount();
  if (count != 1 && count != 2) return false;
  std::string_view r;
  int32_t col = 0, row = 0;
  if (!LiteralAttribute(tag.GetAttributeSlot(0), "r", r) || !ParseCellRef(r, col, row) ||
      CellRefText(col, row).View() != r)
    return false;
  entry.col = col;
  entry.row = row;
  entry.sheetId = 0;
  entry.flags = 0;
  if (count == 2) {
    std::string_view i;
    int32_t sheetId = 0;
    if (!LiteralAttribute(tag.GetAttributeSlot(1), "i", i) || !cf::ParseBoundedInt(i, 1, INT32_MAX, sheetId) ||
        std::to_string(sheetId) != i)
      return false;
    entry.sheetId = sheetId;
    entry.flags = Kept::kWithSheet;
  }
  return true;
}

namespace {

// Entries in other forms read one by one before the part is left to its DOM
// (while they are no more than the entries kept as keys).
constexpr size_t kMostEntriesAlone = 4096;

}  // namespace

bool CT_calcChain::ReadText(std::string_view text, std::string* owner) {
  // Space the DOM keeps, and texts the parser leaves to the DOM.
  if (text.find("xml:space") != std::string_view::npos) return false;
  if (text.empty() || !(text[0] == '<' || text.substr(0, 3) == "\xEF\xBB\xBF")) return false;
  CQorXml parser;
  const bool whole = owner && owner->data() == text.data() && owner->size() == text.size();
  const int loaded = whole ? parser.Load(std::move(*owner)) : parser.Load(text.data(), text.size());
  if (!loaded || !parser.BeginParse() || !parser.ReadNext(0)) return false;
  const XmlToken& root = parser.GetToken();
  if (!root.IsTag() || root.GetKind() != XmlToken::kStartTag || root.GetDepth() != 1) return false;
  const std::string start(root.GetStart(), root.GetLength());
  const std::string end = "</" + std::string(root.GetRawName()) + ">";
  // The root element alone, read through the DOM: its name, attributes and
  // namespaces as a whole read has them. Any other entry is read the same
  // way, inside a copy of the root's start tag.
  const auto readAlone = [&](std::string_view element, cf::xml::Document& doc) -> cf::xml::Node {
    const std::string shell = start + std::string(element) + end;
    doc = cf::xml::Document::Create();
    if (doc.Load(shell.data(), shell.size()) != S_OK || !doc.DocumentElement()) return cf::xml::Node();
    return element.empty() ? doc.DocumentElement() : doc.DocumentElement().FirstChild();
  };
  cf::xml::Document rootDoc;
  const cf::xml::Node rootNode = readAlone({}, rootDoc);
  if (!rootNode || !GetElementData(rootNode) || GetChildEntryCount() != 0) return false;
  std::string entryName;
  for (char16_t ch : cf::ChildName(*this, u"c")) {
    if (ch > 0x7F) return false;
    entryName += static_cast<char>(ch);
  }

  std::vector<CXlsxBase*>& objects = TypedChildrenArray();
  // An entry without i belongs to the sheet of the entry before it.
  int32_t sheetId = 0;
  while (parser.ReadNext(1)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsText()) {
      // Space between elements, which the DOM drops.
      if ((t.GetFlags() & XmlToken::kHasMarkup) || !IsSpaceOnly(t.GetRawName())) return false;
      continue;
    }
    if (!t.IsTag() || t.GetDepth() != 2 || t.GetKind() != XmlToken::kEmptyTag || t.GetRawName() != entryName)
      return false;
    Kept kept;
    if (ReadKeptEntry(t, kept)) {
      if (kept.flags & Kept::kWithSheet) {
        sheetId = kept.sheetId;
      } else {
        kept.sheetId = sheetId;
      }
      kept.before = static_cast<uint32_t>(objects.size());
      m_kept.push_back(kept);
      continue;
    }
    // Many entries in other forms read faster through one DOM of the part.
    if (objects.size() >= kMostEntriesAlone && objects.size() >= m_kept.size()) return false;
    cf::xml::Document doc;
    const cf::xml::Node node = readAlone(std::string_view(t.GetStart(), t.GetLength()), doc);
    if (!node) return false;
    auto c = std::make_unique<C2_c>();
    c->SetParent(this);
    const int ok = c->GetElementData(node);
    if (c->m_sheetId != 0) {
      sheetId = c->m_sheetId;
    } else {
      c->m_sheetId = sheetId;
    }
    c->m_position = static_cast<int32_t>(objects.size());
    m_index.emplace_hint(m_index.end(), KeyOf(*c), c.get());
    objects.push_back(c.release());
    if (!ok) return false;
  }
  // An empty chain keeps the space it holds; comments and the like are
  // children of their own.
  if (parser.Failed() || parser.SawMarkup() || (m_kept.empty() && objects.empty())) return false;
  m_keptOrder.resize(m_kept.size());
  std::iota(m_keptOrder.begin(), m_keptOrder.end(), 0u);
  std::stable_sort(m_keptOrder.begin(), m_keptOrder.end(),
                   [&](uint32_t a, uint32_t b) { return KeyOf(m_kept[a]) < KeyOf(m_kept[b]); });
  m_keptCount = m_kept.size();
  m_indexBuilt = 1;
  return true;
}

std::unique_ptr<C2_c> CT_calcChain::MakeEntry(const Kept& kept) {
  auto c = std::make_unique<C2_c>();
  c->SetParent(this, cf::ChildName(*this, u"c"));
  c->MarkRead();
  c->BindReadAttribute(u"r", CellRefText(kept.col, kept.row).Wide(), &c->m_r);
  if (kept.flags & Kept::kWithSheet) c->BindReadAttribute(u"i", IntToString(kept.sheetId), &c->m_i);
  c->m_col = kept.col;
  c->m_row = kept.row;
  c->m_sheetId = kept.sheetId;
  if (kept.flags & Kept::kRemoved) c->m_removed = 1;
  return c;
}

void CT_calcChain::MakeEntryObjects() {
  if (m_kept.empty()) return;
  std::vector<CXlsxBase*>& items = TypedChildrenArray();
  std::vector<CXlsxBase*> all;
  all.reserve(items.size() + m_kept.size());
  // Every entry's place in the document: a kept entry's from its index and
  // the C2_c entries before it, a C2_c's from its place among those.
  std::vector<int32_t> keptPlace(m_kept.size());
  for (size_t k = 0; k < m_kept.size(); ++k) keptPlace[k] = static_cast<int32_t>(k + m_kept[k].before);
  const auto objectPlace = [&](int32_t position) {
    const auto keptBefore = std::upper_bound(m_kept.begin(), m_kept.end(), static_cast<uint32_t>(position),
                                             [](uint32_t p, const Kept& k) { return p < k.before; });
    return position + static_cast<int32_t>(keptBefore - m_kept.begin());
  };
  std::vector<std::pair<C2_c*, int32_t>> placed;  // entry, place in the document
  if (!m_ordered) {
    // As read: document order.
    size_t next = 0;
    for (size_t k = 0; k < m_kept.size(); ++k) {
      while (next < items.size() && next < m_kept[k].before) all.push_back(items[next++]);
      all.push_back(MakeEntry(m_kept[k]).release());
    }
    while (next < items.size()) all.push_back(items[next++]);
    for (size_t i = 0; i < all.size(); ++i) {
      auto* c = static_cast<C2_c*>(all[i]);
      c->m_position = c->m_removed ? -1 : static_cast<int32_t>(i);
    }
  } else {
    // As written: index order, each with i where the sheet changes.
    int32_t previous = 0;
    ForEachEntry({}, [&](C2_c* c, const Kept* kept, const Key& key) {
      const int32_t sheet = std::get<0>(key);
      const bool changes = sheet != previous;
      previous = sheet;
      if (c) {
        placed.emplace_back(c, objectPlace(c->m_position));
      } else if (kept) {
        std::unique_ptr<C2_c> made = MakeEntry(*kept);
        MarkSheet(*made, changes, sheet);
        placed.emplace_back(made.release(), keptPlace[static_cast<size_t>(kept - m_kept.data())]);
      }
      return true;
    });
    for (const auto& [c, place] : placed) {
      c->m_position = place;
      all.push_back(c);
    }
    // Removed kept entries go, as OrderEntries deletes removed ones.
  }
  items.swap(all);
  m_index.clear();
  for (CXlsxBase* e : items) {
    auto* c = static_cast<C2_c*>(e);
    if (!c->m_removed) m_index.emplace_hint(m_index.end(), KeyOf(*c), c);
  }
  m_kept.clear();
  m_kept.shrink_to_fit();
  m_keptOrder.clear();
  m_keptOrder.shrink_to_fit();
  m_keptCount = 0;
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

int CXlsxCalcChain::Read(bool streamed) {
  m_pending = false;
  CXmlsEntry* part = GetPart();
  if (!part) return 0;
  if (streamed) {
    std::string holder;
    std::string_view text;
    if (part->GetTextAsRead(holder, text)) {
      auto model = std::make_unique<CT_calcChain>();
      if (model->ReadText(text, &holder)) {
        m_model = std::move(model);
        return 1;
      }
    }
  }
  return Load(part->GetRoot());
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
