// A cell and its value element: reading (streamed and from the DOM), the
// value and formula children, copies and the text and DOM write-back.
#include "model/worksheet/sheet_data.h"

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/workbook/number_text.h"
#include "model/workbook/text_writer.h"
#include "model/worksheet/child_order.h"
#include "model/worksheet/sheet_data_helpers.h"
#include "model/worksheet/worksheet_elements.h"

using cf::sheet_data::CellName;
using cf::sheet_data::NameFromTag;
using cf::sheet_data::SetChainEntry;
using cf::sheet_data::SheetDataAbove;
using cf::sheet_data::SkipRest;
using cf::sheet_data::TakeAttributes;
using cf::sheet_data::ValueName;
using cf::sheet_data::WorksheetAbove;
using cf::sheet_data::WriteRecordsWithRef;

// ============================================================ CT_v

CT_v::CT_v(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_v::CT_v(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_v::GetElementData(const cf::xml::Node& node) { return ReadElement(node, {}); }

int CT_v::ReadFromParser(CQorXml& parser) { return ReadElement(parser, {}); }

// ============================================================ CT_c

namespace {
const CXlsxField kCellFields[] = {
    CXlsxField::Attribute<&CT_c::m_r>(u"r"),
    CXlsxField::Attribute<&CT_c::m_s>(u"s"),
    CXlsxField::Attribute<&CT_c::m_t>(u"t"),
    CXlsxField::Member<&CT_c::m_value>(u"v"),
    CXlsxField::Member<&CT_c::m_formula>(u"f"),
};
}  // namespace

CT_c::CT_c(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

CT_c::CT_c(CQorXml& parser, CXlsxBase* parent) {
  SetParent(parent);
  ReadFromParser(parser);
}

int CT_c::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kCellFields);
  // "r" is kept as the position, not as text; only a whole cell reference
  // gives the column, the row always comes from the row element (which
  // checks the row named here, kept in m_row until then).
  const cf::CellRefReading ref = cf::ReadCellRef(m_r.View());
  m_col = ref.col;
  m_row = ref.notOneCell ? cf::kCellNamesNoCell : ref.row;
  const cf::Bstr text = ref.notOneCell ? m_r : cf::Bstr();
  AfterRead();
  if (ref.notOneCell) m_r = text;  // for the row's message: the sheet is refused
  return ok;
}

int CT_c::ReadFromParser(CQorXml& parser) {
  const XmlToken& tag = parser.GetToken();
  if (!tag.IsTag() || tag.GetKind() == XmlToken::kEndTag) return 0;
  NameFromTag(*this, parser, u"c", CellName());
  m_col = -1;
  m_row = cf::kCellNamesNoRow;
  cf::Bstr notOneCell;
  const bool read = TakeAttributes(parser, tag, [this, &notOneCell](std::u16string_view name, std::u16string_view value) {
    if (name == u"r") {
      // Only a whole cell reference gives the column; the row always comes
      // from the row element, which checks the row named here (kept in
      // m_row until then). The text is made again when written, so a
      // streamed cell keeps no record of it (most cells then keep none).
      const cf::CellRefReading ref = cf::ReadCellRef(value);
      m_col = ref.col;
      m_row = ref.notOneCell ? cf::kCellNamesNoCell : ref.row;
      if (ref.notOneCell) notOneCell = cf::Bstr(value);
    } else if (name == u"s") {
      BindReadAttribute(name, value, &m_s);
    } else if (name == u"t") {
      BindReadAttribute(name, value, &m_t);
    } else {
      SetAttribute(name, value, nullptr);
    }
  });
  if (!read) return 0;
  if (tag.GetKind() != XmlToken::kEmptyTag) {
    const int32_t childDepth = tag.GetDepth() + 1;
    // A value that turns out to be the only child becomes the direct value
    // without ever being placed.
    std::unique_ptr<CT_v> pending;
    while (parser.NextChild(childDepth, nullptr)) {
      const XmlToken& t = parser.GetToken();
      if (t.IsText()) continue;
      if (pending) AdoptChild(std::move(pending));
      const std::u16string_view local = cf::LocalName(t.GetNameText());
      if (local == u"v" && !m_value) {
        auto v = std::make_unique<CT_v>();
        v->SetParent(this);
        NameFromTag(*v, parser, u"v", ValueName());
        v->ReadFromParser(parser);
        m_value = v.get();
        if (GetChildEntryCount() == 0) {
          pending = std::move(v);
        } else {
          AdoptChild(std::move(v));
        }
      } else if (local == u"f" && !m_formula) {
        auto f = std::make_unique<CT_f>();
        f->SetParent(this);
        f->ReadFromParser(parser);
        m_formula = f.get();
        AdoptChild(std::move(f));
      } else {
        AddChildFromParser(parser, nullptr);
      }
      SkipRest(parser, childDepth);
    }
    if (pending) {
      const std::u16string_view type = m_t.View();
      int32_t direct = 0;
      if ((type.empty() || type == u"s") && pending->GetAttributeCount() == 0 &&
          pending->GetChildEntryCount() == 0 && cf::ParseDirectValue(pending->GetText(), direct)) {
        m_direct = 1;
        m_directValue = direct;
        m_value = nullptr;
        pending.reset();
      } else {
        AdoptChild(std::move(pending));
      }
    }
  }
  AfterRead();
  if (m_row == cf::kCellNamesNoCell) m_r = std::move(notOneCell);  // for the row's message: the sheet is refused
  return 1;
}

void CT_c::AfterRead() {
  m_r = cf::Bstr();
  int32_t s = -1;
  m_styleIndex = (!m_s.View().empty() && cf::ParseBoundedInt(m_s.View(), 0, INT32_MAX, s)) ? s : -1;
}

void CT_c::BindRef() {
  // A record of "r" (read from the DOM, or copied) reports the position.
  if (FindAttribute(u"r") >= 0) SetAttribute(u"r", {}, &m_r);
}

int32_t CT_c::GetRow() const {
  const CT_row* row = GetRowElement();
  return row ? row->m_rowNumber : m_row;
}

CT_row* CT_c::GetRowElement() const { return dynamic_cast<CT_row*>(GetParent()); }

bool CT_c::HasInlineString() const { return FindChild(u"is") >= 0; }

bool CT_c::IsFilled() const {
  if (m_direct || m_formula || HasInlineString()) return true;
  return m_value && !m_value->GetText().empty();
}

void CT_c::PlaceChild(CXlsxBase* child, std::unique_ptr<CXlsxBase> owned) {
  const int rank = cf::CellChildRankOf(child->GetNameText());
  int at = -1;
  for (int i = 0; i < GetChildEntryCount(); ++i) {
    const CXlsxBase* e = GetChildEntry(i);
    if (e->IsElement() && cf::CellChildRankOf(e->GetNameText()) > rank) {
      at = i;
      break;
    }
  }
  if (owned) {
    AdoptChild(std::move(owned), at);
  } else {
    AddChild(child, at);
  }
}

void CT_c::RemoveValue() {
  if (m_value) {
    CT_v* v = m_value;
    m_value = nullptr;
    RemoveChildObject(v);
  }
  m_direct = 0;
  m_directValue = 0;
  SetDirty();
}

void CT_c::RemoveFormula() {
  if (!m_formula) return;
  SetChainEntry(WorksheetAbove(this), *this, GetRow(), 1);
  CT_f* f = m_formula;
  m_formula = nullptr;
  RemoveChildObject(f);
  if (CT_sheetData* sd = SheetDataAbove(this)) sd->NoteCellsChanged();
  SetDirty();
}

CT_v* CT_c::CreateValue(int add) {
  if (m_value) RemoveValue();
  m_direct = 0;
  m_directValue = 0;
  auto v = std::make_unique<CT_v>();
  v->SetParent(this, cf::ChildName(*this, u"v"));
  CT_v* raw = v.get();
  PlaceChild(raw, std::move(v));
  m_value = raw;
  if (add) SetDirty();
  return raw;
}

CT_f* CT_c::CreateFormula(int add) {
  if (m_formula) RemoveFormula();
  auto f = std::make_unique<CT_f>();
  f->SetParent(this, cf::ChildName(*this, u"f"));
  CT_f* raw = f.get();
  PlaceChild(raw, std::move(f));
  m_formula = raw;
  if (CT_sheetData* sd = SheetDataAbove(this)) sd->NoteCellsChanged();
  SetChainEntry(WorksheetAbove(this), *this, GetRow(), 0);
  if (add) SetDirty();
  return raw;
}

int CT_c::CopyFrom(const CT_c& source) {
  if (&source == this) return 1;
  CXlsxBase::CopyFrom(source);
  m_value = nullptr;
  m_formula = nullptr;
  m_s = cf::Bstr(source.m_s.View());
  m_t = cf::Bstr(source.m_t.View());
  if (FindAttribute(u"s") >= 0) SetAttribute(u"s", {}, &m_s);
  if (FindAttribute(u"t") >= 0) SetAttribute(u"t", {}, &m_t);
  m_r = cf::Bstr();
  BindRef();

  // The generic copies of value and formula become typed again.
  for (int i = 0; i < GetChildEntryCount(); ++i) {
    CXlsxBase* e = GetChildEntry(i);
    if (!e->IsElement()) continue;
    const std::u16string_view local = e->GetLocalName();
    if (local == u"v" && !m_value) {
      auto v = std::make_unique<CT_v>();
      v->CXlsxBase::CopyFrom(*e);
      m_value = static_cast<CT_v*>(ReplaceChildAt(i, std::move(v)));
    } else if (local == u"f" && !m_formula) {
      auto f = std::make_unique<CT_f>();
      f->CXlsxBase::CopyFrom(*e);
      if (source.m_formula) {
        // A formula whose references moved is written from its rebuilt text.
        f->PutText(const_cast<CT_f*>(source.m_formula)->GetFormulaText());
      }
      f->m_t = cf::Bstr(f->GetAttribute(u"t"));
      f->m_ref = cf::Bstr(f->GetAttribute(u"ref"));
      f->m_si = cf::Bstr(f->GetAttribute(u"si"));
      if (f->FindAttribute(u"t") >= 0) f->SetAttribute(u"t", {}, &f->m_t);
      if (f->FindAttribute(u"ref") >= 0) f->SetAttribute(u"ref", {}, &f->m_ref);
      if (f->FindAttribute(u"si") >= 0) f->SetAttribute(u"si", {}, &f->m_si);
      m_formula = static_cast<CT_f*>(ReplaceChildAt(i, std::move(f)));
      m_formula->ParseSharedRef();
    }
  }

  m_col = source.m_col;
  m_row = source.GetRow();
  m_styleIndex = source.m_styleIndex;
  m_direct = source.m_direct;
  m_directValue = source.m_directValue;

  // No copy carries a shared-formula role: a second master of one group, or
  // a follower away from its master, would corrupt the sheet.
  if (m_formula && m_formula->IsShared()) {
    if (m_formula->IsSharedMaster()) {
      m_formula->ClearShared();
    } else {
      CT_sheetData* sd = SheetDataAbove(&source);
      CT_c* master = sd ? sd->FindSharedMaster(m_formula->GetSharedIndex()) : nullptr;
      if (master && master->m_formula) {
        const CT_worksheet* ws = sd->GetWorksheet();
        m_formula->ExpandFrom(master->m_formula->GetFormulaText(), m_col - master->m_col, m_row - master->GetRow(),
                              ws ? ws->GetSheetNameLookup() : nullptr, ws ? ws->GetSheetId() : -1);
      } else {
        // Without its master the follower has no formula text: the cached
        // value stays as a constant.
        RemoveFormula();
      }
    }
  }
  return 1;
}

int CT_c::WriteDirectValueText(CXlsxTextWriter& out) {
  const std::u16string_view prefix = GetName().Prefix();
  if (prefix.empty()) return out.Raw("<v>") && out.Int(m_directValue) && out.Raw("</v>");
  const CXlsxName name(cf::ChildName(*this, u"v"));
  return out.Raw("<") && out.Name(name) && out.Raw(">") && out.Int(m_directValue) && out.Raw("</") &&
         out.Name(name) && out.Raw(">");
}

int CT_c::WriteElementText(CXlsxTextWriter& out, int level) {
  const CellRefText ref(m_col, GetRow());
  if (!out.Raw("<") || !out.Name(GetName()) || !WriteRecordsWithRef(*this, &m_r, ref.View(), out)) return 0;
  const bool content = HasContent();
  if (m_direct) {
    if (!out.Raw(">")) return 0;
    if (!content) return WriteDirectValueText(out) && WriteEndTagText(out);
    // The value goes to its schema place among the other children.
    bool written = false;
    for (int i = 0; i < GetChildEntryCount(); ++i) {
      CXlsxBase* e = GetChildEntry(i);
      if (!written && e->IsElement() && cf::CellChildRankOf(e->GetNameText()) > cf::kCellRankValue) {
        if (!WriteDirectValueText(out)) return 0;
        written = true;
      }
      if ((e->GetFlags() & kOmitWhenEmpty) && e->GetChildCount() == 0 && e->IsElement()) continue;
      if (!e->WriteElementText(out, level + 1)) return out.Fail();
    }
    if (!written && !WriteDirectValueText(out)) return 0;
    return out.Text(GetText()) && WriteEndTagText(out);
  }
  if (!content) return out.Raw("/>");
  return out.Raw(">") && WriteContentText(out, level) && WriteEndTagText(out);
}

int CT_c::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  const CellRefText ref(m_col, GetRow());
  m_r = cf::Bstr(ref.Wide());
  // "r" goes first, as the text writer writes it.
  const bool added = FindAttribute(u"r") < 0;
  if (added) SetAttribute(u"r", {}, &m_r, 1, 0);
  const int ok = WriteToNode(part, element);
  if (added) RemoveAttribute(u"r");
  m_r = cf::Bstr();
  if (!ok || !m_direct) return ok;
  cf::xml::Node target = element ? element : part->GetRoot();
  cf::xml::Document doc = part->GetDocument();
  cf::xml::Node v = doc.CreateElement(cf::ChildName(*this, u"v"), target.NamespaceUri());
  cf::xml::Node text = doc.CreateTextNode(IntToString(m_directValue));
  if (!v || !text || FAILED(v.AppendChild(text))) return 0;
  cf::xml::Node before;
  for (const cf::xml::Node& k : target.Children()) {
    if (k.Type() == cf::xml::NODE_ELEMENT && cf::CellChildRankOf(k.Name()) > cf::kCellRankValue) {
      before = k;
      break;
    }
  }
  return SUCCEEDED(target.InsertBefore(v, before)) ? 1 : 0;
}
