// The worksheet root: reading, schema placement of new children, the text
// and DOM write-back, and the page setup, column, merge and drawing
// operations.
#include "model/worksheet/worksheet_elements.h"

#include <climits>
#include <cmath>
#include <memory>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/number_text.h"
#include "model/workbook/part_limits.h"
#include "model/workbook/shared_strings.h"
#include "model/worksheet/child_order.h"

namespace {

// Holds a worksheet part as a tree of child elements, with one typed pointer per known child. A
// read goes through the pull parser first and falls back to the DOM, both filling the pointers
// from this table. Setters create a missing child at its schema position, change its text members,
// bind those to attributes and mark the element dirty. Writing does nothing on a clean tree and
// refreshes the dimension first if the layout changed. The tree owns the children, so a pointer
// here must be cleared whenever its child is removed.
const CXlsxField kWorksheetFields[] = {
    CXlsxField::Member<&CT_worksheet::m_sheetData>(u"sheetData"),
    CXlsxField::Member<&CT_worksheet::m_dimension>(u"dimension"),
    CXlsxField::Member<&CT_worksheet::m_sheetViews>(u"sheetViews"),
    CXlsxField::Member<&CT_worksheet::m_sheetFormatPr>(u"sheetFormatPr"),
    CXlsxField::Member<&CT_worksheet::m_cols>(u"cols"),
    CXlsxField::Member<&CT_worksheet::m_phoneticPr>(u"phoneticPr"),
    CXlsxField::Member<&CT_worksheet::m_printOptions>(u"printOptions"),
    CXlsxField::Member<&CT_worksheet::m_pageMargins>(u"pageMargins"),
    CXlsxField::Member<&CT_worksheet::m_pageSetup>(u"pageSetup"),
    CXlsxField::Member<&CT_worksheet::m_headerFooter>(u"headerFooter"),
    CXlsxField::Member<&CT_worksheet::m_drawing>(u"drawing"),
    CXlsxField::Member<&CT_worksheet::m_mergeCells>(u"mergeCells"),
    CXlsxField::Member<&CT_worksheet::m_colBreaks>(u"colBreaks"),
    CXlsxField::Member<&CT_worksheet::m_rowBreaks>(u"rowBreaks"),
    CXlsxField::Member<&CT_worksheet::m_hyperlinks>(u"hyperlinks"),
};


// Binds a member to the record of that name unless a record (whatever its
// prefix) already reports it: one attribute is never written twice.
void BindOnce(CXlsxBase& e, std::u16string_view name, cf::Bstr* field) {
  // The match is by the member's address, not by name: if the id was read as "rel:id" into the
  // same field, a later request for "r:id" adds nothing and the record read stays.
  for (int i = 0; i < e.GetAttributeCount(); ++i) {
    if (e.GetAttributeRecord(i)->field == field) return;
  }
  e.BindAttribute(name, field);
}

// The qualified name of the relationship id attribute, declaring the
// relationships namespace on the root when it is not bound yet.
std::u16string RelationshipIdName(CXlsxBase& root) {
  std::u16string prefix;
  // An empty prefix is no use here: the default namespace does not apply to attributes, so a plain
  // "id" would not be in the relationships namespace.
  if (root.FindPrefixOf(kRelationshipsNamespace, prefix) && !prefix.empty()) {
    prefix.append(u":id");
    return prefix;
  }
  if (root.DeclareNamespace(u"r", kRelationshipsNamespace)) return std::u16string(u"r:id");
  // "r" means something else here: a prefix of our own.
  root.DeclareNamespace(u"cfr", kRelationshipsNamespace);
  return std::u16string(u"cfr:id");
}

// Missing, unreadable and real zero texts all come out as 0, so a caller cannot tell them apart.
double NumberOr0(const cf::Bstr& text) {
  double v = 0;
  if (text.View().empty() || !cf::ParseDouble(text.View(), v)) return 0;
  return v;
}

// Negative numbers and those above INT32_MAX count as unreadable and give 0 too.
int32_t IntOr0(const cf::Bstr& text) {
  int32_t v = 0;
  if (text.View().empty() || !cf::ParseBoundedInt(text.View(), 0, INT32_MAX, v)) return 0;
  return v;
}

}  // namespace

// ============================================================ Reading

CT_worksheet::CT_worksheet(CXmlsEntry& part, CXlsxBase* parent, CQorXml* parser) {
  Watch();
  SetParent(parent);
  Read(nullptr, &part, parser);
}

CT_worksheet::CT_worksheet(const cf::xml::Node& node, CXlsxBase* parent, CQorXml* parser) {
  Watch();
  SetParent(parent);
  Read(&node, nullptr, parser);
}

// The parser, when there is one that can begin, is tried before the node or part; those serve only
// as the fallback. Failure is not returned but left on the tree as an incomplete read, with the
// reason noted for the caller's scope.
void CT_worksheet::Read(const cf::xml::Node* node, CXmlsEntry* part, CQorXml* parser) {
  if (parser && parser->BeginParse()) {
    // Comments, PIs and CDATA sections are nodes of their own in a DOM read
    // and are kept so when the sheet is rewritten: such a sheet is read from
    // the DOM, as a text the reader cannot take is.
    cf::ReadFailureScope attempt;
    // SawMarkup is asked last, once the whole sheet has gone by, so even a read that succeeded is
    // given up when it met markup that only the DOM keeps.
    const bool read = parser->ReadNext(0) && parser->GetToken().IsTag() && ReadFromParser(*parser) &&
                      !parser->Failed() && !parser->SawMarkup();
    if (read) {
      parser->ReleaseText();
      return;
    }
    if (attempt.Failed()) {
      // The text itself is at fault (nested too deep, a damaged cell): the
      // DOM would stop at the same place. The tree stays marked as read in
      // part, and the reason goes to the caller's scope.
      attempt.PassOutward();
      MarkReadIncomplete();
      parser->ReleaseText();
      return;
    }
    // The abandoned attempt may have placed children and attributes already; without this the DOM
    // read would add them a second time.
    ResetForReread();
  }
  const cf::xml::Node root = node ? *node : part ? part->GetRoot() : cf::xml::Node();
  if (!GetElementData(root, parser)) {
    cf::NoteReadFailure("the worksheet could not be read");
    MarkReadIncomplete();
  }
  // The other ways out release the text themselves; this one also covers a parser that could not
  // begin.
  if (parser) parser->ReleaseText();
}

// Takes the tree back to its state before reading. The parent is detached while the entries go and
// is put back at the end, after Init and Watch have run again as for a new object.
void CT_worksheet::ResetForReread() {
  CXlsxBase* parent = GetParent();
  SetParent(nullptr);
  while (GetChildEntryCount() > 0) RemoveChildAt(GetChildEntryCount() - 1, 0);
  while (GetAttributeCount() > 0) RemoveAttribute(GetAttributeRecord(0)->name.View());
  // The removed children would leave these pointers dangling. Going by the same table as the
  // reading means that a member added there is cleared here as well.
  for (const CXlsxField& f : kWorksheetFields) f.store(this, nullptr);
  Init();
  Watch();
  SetParent(parent);
}

void CT_worksheet::OnChildPlaced(const CXlsxBase& child) {
  // The flag only goes up here, so once it is set later children need no look at their names. It
  // says that rules may be present, not that they are: any "ext" raises it.
  if (m_mayHoldRules || !child.IsElement()) return;
  // The containers the rename walk opens (sheet_refs.cpp); a child without
  // a name yet may still become one.
  const std::u16string_view local = child.GetLocalName();
  m_mayHoldRules = local.empty() || local == u"conditionalFormatting" || local == u"dataValidations" ||
                   local == u"dataValidation" || local == u"conditionalFormattings" || local == u"ext" ||
                   local == u"extLst";
}

int CT_worksheet::GetElementData(const cf::xml::Node& node) { return GetElementData(node, m_parser); }

// m_parser is set just for the length of the read and is null again afterwards, whatever the
// outcome, so no later call can reach a parser that has finished.
int CT_worksheet::GetElementData(const cf::xml::Node& node, CQorXml* parser) {
  // The sheet data reads itself from the parser while it is kept here.
  m_parser = parser;
  const int ok = ReadElement(node, kWorksheetFields);
  m_parser = nullptr;
  // Row and column breaks share one class, and the element read does not tell it which it is, so
  // the row list is marked here. ReadFromParser has to do the same.
  if (m_rowBreaks) m_rowBreaks->m_rowFlag = 1;
  return ok;
}

int CT_worksheet::ReadFromParser(CQorXml& parser) {
  m_parser = &parser;
  const int ok = ReadElement(parser, kWorksheetFields);
  m_parser = nullptr;
  if (m_rowBreaks) m_rowBreaks->m_rowFlag = 1;
  return ok;
}

// The book and sheet are kept as plain pointers and a null book is allowed: the formulas are then
// not stamped and GetSheetNameLookup gives null.
void CT_worksheet::SetOwners(cf::IWorksheetBook* book, CXlsxSheetData* sheet, int32_t sheetId) {
  m_book = book;
  m_sheet = sheet;
  m_sheetId = sheetId;
  // The formulas read with the sheet are current as of its joining the book.
  if (m_sheetData && book) m_sheetData->StampShifts(book->GetShiftLog());
}

const cf::ISheetNameLookup* CT_worksheet::GetSheetNameLookup() const {
  return m_book ? m_book->GetSheetNameLookup() : nullptr;
}

// Reads and rewrites each worksheet part in turn and returns how many were written. The first one
// that fails ends the run with -1, and the sheets written before it stay written.
int cf::RewriteWorksheets(CXlsxZip& package, std::string* failure) {
  int written = 0;
  for (size_t i = 0; i < package.GetCount(); ++i) {
    CXmlsEntry* part = package.GetEntry(i);
    if (!part->IsXml() || part->GetRootLocalName() != u"worksheet") continue;
    // A sheet that cannot be read whole is never written back: what the
    // tree lacks would be lost.
    std::string refusal = PartReadRefusal(*part, false);
    if (refusal.empty()) {
      ReadFailureScope scope;
      CT_worksheet sheet(*part, nullptr, &part->GetParser());
      // The constructor cannot report a failed read, so the tree has to be asked before it is
      // marked and written.
      if (sheet.IsReadWhole()) {
        // A tree just read is clean, and WriteText would return 1 without writing it.
        sheet.SetDirty();
        // A failed write gives -1 with `failure` left as it was; only a refused read fills it.
        if (!sheet.WriteText(part, part->GetParser())) return -1;
        ++written;
        continue;
      }
      refusal = FailedRead(scope, *part);
    }
    if (failure) *failure = std::move(refusal);
    return -1;
  }
  return written;
}

// ============================================================ Schema order

int CT_worksheet::RankOfEntry(const CXlsxBase* entry) {
  // Text, comments and other entries that are no elements have no place in the schema order.
  if (!entry || !entry->IsElement()) return cf::kNoRank;
  const int rank = cf::WorksheetChildRankOf(entry->GetNameText());
  if (rank != cf::kNoRank) return rank;
  // A markup-compatibility wrapper stands where what it wraps stands.
  if (entry->GetLocalName() == u"AlternateContent") {
    // The first element found inside a choice decides, even if it has no rank itself. A wrapper
    // whose first choice holds a "drawing" ranks as "drawing"; a choice without elements is passed
    // over for the next.
    for (int i = 0; i < entry->GetChildEntryCount(); ++i) {
      const CXlsxBase* choice = entry->GetChildEntry(i);
      if (!choice->IsElement()) continue;
      for (int k = 0; k < choice->GetChildEntryCount(); ++k) {
        const CXlsxBase* inner = choice->GetChildEntry(k);
        if (inner->IsElement()) return cf::WorksheetChildRankOf(inner->GetNameText());
      }
    }
  }
  return cf::kNoRank;
}

// The child goes before the first entry of a higher rank. With sheetData, pageMargins and drawing
// present, a new pageSetup stops at drawing and gets index 2. If nothing ranks higher, `at` stays
// -1.
void CT_worksheet::PlaceChild(std::unique_ptr<CXlsxBase> child, int rank) {
  int at = -1;
  for (int i = 0; i < GetChildEntryCount(); ++i) {
    if (RankOfEntry(GetChildEntry(i)) > rank) {
      at = i;
      break;
    }
  }
  AdoptChild(std::move(child), at);
  SetDirty();
}

// Gives the existing child or makes one, so setters can call it without checking. `member` is a
// reference to the worksheet's own pointer, which is filled here, while the tree takes ownership;
// callers must not delete the result.
template <class T>
T* CT_worksheet::CreateChild(T*& member, std::u16string_view name, int rank) {
  if (member) return member;
  auto child = std::make_unique<T>();
  child->SetParent(nullptr, cf::ChildName(*this, name));
  // Taken before the move, which leaves `child` empty.
  T* raw = child.get();
  PlaceChild(std::move(child), rank);
  member = raw;
  return raw;
}

// ============================================================ Write-back

void CT_worksheet::PrepareWrite() {
  // The dimension as read is kept until rows or cells come or go: it may
  // count more than the cells (formatted columns, comments).
  if (m_dimension && m_sheetData && m_sheetData->HasLayoutChanged()) {
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    std::u16string ref;
    // No used cells still needs a valid reference, hence "A1". A single used cell is written as
    // "C5", not "C5:C5".
    if (!m_sheetData->GetUsedRange(c1, r1, c2, r2)) {
      ref = u"A1";
    } else if (c1 == c2 && r1 == r2) {
      ref = CellRefText(c1, r1).Wide();
    } else {
      ref = FormatRangeRef(c1, r1, c2, r2);
    }
    m_dimension->SetRef(ref);
  }
}

// A clean sheet counts as success with nothing written. Otherwise the dimension is brought up to
// date before the root goes out, as it is part of what is written.
int CT_worksheet::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (!IsDirty()) return 1;
  PrepareWrite();
  return WritePartRoot(part);
}

int CT_worksheet::WriteText(CXmlsEntry* part, CQorXml& parser) {
  if (!IsDirty()) return 1;
  PrepareWrite();
  return WriteXmlTempFile(parser);
}

// ============================================================ Page setup

int CT_worksheet::GetPageMargins(double* left, double* right, double* top, double* bottom, double* header,
                                 double* footer) const {
  // Without the element all six values are 0 and so is the result, which is how a caller tells "no
  // margins" from margins of zero. Null outputs are skipped.
  const CT_pageMargins* m = m_pageMargins;
  double values[6] = {0, 0, 0, 0, 0, 0};
  if (m) {
    values[0] = NumberOr0(m->m_left);
    values[1] = NumberOr0(m->m_right);
    values[2] = NumberOr0(m->m_top);
    values[3] = NumberOr0(m->m_bottom);
    values[4] = NumberOr0(m->m_header);
    values[5] = NumberOr0(m->m_footer);
  }
  double* outs[6] = {left, right, top, bottom, header, footer};
  for (int i = 0; i < 6; ++i) {
    if (outs[i]) *outs[i] = values[i];
  }
  return m ? 1 : 0;
}

// Each margin is settled on its own: a usable value replaces the text, and a text still empty gets
// the fallback. With left -1, a left of "0.5" already there stays, while a newly made element gets
// "0.7874".
int CT_worksheet::SetPageMargins(double left, double right, double top, double bottom, double header,
                                 double footer) {
  CT_pageMargins* m = CreateChild(m_pageMargins, u"pageMargins", cf::kRankPageMargins);
  struct Margin {
    double value;
    cf::Bstr* member;
    std::u16string_view name;
    std::u16string_view fallback;
  };
  const Margin margins[] = {
      {left, &m->m_left, u"left", u"0.7874"},       {right, &m->m_right, u"right", u"0.7874"},
      {top, &m->m_top, u"top", u"0.98425"},         {bottom, &m->m_bottom, u"bottom", u"0.98425"},
      {header, &m->m_header, u"header", u"0.3"},    {footer, &m->m_footer, u"footer", u"0.3"},
  };
  for (const Margin& g : margins) {
    // Negative (and non-numbers) keep the margin.
    if (g.value >= 0 && std::isfinite(g.value)) *g.member = cf::Bstr(DoubleToString(g.value));
    if (g.member->View().empty()) *g.member = cf::Bstr(g.fallback);
  }
  while (m->GetAttributeCount() > 0) m->RemoveAttribute(m->GetAttributeRecord(0)->name.View());
  // The attribute records were all dropped above, including ones outside these six, so binding
  // directly cannot write a name twice.
  for (const Margin& g : margins) m->BindAttribute(g.name, g.member);
  m->SetDirty();
  return 1;
}

// An element without an orientation reports -1, but a sheet without the element reports 0 for all
// four values; check the result before reading the orientation.
int CT_worksheet::GetPageSetup(int32_t* paperSize, int32_t* scale, int32_t* orientation,
                               int32_t* pageOrder) const {
  const CT_pageSetup* p = m_pageSetup;
  int32_t values[4] = {0, 0, 0, 0};
  if (p) {
    values[0] = IntOr0(p->m_paperSize);
    values[1] = IntOr0(p->m_scale);
    // The copy gives ParseOrientation a terminated string, which a view does not promise.
    const std::u16string orientationText(p->m_orientation.View());
    values[2] = p->m_orientation.View().empty() ? -1 : ParseOrientation(orientationText.c_str());
    values[3] = p->m_pageOrder.View() == u"overThenDown" ? 1 : 0;
  }
  if (paperSize) *paperSize = values[0];
  if (scale) *scale = values[1];
  if (orientation) *orientation = values[2];
  if (pageOrder) *pageOrder = values[3];
  return p ? 1 : 0;
}

// A negative argument keeps the setting. An orientation without a name clears the text, which then
// becomes "portrait" below like any missing one.
int CT_worksheet::SetPageSetup(int32_t paperSize, int32_t scale, int32_t orientation, int32_t pageOrder) {
  CT_pageSetup* p = CreateChild(m_pageSetup, u"pageSetup", cf::kRankPageSetup);
  if (paperSize >= 0) p->m_paperSize = cf::Bstr(IntToString(paperSize));
  if (scale >= 0) p->m_scale = cf::Bstr(IntToString(scale));
  if (orientation >= 0) {
    const char16_t* name = GetOrientationName(orientation);
    p->m_orientation = name ? cf::Bstr(name) : cf::Bstr();
  }
  // Zero clears the text, and no default fills it in below: GetPageSetup reads an empty order back
  // as 0.
  if (pageOrder >= 0) p->m_pageOrder = pageOrder != 0 ? cf::Bstr(u"overThenDown") : cf::Bstr();
  if (p->m_paperSize.View().empty()) p->m_paperSize = cf::Bstr(u"9");
  if (p->m_scale.View().empty()) p->m_scale = cf::Bstr(u"100");
  if (p->m_orientation.View().empty()) p->m_orientation = cf::Bstr(u"portrait");
  BindOnce(*p, u"paperSize", &p->m_paperSize);
  BindOnce(*p, u"pageOrder", &p->m_pageOrder);
  BindOnce(*p, u"scale", &p->m_scale);
  BindOnce(*p, u"orientation", &p->m_orientation);
  // The relationship id is only ever the one read (bound then); a new page
  // setup has none, and an empty attribute is not written.
  p->SetDirty();
  return 1;
}

// Bit 1 is horizontal and bit 2 vertical centring, so 3 is both. The result only says whether the
// element exists.
int CT_worksheet::GetPrintCenter(int32_t* flags) const {
  int32_t f = 0;
  if (m_printOptions) {
    if (cf::IsFlagSet(m_printOptions->m_horizontalCentered.View())) f |= 1;
    if (cf::IsFlagSet(m_printOptions->m_verticalCentered.View())) f |= 2;
  }
  if (flags) *flags = f;
  return m_printOptions ? 1 : 0;
}

// Zero flags still create the element, so GetPrintCenter afterwards returns 1 with flags 0.
int CT_worksheet::SetPrintCenter(int32_t flags) {
  CT_printOptions* p = CreateChild(m_printOptions, u"printOptions", cf::kRankPrintOptions);
  p->m_horizontalCentered = (flags & 1) ? cf::Bstr(u"1") : cf::Bstr();
  p->m_verticalCentered = (flags & 2) ? cf::Bstr(u"1") : cf::Bstr();
  BindOnce(*p, u"horizontalCentered", &p->m_horizontalCentered);
  BindOnce(*p, u"verticalCentered", &p->m_verticalCentered);
  p->SetDirty();
  return 1;
}

// Both settings are replaced on each call: bit 1 is different odd and even pages, bit 2 a
// different first page, and a bit left out clears its setting.
int CT_worksheet::SetHeaderFooterMode(int32_t flags) {
  CT_headerFooter* h = CreateChild(m_headerFooter, u"headerFooter", cf::kRankHeaderFooter);
  h->m_differentOddEven = (flags & 1) ? cf::Bstr(u"1") : cf::Bstr();
  h->m_differentFirst = (flags & 2) ? cf::Bstr(u"1") : cf::Bstr();
  BindOnce(*h, u"differentOddEven", &h->m_differentOddEven);
  BindOnce(*h, u"differentFirst", &h->m_differentFirst);
  h->SetDirty();
  return 1;
}

int CT_worksheet::SetHeaderFooterText(std::u16string_view text, int footer, int32_t kind) {
  if (kind < CT_headerFooter::kOddPages || kind > CT_headerFooter::kFirstPage) return 0;
  // Called only when the element is missing, since mode 0 would wipe the odd/even and first-page
  // settings of an existing one.
  if (!m_headerFooter) SetHeaderFooterMode(0);
  CT_headerFooter* h = m_headerFooter;
  // The address of the pointer for this text, so that a newly made child can be stored through it.
  CT_COMMON_HeaderFooter** member = h->MemberFor(footer != 0, kind);
  if (!*member) {
    auto child = std::make_unique<CT_COMMON_HeaderFooter>();
    child->SetParent(nullptr, cf::ChildName(*h, CT_headerFooter::NameFor(footer != 0, kind)));
    *member = child.get();
    h->AdoptChild(std::move(child));
  }
  (*member)->SetText(text);
  return 1;
}

// Only a new list is set up here; one that was read got its row flag after the read. A new element
// has no attribute records yet, so BindOnce is not needed.
CT_colBreaks* CT_worksheet::EnsureBreaks(bool rows) {
  CT_colBreaks*& member = rows ? m_rowBreaks : m_colBreaks;
  if (member) return member;
  CT_colBreaks* b = CreateChild(member, rows ? u"rowBreaks" : u"colBreaks", rows ? cf::kRankRowBreaks
                                                                                  : cf::kRankColBreaks);
  b->m_rowFlag = rows ? 1 : 0;
  b->m_count = cf::Bstr(u"1");
  b->m_manualBreakCount = cf::Bstr(u"1");
  b->BindAttribute(u"count", &b->m_count);
  b->BindAttribute(u"manualBreakCount", &b->m_manualBreakCount);
  return b;
}

int CT_worksheet::SetRowBreak(int32_t position, int remove) { return EnsureBreaks(true)->SetBreak(position, remove); }

int CT_worksheet::SetColBreak(int32_t position, int remove) { return EnsureBreaks(false)->SetBreak(position, remove); }

// ============================================================ Columns, merges, drawing

CT_col* CT_worksheet::FindColRecord(int32_t col) const { return m_cols ? m_cols->FindCol(col) : nullptr; }

CT_col* CT_worksheet::SetColRecord(const ClipColumnRecord& record) {
  return CreateChild(m_cols, u"cols", cf::kRankCols)->AddColRecord(record);
}

// Returns 0 and leaves `width` alone when no record covers the column or the record has no width.
// A hidden column succeeds with width 0, whatever width it stores.
int CT_worksheet::GetColWidth(int32_t col, double* width) const {
  const CT_col* c = FindColRecord(col);
  double w = 0;
  if (!c || !c->GetWidth(w)) return 0;
  if (c->IsHidden()) w = 0.0;
  if (width) *width = w;
  return 1;
}

int CT_worksheet::SetColWidth(int32_t col, double width) {
  // The negated comparison also turns away NaN. All checks come before CreateChild, so a refused
  // call does not leave an empty "cols" behind.
  if (!(width >= 0) || !std::isfinite(width) || col < 0 || col > cf::kLastColumn) return 0;
  const std::u16string text = DoubleToString(width);
  if (text.empty()) return 0;
  CT_cols* cols = CreateChild(m_cols, u"cols", cf::kRankCols);
  // The column keeps the format of the record that covered it; only the
  // width is its own now.
  auto record = std::make_unique<CT_col>();
  if (const CT_col* covering = cols->FindCol(col)) {
    record->CopyFrom(*covering);
  } else {
    record->SetParent(nullptr, cf::ChildName(*cols, u"col"));
  }
  // A copy brings the whole range of the covering record. For a record over columns 2 to 5 and a
  // width set on 3, this narrows the copy to 3 alone.
  record->SetRange(col, col);
  record->m_width = cf::Bstr(text);
  record->m_customWidth = cf::Bstr(u"1");
  // The width is now a given one, so a best-fit mark copied from the covering record must not
  // stay.
  record->m_bestFit = cf::Bstr();
  record->BindAttribute(u"width", &record->m_width);
  record->BindAttribute(u"customWidth", &record->m_customWidth);
  cols->PutRecord(std::move(record));
  return 1;
}

// -1 means that no record covers the column, as distinct from style 0.
int32_t CT_worksheet::GetColXfNo(int32_t col) const {
  const CT_col* c = FindColRecord(col);
  return c ? c->GetStyleIndex() : -1;
}

int CT_worksheet::SetMergeCell(int32_t col1, int32_t row1, int32_t col2, int32_t row2, int remove) {
  if (!m_mergeCells) {
    CT_mergeCells* m = CreateChild(m_mergeCells, u"mergeCells", cf::kRankMergeCells);
    m->m_count = cf::Bstr(u"1");
    m->BindAttribute(u"count", &m->m_count);
  }
  return m_mergeCells->SetMergeCell(col1, row1, col2, row2, remove);
}

int CT_worksheet::SetPageSetupRelationship(std::u16string_view relationshipId) {
  // Four negative arguments set nothing, so the new element has just the default paper size, scale
  // and orientation.
  if (!m_pageSetup) SetPageSetup(-1, -1, -1, -1);
  CT_pageSetup* p = m_pageSetup;
  p->m_rid = cf::Bstr(relationshipId);
  // The name is worked out before BindOnce looks for a record, so the namespace may be declared on
  // the root even when the id is already bound.
  BindOnce(*p, RelationshipIdName(*this), &p->m_rid);
  p->SetDirty();
  return 1;
}

// A sheet has one drawing element: a second call points the same element at the new relationship
// instead of adding another.
int CT_worksheet::SetDrawing(std::u16string_view relationshipId) {
  CT_drawing* d = CreateChild(m_drawing, u"drawing", cf::kRankDrawing);
  d->m_rid = cf::Bstr(relationshipId);
  BindOnce(*d, RelationshipIdName(*this), &d->m_rid);
  d->SetDirty();
  return 1;
}
