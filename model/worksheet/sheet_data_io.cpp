// The sheet data read (streamed from the part's text, or from its DOM) and
// written back, with the row objects it makes for compact rows while it
// reads and writes.
#include "model/worksheet/sheet_data.h"

#include <algorithm>
#include <vector>

#include "foundation/pull_parser.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/keyed_slots.h"
#include "model/worksheet/sheet_data_helpers.h"
#include "model/worksheet/worksheet_elements.h"

using cf::sheet_data::Cells;
using cf::sheet_data::CompactFormulas;
using cf::sheet_data::NextUnusualChild;
using cf::sheet_data::Rows;
using cf::sheet_data::SkipRest;

// ============================================================ CT_sheetData

namespace {
const CXlsxField kSheetDataFields[] = {
    CXlsxField::Typed<CT_row>(u"row"),
};

}  // namespace

CT_sheetData::CT_sheetData(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_sheetData::CT_sheetData(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  AttachParser(&parser);
}

int CT_sheetData::AttachParser(CQorXml* parser) {
  m_parser = parser;
  if (!parser) return 0;
  SetName(u"sheetData");
  return StreamFromStart(*parser);
}

int CT_sheetData::StreamFromStart(CQorXml& parser) {
  if (!parser.BeginParse()) return 0;
  bool found = false;
  while (parser.ReadNext(1)) {
    const XmlToken& t = parser.GetToken();
    if (t.IsTag() && t.GetDepth() == 2 && cf::LocalName(t.GetNameText()) == u"sheetData") {
      found = true;
      break;
    }
  }
  const int ok = found ? ReadFromParser(parser) : 0;
  parser.ReleaseText();
  return ok;
}

int CT_sheetData::GetElementData(const cf::xml::Node& node) {
  const CT_worksheet* ws = GetWorksheet();
  CQorXml* parser = ws ? ws->GetStreamParser() : nullptr;
  if (parser && parser->IsLoaded()) {
    if (StreamFromStart(*parser)) return 1;
    // Text the parser cannot read the way the DOM does: the DOM decides.
    ResetForDomRead();
  }
  const int ok = ReadElement(node, kSheetDataFields);
  AdoptTypedRows();
  AfterRead();
  return ok;
}

void CT_sheetData::AdoptTypedRows() {
  std::vector<CXlsxBase*>& typed = TypedChildrenArray();
  m_rows.reserve(m_rows.size() + typed.size());
  for (CXlsxBase* e : typed) {
    cf::RowSlot slot;
    HoldObject(slot, static_cast<CT_row*>(e));
    slot.number = slot.object->m_rowNumber;
    m_rows.push_back(std::move(slot));
  }
  typed.clear();
}

int CT_sheetData::ReadFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  m_parser = &parser;
  SetNameFromParser(parser);
  for (int i = 0; parser.GetAttribute(i); ++i) SetAttribute(parser.GetAttributeName(), parser.GetAttributeValue(), nullptr);
  if (tag.GetKind() != XmlToken::kEmptyTag) {
    const int32_t childDepth = tag.GetDepth() + 1;
    cf::RowBuilder builder;
    while (parser.NextChild(childDepth, nullptr)) {
      const XmlToken& t = parser.GetToken();
      if (t.IsText()) continue;
      if (cf::LocalName(t.GetNameText()) == u"row") {
        if (!ReadRow(parser, builder)) {
          m_parser = nullptr;
          MarkReadIncomplete();
          return 0;
        }
      } else {
        AddChildFromParser(parser, nullptr);
      }
      SkipRest(parser, childDepth);
    }
  }
  const bool failed = parser.Failed();
  m_parser = nullptr;
  if (failed) return 0;
  m_rows.shrink_to_fit();
  AfterRead();
  return 1;
}

bool CT_sheetData::ReadRow(CQorXml& parser, cf::RowBuilder& builder) {
  const XmlToken& tag = parser.GetToken();
  const int32_t childDepth = tag.GetDepth() + 1;
  const bool empty = tag.GetKind() == XmlToken::kEmptyTag;
  builder.Begin();
  // A row of the usual shape: named "row", only the attributes a compact
  // row holds, each once and (but "r") not empty.
  bool compact = tag.GetRawName() == "row";
  int32_t number = -1;
  bool seen[cf::kRowAttributeCount] = {};
  for (uint32_t i = 0; compact && i < tag.GetAttributeCount(); ++i) {
    const uint8_t id = cf::RowAttributeIdOf(tag.GetAttributeSlot(i)->Name());
    if (id == cf::kRowAttributeCount || seen[id]) {
      compact = false;
      break;
    }
    seen[id] = true;
    const std::string_view value = parser.GetAttributeValueUtf8(i);
    if (id == cf::kRowR) {
      int32_t n = 0;
      if (cf::ParseRowNumber(value, n)) number = n - 1;
      builder.AddRowRef();
    } else if (value.empty()) {
      compact = false;
    } else {
      builder.AddRowAttribute(id, value);
    }
  }
  cf::RowSlot slot;
  if (!compact) {
    auto row = std::make_unique<CT_row>();
    row->SetParent(this);
    const int read = row->ReadFromParser(parser);
    slot.number = row->m_rowNumber;
    HoldObject(slot, row.release());
    m_rows.push_back(std::move(slot));
    return read != 0 || parser.Failed();
  }
  builder.SetRow(number);
  slot.number = number;
  std::unique_ptr<CT_row> object;
  if (!empty && NextUnusualChild(parser, builder, childDepth)) {
    // Something a compact row does not hold: from here the row is read as
    // its object, which takes the child again.
    parser.PushBack();
    object = MakeRow(number, builder.RowAttributes());
    object->ReadContent(parser, childDepth, builder);
  }
  NoteSharedIndex(builder.HighestSharedIndex());
  bool reordered = false;
  if (object) {
    object->m_cells = builder.Finish(&reordered);
    object->ForEachCellObject([number](CT_c& c) { c.m_row = number; });
    HoldObject(slot, object.release());
  } else {
    slot.block = builder.FinishRecords(&reordered, &m_arena);
  }
  if (reordered) SetDirty();
  m_rows.push_back(std::move(slot));
  if (builder.Damage().empty()) return true;
  cf::NoteReadFailure(builder.Damage());
  return false;
}

void CT_sheetData::KeepArenaSmall() {
  if (m_arenaHolds > 0 || !m_arena.WantsCount()) return;
  size_t live = 0;
  for (const cf::RowSlot& r : m_rows) {
    if (r.block.InArena()) live += cf::BlockArena::Rounded(r.block.Capacity());
  }
  if (!m_arena.NoteLive(live)) return;
  cf::BlockArena fresh;
  for (cf::RowSlot& r : m_rows) {
    if (r.block.InArena()) r.block.MoveTo(&fresh);
  }
  m_arena = std::move(fresh);
  m_arena.NoteLive(m_arena.ChunkBytes());
}

CT_row* CT_sheetData::ObjectOf(cf::RowSlot& slot) const {
  if (slot.object) return slot.object;
  // From now on the object stands in the record's place and holds its cells.
  std::unique_ptr<CT_row> row = MakeRow(slot.number, slot.block.RowAttributes());
  const cf::CellSpan cells = slot.CompactCells();
  row->m_cells.cells.assign(cells.begin(), cells.end());
  row->m_cells.texts = std::move(slot.block);
  // The object may outlive the sheet data's arena: its block is its own.
  row->m_cells.texts.MoveTo(nullptr);
  return HoldObject(slot, row.release());
}

CT_row* CT_sheetData::HoldObject(cf::RowSlot& slot, CT_row* row) const {
  slot.object = row;
  if (row->m_listedBy == this) return row;
  row->Unlist();
  row->m_listedBy = const_cast<CT_sheetData*>(this);
  row->m_listPrev = nullptr;
  row->m_listNext = m_objectRows;
  if (m_objectRows) m_objectRows->m_listPrev = row;
  m_objectRows = row;
  return row;
}

template <class F>
auto CT_sheetData::WithRowObject(size_t index, F f) const {
  cf::RowSlot& slot = m_rows[index];
  if (slot.object) return f(*slot.object);
  std::unique_ptr<CT_row> row = MakeRow(slot.number, slot.block.RowAttributes());
  const cf::CellSpan cells = slot.CompactCells();
  row->m_cells.cells.assign(cells.begin(), cells.end());
  row->m_cells.texts = std::move(slot.block);
  // The block is back in its slot before the arena may move blocks again.
  struct Hold {
    int& holds;
    explicit Hold(int& h) : holds(h) { ++holds; }
    ~Hold() { --holds; }
  } hold(m_arenaHolds);
  auto result = f(*row);
  slot.block = std::move(row->m_cells.texts);
  row->m_cells.cells.clear();
  return result;
}

void CT_sheetData::ResetForDomRead() {
  // Nothing of a failed stream stays, and the clean-up marks nothing dirty
  // above this element.
  CXlsxBase* parent = GetParent();
  SetParent(nullptr);
  m_rows.clear();
  m_arena = cf::BlockArena();
  RemoveChildren(0, GetChildCount());
  while (GetChildEntryCount() > 0) RemoveChildAt(GetChildEntryCount() - 1);
  while (GetAttributeCount() > 0) RemoveAttribute(GetAttributeRecord(0)->name.View());
  Init();
  SetParent(parent);
  m_highestSharedIndex = 0;
  m_masters.clear();
  ++m_cellsVersion;
}

void CT_sheetData::AfterRead() {
  // Rows without a usable "r" follow the row before them.
  int32_t last = -1;
  bool inOrder = true;
  for (cf::RowSlot& r : m_rows) {
    if (RowKeys::KeyOf(r) < 0) RowKeys::SetKey(r, last < cf::kLastRow ? last + 1 : cf::kLastRow + 1);
    const int32_t key = RowKeys::KeyOf(r);
    if (key <= last || key > cf::kLastRow) inOrder = false;
    last = std::max(last, key);
  }
  ++m_cellsVersion;
  if (inOrder) return;
  // Rows out of order or written twice (other producers): put in row order;
  // the cells of a repeated row join the first one, a later cell of a
  // column replacing an earlier one. The repaired order is written back.
  SetDirty();
  cf::RowArray rows = std::move(m_rows);
  m_rows.clear();
  std::stable_sort(rows.begin(), rows.end(),
                   [](const cf::RowSlot& a, const cf::RowSlot& b) { return RowKeys::KeyOf(a) < RowKeys::KeyOf(b); });
  for (cf::RowSlot& row : rows) {
    const int32_t number = RowKeys::KeyOf(row);
    if (number > cf::kLastRow) break;
    if (m_rows.empty() || RowKeys::KeyOf(m_rows.back()) != number) {
      m_rows.push_back(std::move(row));
      continue;
    }
    // The cells move as objects: their texts stay with the row they came from.
    CT_row* previous = ObjectOf(m_rows.back());
    CT_row* repeated = ObjectOf(row);
    for (int k = 0; k < repeated->GetCellCount(); ++k) {
      CT_c* cell = repeated->GetCellAt(k);
      cell->SetParent(previous);
      cell->m_row = number;
      cf::CellSlot slot;
      slot.flags = cf::CellSlot::kObject;
      slot.object = cell;
      Cells::Place(*previous, std::move(slot), false);
    }
    repeated->m_cells.cells.clear();
  }
}

// ----- Writing

int CT_sheetData::WriteHeldChildrenText(CXlsxTextWriter& out, int level) {
  const CompactFormulas current(this);
  const cf::FormulaTextSource* formulas = current.Needed() ? &current : nullptr;
  for (const cf::RowSlot& r : m_rows) {
    if (r.object) {
      if (!r.object->WriteElementText(out, level + 1)) return 0;
    } else if (!cf::WriteCompactRow(out, r, formulas)) {
      return 0;
    }
  }
  return 1;
}

int CT_sheetData::WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    // A compact row is written through an object made for the write.
    if (!WithRowObject(i, [&](CT_row& row) { return AppendChildElement(part, target, &row); })) return 0;
  }
  return 1;
}

void CT_sheetData::CloneHeldChildren(CXlsxBase& copy) const {
  for (size_t i = 0; i < m_rows.size(); ++i) copy.AdoptChild(WithRowObject(i, [](CT_row& row) { return row.CloneGeneric(); }));
}

void CT_sheetData::MarkHeldChildrenDirty() {
  for (cf::RowSlot& r : m_rows) {
    if (r.object) r.object->SetDirtyTree();
  }
}
