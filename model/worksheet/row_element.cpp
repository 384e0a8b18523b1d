// A row: its reading, its cells held compactly or as objects, the cell
// operations, copies and the write-back; and the object the sheet data makes
// for a row held compactly.
#include "model/worksheet/sheet_data.h"

#include <vector>

#include "foundation/pull_parser.h"
#include "model/workbook/number_text.h"
#include "model/workbook/text_writer.h"
#include "model/worksheet/attribute_fields.h"
#include "model/worksheet/keyed_slots.h"
#include "model/worksheet/sheet_data_helpers.h"

using cf::sheet_data::CellName;
using cf::sheet_data::Cells;
using cf::sheet_data::CompactFormulas;
using cf::sheet_data::FillCellView;
using cf::sheet_data::FormulaName;
using cf::sheet_data::MoveArrayRange;
using cf::sheet_data::NameFromTag;
using cf::sheet_data::NextUnusualChild;
using cf::sheet_data::RowName;
using cf::sheet_data::SetChainEntry;
using cf::sheet_data::SkipRest;
using cf::sheet_data::TakeAttributes;
using cf::sheet_data::ValueName;
using cf::sheet_data::Wide;
using cf::sheet_data::WriteRecordsWithRef;

// ============================================================ CT_row

namespace {

// Holds a row's cells in m_cells as slots, each either a compact record with its texts in the
// row's store or a CT_c object. Both readers fill the slots through a RowBuilder, GetCellAt turns
// a record into an object when one is asked for, and the writers take either form in slot order.
// Slots are kept in column order, since lookups and inserts depend on it. The row's number is held
// zero-based in m_rowNumber, while m_r stays empty between writes and only marks the place of "r"
// among the attributes, so each write has to supply the number.
const CXlsxField kRowFields[] = {
    CXlsxField::Attribute<&CT_row::m_r>(u"r"),
    CXlsxField::Attribute<&CT_row::m_collapsed>(u"collapsed"),
    CXlsxField::Attribute<&CT_row::m_customFormat>(u"customFormat"),
    CXlsxField::Attribute<&CT_row::m_customHeight>(u"customHeight"),
    CXlsxField::Attribute<&CT_row::m_hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_row::m_ht>(u"ht"),
    CXlsxField::Attribute<&CT_row::m_outlineLevel>(u"outlineLevel"),
    CXlsxField::Attribute<&CT_row::m_ph>(u"ph"),
    CXlsxField::Attribute<&CT_row::m_s>(u"s"),
    CXlsxField::Attribute<&CT_row::m_spans>(u"spans"),
    CXlsxField::Attribute<&CT_row::m_thickBot>(u"thickBot"),
    CXlsxField::Attribute<&CT_row::m_thickTop>(u"thickTop"),
    CXlsxField::Typed<CT_c>(u"c"),
};

}  // namespace

// A row object leaves its sheet data's list as it goes.
CT_row::~CT_row() { Unlist(); }

// Takes the row out of the doubly linked list headed by m_objectRows. A row without a predecessor
// is the head, so the sheet data has to be alive while such a row is listed. The links are
// cleared, which makes a second call do nothing.
void CT_row::Unlist() {
  if (!m_listedBy) return;
  if (m_listPrev) {
    m_listPrev->m_listNext = m_listNext;
  } else {
    m_listedBy->m_objectRows = m_listNext;
  }
  if (m_listNext) m_listNext->m_listPrev = m_listPrev;
  m_listedBy = nullptr;
  m_listPrev = m_listNext = nullptr;
}

CT_row::CT_row(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_row::CT_row(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_row::Compare(const void* item, const void* key) const {
  const int32_t a = static_cast<const CT_c*>(static_cast<const CXlsxBase*>(item))->m_col;
  const int32_t b = static_cast<const CT_c*>(static_cast<const CXlsxBase*>(key))->m_col;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CT_row::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kRowFields);
  m_rowNumber = -1;
  int32_t number = 0;
  // A missing or unreadable "r" leaves -1; "5" gives 4.
  if (cf::ParseRowNumber(m_r.View(), number)) m_rowNumber = number - 1;
  m_r = cf::Bstr();
  BindRef();
  // Called apart from the test below, so that a failed read still moves its cells out of the typed
  // children.
  const bool adopted = AdoptTypedCells();
  return ok && adopted ? 1 : 0;
}

// Moves the cells that ReadElement put among the typed children into slots. The builder takes over
// the objects, so the typed array is cleared without deleting them; leaving the pointers there
// would give a cell two owners.
bool CT_row::AdoptTypedCells() {
  cf::RowBuilder builder;
  builder.Begin(m_rowNumber);
  std::vector<CXlsxBase*>& typed = TypedChildrenArray();
  for (CXlsxBase* e : typed) {
    auto* cell = static_cast<CT_c*>(e);
    builder.AddObject(cell);
    cell->m_row = m_rowNumber;
  }
  typed.clear();
  const std::string damage = builder.Damage();
  bool reordered = false;
  m_cells = builder.Finish(&reordered);
  // A repaired order is written back.
  if (reordered) SetDirty();
  return Undamaged(damage);
}

// Turns the builder's damage text into a result: an empty text is success, any other is noted and
// marks the row as incompletely read, while the cells that were built are kept.
bool CT_row::Undamaged(const std::string& damage) {
  if (damage.empty()) return true;
  cf::NoteReadFailure(damage);
  MarkReadIncomplete();
  return false;
}

// Needs the parser at the row's start tag or empty tag and returns 0 otherwise. Attributes are
// taken before the content, because the builder starts from the row number found in "r".
int CT_row::ReadFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  NameFromTag(*this, parser, u"row", RowName());
  m_rowNumber = -1;
  const bool read = TakeAttributes(parser, tag, [this](std::u16string_view name, std::u16string_view value) {
    if (name == u"r") {
      int32_t number = 0;
      if (cf::ParseRowNumber(value, number)) m_rowNumber = number - 1;
      SetAttribute(name, {}, &m_r);
    } else {
      BindReadAttribute(name, value, cf::AttributeField(*this, kRowFields, name));
    }
  });
  if (!read) return 0;
  const int32_t childDepth = tag.GetDepth() + 1;
  const bool empty = tag.GetKind() == XmlToken::kEmptyTag;
  cf::RowBuilder builder;
  builder.Begin(m_rowNumber);
  if (!empty) ReadContent(parser, childDepth, builder);
  if (CT_sheetData* sd = GetSheetData()) sd->NoteSharedIndex(builder.HighestSharedIndex());
  const std::string damage = builder.Damage();
  bool reordered = false;
  m_cells = builder.Finish(&reordered);
  if (reordered) SetDirty();
  ForEachCellObject([this](CT_c& c) { c.m_row = m_rowNumber; });
  BindRef();
  return Undamaged(damage) ? 1 : 0;
}

// The loop handles the children that need an object; NextUnusualChild is given the builder for the
// cells that do not. A "c" becomes a CT_c handed over to the builder, and anything else a child of
// the row. SkipRest then passes over whatever of the child was left unread, so the next round
// starts at the same depth.
void CT_row::ReadContent(CQorXml& parser, int32_t childDepth, cf::RowBuilder& builder) {
  while (NextUnusualChild(parser, builder, childDepth)) {
    const XmlToken& t = parser.GetToken();
    if (cf::LocalName(t.GetNameText()) == u"c") {
      auto cell = std::make_unique<CT_c>();
      cell->SetParent(this);
      cell->ReadFromParser(parser);
      builder.AddObject(cell.release());
    } else {
      AddChildFromParser(parser, nullptr);
    }
    SkipRest(parser, childDepth);
  }
}

// Builds the object form of a record without changing the record, so callers may keep the object
// as the cell or drop it after use. With a null row the cell's row number is -1.
std::unique_ptr<CT_c> CT_row::MakeCell(const cf::CellSlot& slot, const cf::TextBlock& store, CT_row* row) {
  auto c = std::make_unique<CT_c>();
  c->SetParent(row);
  c->SetName(CellName());
  c->m_col = slot.col;
  c->m_row = row ? row->m_rowNumber : -1;
  auto bindStyle = [&] {
    if (slot.style >= 0) c->BindReadAttribute(u"s", IntToString(slot.style), &c->m_s);
  };
  auto bindType = [&] {
    if (slot.type != cf::CellType::kNone) c->BindReadAttribute(u"t", Wide(cf::CellTypeText(slot.type)), &c->m_t);
  };
  if (slot.flags & cf::CellSlot::kTypeFirst) {
    bindType();
    bindStyle();
  } else {
    bindStyle();
    bindType();
  }
  if (slot.flags & cf::CellSlot::kFormula) {
    const cf::CompactFormula parts = store.FormulaOf(slot);
    auto f = std::make_unique<CT_f>();
    f->SetParent(c.get());
    f->SetName(FormulaName());
    f->MarkRead();
    for (uint8_t i = 0; i < parts.count; ++i) {
      const uint8_t id = parts.attributes[i].id;
      cf::Bstr* field = id == cf::kFormulaT ? &f->m_t : id == cf::kFormulaRef ? &f->m_ref : &f->m_si;
      f->BindReadAttribute(cf::FormulaAttributeName(id), Wide(parts.attributes[i].text), field);
    }
    f->PutText(Wide(parts.text));
    f->ParseSharedRef();
    // Its text is the compact one, current as of the sheet's joining the
    // book, or of the edit that put it.
    f->MarkCurrentWith(parts.version);
    c->m_formula = f.get();
    c->AdoptChild(std::move(f));
  }
  // A direct number sits in the slot itself and gets no CT_v; it is tested first, so a value
  // element is made only for a record without that flag.
  if (slot.flags & cf::CellSlot::kDirect) {
    c->m_direct = 1;
    c->m_directValue = slot.DirectValue();
  } else if (slot.flags & cf::CellSlot::kValue) {
    auto v = std::make_unique<CT_v>();
    v->SetParent(c.get());
    v->SetName(ValueName());
    v->MarkRead();
    std::optional<cf::NumberDigits> digits;
    v->PutText(Wide(cf::ValueTextOf(slot, store, digits)));
    c->m_value = v.get();
    c->AdoptChild(std::move(v));
  }
  c->AfterRead();
  return c;
}

// Makes sure that "r" exists and is tied to m_r, with an empty text. Without the attribute the
// writers would have no place at which to put the row number.
void CT_row::BindRef() {
  if (FindAttribute(u"r") < 0) {
    SetAttribute(u"r", {}, &m_r, 1, 0);
  } else {
    SetAttribute(u"r", {}, &m_r);
  }
}

void CT_row::BindMembers() {
  cf::RebindAttributeFields(*this, kRowFields);
  m_r = cf::Bstr();
  BindRef();
}

CT_sheetData* CT_row::GetSheetData() const { return dynamic_cast<CT_sheetData*>(GetParent()); }

int CT_row::FindCellIndex(int32_t col, bool atOrAfter) const { return Cells::FindIndex(m_cells.cells, col, atOrAfter); }

// Although const, this changes how the cell is held: after the call the slot holds an object, and
// further calls return the same one. Code that only reads can use GetCellView, which leaves a
// record compact.
CT_c* CT_row::GetCellAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return nullptr;
  cf::CellSlot& slot = m_cells.cells[static_cast<size_t>(index)];
  if (!slot.IsObject()) {
    // From now on the object stands in the record's place.
    CT_c* made = MakeCell(slot, m_cells.texts, const_cast<CT_row*>(this)).release();
    slot.flags = cf::CellSlot::kObject;
    slot.object = made;
  }
  return slot.object;
}

int32_t CT_row::GetCellColumnAt(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return -1;
  return CellKeys::KeyOf(m_cells.cells[static_cast<size_t>(index)]);
}

bool CT_row::GetCellView(int index, SheetCellView& view, std::string& scratch) const {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return false;
  FillCellView(m_cells.cells[static_cast<size_t>(index)], m_cells.texts, m_rowNumber, view, scratch);
  // A compact formula's text can lag behind edits of the sheet, so the sheet data is asked for the
  // current one by its version; an object cell skips this step.
  if (view.hasFormula && !view.object) {
    if (const CT_sheetData* sd = GetSheetData())
      view.formula = sd->CurrentFormulaText(view.formula, view.formulaVersion, scratch);
  }
  return true;
}

CT_c* CT_row::GetCell(int32_t col, int create) {
  const int i = FindCellIndex(col, false);
  if (i >= 0) return GetCellAt(i);
  return create ? CreateCell(col, nullptr, 1) : nullptr;
}

// The template is copied first, because the name, column, row and reference set afterwards have to
// win over what it brought. With `add` 0 the cell is given no parent and belongs to the caller;
// otherwise it goes into a slot of this row.
CT_c* CT_row::CreateCell(int32_t col, const CT_c* templ, int add) {
  if (col < 0 || col > cf::kLastColumn) return nullptr;
  auto cell = std::make_unique<CT_c>();
  cell->m_styleIndex = 0;
  if (templ) cell->CopyFrom(*templ);
  cell->SetName(cf::ChildName(*this, u"c"));
  cell->m_col = col;
  cell->m_row = m_rowNumber;
  cell->BindRef();
  if (templ) MoveArrayRange(*cell, col - templ->m_col, m_rowNumber - templ->GetRow());
  if (!add) return cell.release();  // the caller owns it
  CT_c* raw = cell.release();
  raw->SetParent(this);
  cf::CellSlot slot;
  slot.flags = cf::CellSlot::kObject;
  slot.object = raw;
  slot.col = static_cast<int16_t>(col);
  Cells::Place(*this, std::move(slot), true);
  if (raw->IsDirty()) SetDirty();
  CT_sheetData* sd = GetSheetData();
  if (templ && sd) SetChainEntry(sd->GetWorksheet(), *raw, m_rowNumber, 0);
  if (sd) sd->NoteLayoutChanged();
  raw->SetDirty();
  return raw;
}

int CT_row::DeleteCell(int32_t col) { return Cells::Delete(*this, col); }

bool CT_row::SetCellStyleAt(int index, int32_t style) {
  if (index < 0 || static_cast<size_t>(index) >= m_cells.cells.size()) return false;
  cf::CellSlot& slot = m_cells.cells[static_cast<size_t>(index)];
  if (slot.IsObject()) {
    slot.object->SetStyleIndex(style);
  } else {
    // A negative style is stored as -1, which MakeCell takes as no "s" attribute.
    slot.style = style < 0 ? -1 : style;
  }
  SetDirty();
  return true;
}

// "s" counts only with "customFormat" set, which is why SetRowStyle writes both; a missing,
// malformed or negative style gives -1.
int32_t CT_row::GetRowStyle() const {
  int32_t style = -1;
  if (cf::IsFlagSet(m_customFormat.View()) && cf::ParseBoundedInt(m_s.View(), 0, INT32_MAX, style)) return style;
  return -1;
}

void CT_row::SetRowStyle(int32_t style) {
  m_s = cf::Bstr(IntToString(style));
  m_customFormat = cf::Bstr(u"1");
  BindAttribute(u"s", &m_s);
  BindAttribute(u"customFormat", &m_customFormat);
  SetDirty();
}

// Puts a value without making an object. It returns false and changes nothing when the column is
// out of range or the existing cell is not replaceable, and the caller then has to set the cell
// another way.
bool CT_row::PutCompactCell(int32_t col, const cf::CompactCellValue& value) {
  if (col < 0 || col > cf::kLastColumn) return false;
  const int at = FindCellIndex(col, false);
  if (at >= 0 && !cf::sheet_data::IsReplaceable(m_cells.cells[static_cast<size_t>(at)], m_cells.texts)) return false;
  if (at >= 0) {
    m_cells.PutCell(static_cast<size_t>(at), true, value, col);
  } else {
    // The new slot goes before the first cell at or after the column: with cells in columns 1 and
    // 4, column 2 goes to index 1, and column 7 finds none and is appended.
    const int after = FindCellIndex(col, true);
    m_cells.PutCell(after < 0 ? m_cells.cells.size() : static_cast<size_t>(after), false, value, col);
    if (CT_sheetData* sd = GetSheetData()) sd->NoteLayoutChanged();
  }
  SetDirty();
  return true;
}

int CT_row::EraseCells(int32_t firstCol, int32_t lastCol) { return Cells::Erase(*this, firstCol, lastCol); }

int CT_row::ShiftCellColumns(int32_t fromCol, int32_t delta) { return Cells::Shift(*this, fromCol, delta); }

int CT_row::CopyFrom(const CT_row& source) {
  if (&source == this) return 1;
  m_cells.Clear();
  CXlsxBase::CopyFrom(source);
  BindMembers();
  m_rowNumber = source.m_rowNumber;
  // Cells without a formula are copied as they are held (the copy takes the
  // source's texts); formula cells through CT_c::CopyFrom, which settles
  // their group roles.
  cf::CellStore cells;
  cells.texts.CopyFrom(source.m_cells.texts);
  cells.cells.reserve(source.m_cells.cells.size());
  for (size_t i = 0; i < source.m_cells.cells.size(); ++i) {
    const cf::CellSlot& from = source.m_cells.cells[i];
    if (!from.IsObject() && !(from.flags & cf::CellSlot::kFormula)) {
      cells.cells.push_back(from);
      continue;
    }
    auto cell = std::make_unique<CT_c>();
    // GetCellAt turns a compact formula cell of the source into an object, so the source's way of
    // holding it changes even though it is const.
    cell->CopyFrom(*source.GetCellAt(static_cast<int>(i)));
    cell->m_row = m_rowNumber;
    cell->SetParent(this);
    cf::CellSlot slot;
    slot.flags = cf::CellSlot::kObject;
    slot.object = cell.release();
    cells.cells.push_back(slot);
  }
  m_cells = std::move(cells);
  return 1;
}

bool CT_row::GetHeight(double& height) const {
  if (m_ht.View().empty()) return false;
  return cf::ParseDouble(m_ht.View(), height);
}

bool CT_row::IsHidden() const { return cf::IsFlagSet(m_hidden.View()); }

int CT_row::WriteElementText(CXlsxTextWriter& out, int level) {
  const cf::RowDigits number(m_rowNumber);
  if (!out.Raw("<") || !out.Name(GetName()) || !WriteRecordsWithRef(*this, &m_r, number.View(), out)) return 0;
  if (!HasContent()) return out.Raw("/>");
  // Cells come before any other child (the extension list).
  SetTypedPosition(0);
  return out.Raw(">") && WriteContentText(out, level) && WriteEndTagText(out);
}

// Writes the slots in order, so cells come out by column. A formula source is passed on only if
// the sheet data calls for one; with null, the texts in the row's store are used.
int CT_row::WriteHeldChildrenText(CXlsxTextWriter& out, int level) {
  const cf::RowDigits number(m_rowNumber);
  const CT_sheetData* sd = GetSheetData();
  const CompactFormulas current(sd);
  const cf::FormulaTextSource* formulas = current.Needed() ? &current : nullptr;
  for (const cf::CellSlot& c : m_cells.cells) {
    if (c.IsObject()) {
      if (!c.object->WriteElementText(out, level + 1)) return 0;
    } else if (!cf::WriteCompactCell(out, c, m_cells.texts, number, formulas)) {
      return 0;
    }
  }
  return 1;
}

int CT_row::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  // The DOM write needs the number as attribute text, so m_r holds it one-based during the call,
  // "5" for m_rowNumber 4, and is emptied again whether or not the write succeeded.
  m_r = cf::Bstr(IntToString(m_rowNumber + 1));
  SetTypedPosition(0);
  const int ok = WriteToNode(part, element);
  m_r = cf::Bstr();
  return ok;
}

int CT_row::WriteHeldChildrenDom(CXmlsEntry* part, const cf::xml::Node& target) {
  for (const cf::CellSlot& c : m_cells.cells) {
    if (c.IsObject()) {
      if (!AppendChildElement(part, target, c.object)) return 0;
      continue;
    }
    // A compact cell is written through an object made for the write.
    std::unique_ptr<CT_c> cell = MakeCell(c, m_cells.texts, this);
    if (!AppendChildElement(part, target, cell.get())) return 0;
  }
  return 1;
}

void CT_row::CloneHeldChildren(CXlsxBase& copy) const {
  // A generic copy takes a formula's text as it stands: it is brought up
  // to date first.
  auto current = [](CT_c& cell) -> CT_c& {
    if (cell.m_formula) cell.m_formula->GetFormulaText();
    return cell;
  };
  for (const cf::CellSlot& c : m_cells.cells) {
    if (c.IsObject()) {
      copy.AdoptChild(current(*c.object).CloneGeneric());
    } else {
      // The temporary cell lives until the whole expression ends, so it is still there while
      // CloneGeneric copies it.
      copy.AdoptChild(current(*MakeCell(c, m_cells.texts, const_cast<CT_row*>(this))).CloneGeneric());
    }
  }
}

void CT_row::MarkHeldChildrenDirty() {
  ForEachCellObject([](CT_c& c) { c.SetDirtyTree(); });
}

// ----- The object of a compact row, made by the sheet data

std::unique_ptr<CT_row> CT_sheetData::MakeRow(int32_t number, const cf::RowAttributeList& attributes) const {
  // The new row gets its parent, number and attributes here, but neither cells nor a place in the
  // object list; the caller has to see to those.
  auto row = std::make_unique<CT_row>();
  row->SetParent(const_cast<CT_sheetData*>(this));
  row->SetName(RowName());
  row->m_rowNumber = number;
  for (const cf::RowAttribute& a : attributes) {
    const std::u16string_view name = cf::RowAttributeName(a.id);
    if (a.id == cf::kRowR) {
      row->SetAttribute(name, {}, &row->m_r);
    } else {
      row->BindReadAttribute(name, Wide(a.text), cf::AttributeField(*row, kRowFields, name));
    }
  }
  row->BindRef();
  return row;
}
