// Page setup elements: readers, the header and footer order and the page
// break collections.
#include "model/worksheet/page_setup.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "model/formula/cell_ref.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/child_order.h"

namespace {

// Reads the print-related elements of a worksheet through tables that pair an attribute or child
// name with a field, the same table serving the node reader and the parser reader. Two elements
// add upkeep of their own: header and footer texts are put in schema order, and breaks are kept by
// position with their totals recomputed. That upkeep hangs on the dirty flag, so both write paths
// run it first for an edited element and skip it for one left as it was read. An edit must
// therefore call SetDirty, or a stale order or count is written.
const CXlsxField kPrintOptionsFields[] = {
    CXlsxField::Attribute<&CT_printOptions::m_gridLines>(u"gridLines"),
    CXlsxField::Attribute<&CT_printOptions::m_gridLinesSet>(u"gridLinesSet"),
    CXlsxField::Attribute<&CT_printOptions::m_headings>(u"headings"),
    CXlsxField::Attribute<&CT_printOptions::m_horizontalCentered>(u"horizontalCentered"),
    CXlsxField::Attribute<&CT_printOptions::m_verticalCentered>(u"verticalCentered"),
};

const CXlsxField kPageMarginsFields[] = {
    CXlsxField::Attribute<&CT_pageMargins::m_bottom>(u"bottom"),
    CXlsxField::Attribute<&CT_pageMargins::m_footer>(u"footer"),
    CXlsxField::Attribute<&CT_pageMargins::m_header>(u"header"),
    CXlsxField::Attribute<&CT_pageMargins::m_left>(u"left"),
    CXlsxField::Attribute<&CT_pageMargins::m_right>(u"right"),
    CXlsxField::Attribute<&CT_pageMargins::m_top>(u"top"),
};

const CXlsxField kPageSetupFields[] = {
    CXlsxField::Attribute<&CT_pageSetup::m_blackAndWhite>(u"blackAndWhite"),
    CXlsxField::Attribute<&CT_pageSetup::m_cellComments>(u"cellComments"),
    CXlsxField::Attribute<&CT_pageSetup::m_copies>(u"copies"),
    CXlsxField::Attribute<&CT_pageSetup::m_draft>(u"draft"),
    CXlsxField::Attribute<&CT_pageSetup::m_errors>(u"errors"),
    CXlsxField::Attribute<&CT_pageSetup::m_firstPageNumber>(u"firstPageNumber"),
    CXlsxField::Attribute<&CT_pageSetup::m_fitToHeight>(u"fitToHeight"),
    CXlsxField::Attribute<&CT_pageSetup::m_fitToWidth>(u"fitToWidth"),
    CXlsxField::Attribute<&CT_pageSetup::m_horizontalDpi>(u"horizontalDpi"),
    CXlsxField::Attribute<&CT_pageSetup::m_orientation>(u"orientation"),
    CXlsxField::Attribute<&CT_pageSetup::m_pageOrder>(u"pageOrder"),
    CXlsxField::Attribute<&CT_pageSetup::m_paperSize>(u"paperSize"),
    CXlsxField::Attribute<&CT_pageSetup::m_printDriver>(u"printDriver"),
    CXlsxField::Attribute<&CT_pageSetup::m_scale>(u"scale"),
    CXlsxField::Attribute<&CT_pageSetup::m_useFirstPageNumber>(u"useFirstPageNumber"),
    CXlsxField::Attribute<&CT_pageSetup::m_verticalDpi>(u"verticalDpi"),
    CXlsxField::Attribute<&CT_pageSetup::m_rid>(u"id", kRelationshipsNamespace),
};

// The attributes are text fields, while the six Member entries fill pointers to child elements; a
// pointer stays null while its child is absent, which SortChildren relies on.
const CXlsxField kHeaderFooterFields[] = {
    CXlsxField::Attribute<&CT_headerFooter::m_alignWithMargins>(u"alignWithMargins"),
    CXlsxField::Attribute<&CT_headerFooter::m_differentFirst>(u"differentFirst"),
    CXlsxField::Attribute<&CT_headerFooter::m_differentOddEven>(u"differentOddEven"),
    CXlsxField::Attribute<&CT_headerFooter::m_scaleWithDoc>(u"scaleWithDoc"),
    CXlsxField::Member<&CT_headerFooter::m_evenFooter>(u"evenFooter"),
    CXlsxField::Member<&CT_headerFooter::m_evenHeader>(u"evenHeader"),
    CXlsxField::Member<&CT_headerFooter::m_firstFooter>(u"firstFooter"),
    CXlsxField::Member<&CT_headerFooter::m_firstHeader>(u"firstHeader"),
    CXlsxField::Member<&CT_headerFooter::m_oddFooter>(u"oddFooter"),
    CXlsxField::Member<&CT_headerFooter::m_oddHeader>(u"oddHeader"),
};

const CXlsxField kBrkFields[] = {
    CXlsxField::Attribute<&CT_brk::m_id>(u"id"),   CXlsxField::Attribute<&CT_brk::m_man>(u"man"),
    CXlsxField::Attribute<&CT_brk::m_max>(u"max"), CXlsxField::Attribute<&CT_brk::m_min>(u"min"),
    CXlsxField::Attribute<&CT_brk::m_pt>(u"pt"),
};

const CXlsxField kBreaksFields[] = {
    CXlsxField::Attribute<&CT_colBreaks::m_count>(u"count"),
    CXlsxField::Attribute<&CT_colBreaks::m_manualBreakCount>(u"manualBreakCount"),
    CXlsxField::Typed<CT_brk>(u"brk"),
};

}  // namespace

// ============================================================ Simple elements

CT_printOptions::CT_printOptions(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_printOptions::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kPrintOptionsFields); }
int CT_printOptions::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kPrintOptionsFields); }

CT_pageMargins::CT_pageMargins(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_pageMargins::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kPageMarginsFields); }
int CT_pageMargins::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kPageMarginsFields); }

CT_pageSetup::CT_pageSetup(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_pageSetup::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kPageSetupFields); }
int CT_pageSetup::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kPageSetupFields); }

// ============================================================ Header and footer

CT_COMMON_HeaderFooter::CT_COMMON_HeaderFooter(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

// The empty table maps no attribute or child to a field: the element's content is its text, and
// m_orderKey is set by SortChildren, not read.
int CT_COMMON_HeaderFooter::GetElementData(const cf::xml::Node& node) { return ReadElement(node, {}); }

int CT_COMMON_HeaderFooter::ReadFromParser(CQorXml& parser) { return ReadElement(parser, {}); }

CT_headerFooter::CT_headerFooter(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_headerFooter::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kHeaderFooterFields); }
int CT_headerFooter::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kHeaderFooterFields); }

// The cases must stay in step with MemberFor, so that a kind and side give the name and the field
// of the same text. An unknown kind gives an empty name.
std::u16string_view CT_headerFooter::NameFor(bool footer, int kind) {
  switch (kind) {
    case kOddPages:
      return footer ? u"oddFooter" : u"oddHeader";
    case kEvenPages:
      return footer ? u"evenFooter" : u"evenHeader";
    case kFirstPage:
      return footer ? u"firstFooter" : u"firstHeader";
    default:
      return {};
  }
}

// Returns the address of the pointer, not the child, so a caller can tell an absent text from an
// unknown kind: the first is a pointer to null, the second is null itself.
CT_COMMON_HeaderFooter** CT_headerFooter::MemberFor(bool footer, int kind) {
  switch (kind) {
    case kOddPages:
      return footer ? &m_oddFooter : &m_oddHeader;
    case kEvenPages:
      return footer ? &m_evenFooter : &m_evenHeader;
    case kFirstPage:
      return footer ? &m_firstFooter : &m_firstHeader;
    default:
      return nullptr;
  }
}

// The pointers are copied to a local array in schema order, null for absent texts, and only those
// children are ever taken out. For children oddFooter, X, oddHeader the positions found are 2 and
// 0, so the order is wrong: both texts come out and go back at 0 and 1, leaving oddHeader,
// oddFooter, X.
void CT_headerFooter::SortChildren() {
  if (GetChildEntryCount() == 0) return;
  CT_COMMON_HeaderFooter* const order[] = {m_oddHeader,  m_oddFooter,   m_evenHeader,
                                           m_evenFooter, m_firstHeader, m_firstFooter};
  // Already in order: nothing moves.
  int last = -1;
  bool ordered = true;
  for (int k = 0; k < 6; ++k) {
    if (!order[k]) continue;
    order[k]->m_orderKey = k + 1;
    const int at = IndexOfChildEntry(order[k]);
    if (at < last) ordered = false;
    last = at;
  }
  if (ordered) return;
  std::vector<std::unique_ptr<CXlsxBase>> taken;
  // The insertion point is fixed before anything is detached. Every text taken out stands at or
  // after it, so the removals do not move it, while the other indexes have to be looked up again
  // each time.
  int first = GetChildEntryCount();
  for (int k = 0; k < 6; ++k) {
    if (!order[k]) continue;
    const int at = IndexOfChildEntry(order[k]);
    if (at < 0) continue;
    first = std::min(first, at);
  }
  for (int k = 0; k < 6; ++k) {
    if (!order[k]) continue;
    const int at = IndexOfChildEntry(order[k]);
    if (at >= 0) taken.push_back(DetachChildAt(at));
  }
  // Taken out in key order, put back in key order where the first stood.
  for (size_t i = 0; i < taken.size(); ++i) AdoptChild(std::move(taken[i]), first + static_cast<int>(i));
}

int CT_headerFooter::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (IsDirty()) SortChildren();
  if (!element) return 1;
  return WriteToNode(part, element);
}

int CT_headerFooter::WriteElementText(CXlsxTextWriter& out, int level) {
  if (IsDirty()) SortChildren();
  return CXlsxBase::WriteElementText(out, level);
}

// ============================================================ Page breaks

CT_brk::CT_brk(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_brk::GetElementData(const cf::xml::Node& node) { return AfterRead(ReadElement(node, kBrkFields)); }
int CT_brk::ReadFromParser(CQorXml& parser) { return AfterRead(ReadElement(parser, kBrkFields)); }

// Sets the position by which breaks are compared and passes the read's result through, so a bad
// "id" does not fail the read. An empty, malformed or negative "id" gives position 0, a place
// where SetBreak never puts a break; "12" gives 12.
int CT_brk::AfterRead(int ok) {
  int32_t id = 0;
  m_position = (!m_id.View().empty() && cf::ParseBoundedInt(m_id.View(), 0, INT32_MAX, id)) ? id : 0;
  return ok;
}

bool CT_brk::IsManual() const { return cf::IsFlagSet(m_man.View()); }

CT_colBreaks::CT_colBreaks(const cf::xml::Node& node, CXlsxBase* parent) {
  // The collection is set up before the read adds breaks to it. m_rowFlag is still 0 here: whoever
  // makes a "rowBreaks" must set it to 1 before SetBreak or ShiftBreaks, which take their limits
  // from it.
  InitCollection();
  SetParent(parent);
  GetElementData(node);
}

int CT_colBreaks::Compare(const void* item, const void* key) const {
  // The pointers stand for CXlsxBase objects, so they are cast back to that type first; going
  // straight from void to CT_brk could give a wrong address.
  const int32_t a = static_cast<const CT_brk*>(static_cast<const CXlsxBase*>(item))->m_position;
  const int32_t b = static_cast<const CT_brk*>(static_cast<const CXlsxBase*>(key))->m_position;
  return a < b ? -1 : (a > b ? 1 : 0);
}

int CT_colBreaks::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kBreaksFields); }
int CT_colBreaks::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kBreaksFields); }

// Counts the breaks themselves, so edits need not maintain the fields; three breaks, two of them
// manual, give "3" and "2".
void CT_colBreaks::UpdateCounts() {
  int manual = 0;
  for (int i = 0; i < GetBreakCount(); ++i) {
    if (GetBreakAt(i)->IsManual()) ++manual;
  }
  m_count = cf::Bstr(IntToString(GetBreakCount()));
  m_manualBreakCount = cf::Bstr(IntToString(manual));
  BindAttribute(u"count", &m_count);
  BindAttribute(u"manualBreakCount", &m_manualBreakCount);
}

// Only breaks at `pos` or later are affected. Deleting 3 at 5 (count -3) removes breaks 5, 6 and
// 7, and 8 becomes 5; inserting 3 at 5 turns 5 into 8. Survivors of a deletion land at `pos` or
// later, so they cannot meet an earlier break.
int CT_colBreaks::ShiftBreaks(int32_t pos, int32_t count) {
  if (count == 0) return 1;
  const int64_t limit = m_rowFlag ? cf::kLastRow : cf::kLastColumn;
  bool changed = false;
  // Every break that moves moves by the same amount: the order stays.
  for (int i = GetBreakCount() - 1; i >= 0; --i) {
    // Going from the last index down keeps the indexes still to come valid after a removal.
    CT_brk* brk = GetBreakAt(i);
    const int64_t p = brk->m_position;
    if (p < pos) continue;
    int64_t next = p + count;
    if (count < 0 && p < int64_t{pos} - count) next = -1;  // its row or column is deleted
    changed = true;
    // Also catches a break that survives the deletion but lands at the start: deleting 3 at 0
    // takes break 3 to 0, so it goes.
    if (next < 1 || next > limit) {
      RemoveChildren(i, 1);
      continue;
    }
    brk->m_position = static_cast<int32_t>(next);
    brk->m_id = cf::Bstr(IntToString(brk->m_position));
    brk->BindAttribute(u"id", &brk->m_id);
    brk->SetDirty();
  }
  if (changed) SetDirty();
  return 1;
}

int CT_colBreaks::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (IsDirty()) UpdateCounts();
  if (!element) return 1;
  return WriteToNode(part, element);
}

int CT_colBreaks::WriteElementText(CXlsxTextWriter& out, int level) {
  if (IsDirty()) UpdateCounts();
  return CXlsxBase::WriteElementText(out, level);
}

int CT_colBreaks::SetBreak(int32_t position, int remove) {
  if (remove) {
    if (position < 0) return 0;
    if (position == 0) {
      RemoveChildren(0, GetBreakCount());
      SetDirty();
      return 1;
    }
    for (int i = 0; i < GetBreakCount(); ++i) {
      if (GetBreakAt(i)->m_position == position) {
        RemoveChildren(i, 1);
        SetDirty();
        return 1;
      }
    }
    return 0;
  }
  const int32_t limit = m_rowFlag ? cf::kLastRow : cf::kLastColumn;
  if (position < 1 || position > limit) return 0;
  for (int i = 0; i < GetBreakCount(); ++i) {
    if (GetBreakAt(i)->m_position == position) return 0;
  }
  // The position is set before InsertSorted, because Compare reads it. "max" is the last index
  // along the break: 16383 for a row break, 1048575 for a column break.
  auto brk = std::make_unique<CT_brk>();
  brk->SetParent(nullptr, cf::ChildName(*this, u"brk"));
  brk->m_position = position;
  brk->m_id = cf::Bstr(IntToString(position));
  brk->m_max = cf::Bstr(IntToString(m_rowFlag ? cf::kLastColumn : cf::kLastRow));
  brk->m_man = cf::Bstr(u"1");
  brk->BindAttribute(u"id", &brk->m_id);
  brk->BindAttribute(u"max", &brk->m_max);
  brk->BindAttribute(u"man", &brk->m_man);
  InsertSorted(std::move(brk));
  SetDirty();
  return 1;
}
