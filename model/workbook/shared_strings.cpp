// The shared strings: the string index, the si items with their compact
// form, the sst root's readers and writers, and the part holder.
#include "model/workbook/shared_strings.h"

#include <algorithm>
#include <functional>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/drawing/text_body_elements.h"
#include "model/workbook/text_writer.h"

namespace {

// The text as the part holds it: characters XML cannot carry in their
// "_xHHHH_" form (as the writers write them), a lone surrogate as U+FFFD.
std::u16string PartText(std::u16string_view text) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Tab, line feed and carriage return stay as they are; the other controls below 0x20 are
    // escaped.
    if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
      out += u"_x";
      // Shifts of 12, 8, 4 and 0 always give four digits, so 0x1F becomes "_x001F_".
      for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
      out.push_back(u'_');
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(c);
      // Takes the second half of the pair along, so the loop does not meet it again as a lone
      // surrogate.
      out.push_back(text[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(0xFFFD);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A text whose first or last character is a space or a control keeps its
// spaces only with xml:space="preserve".
bool NeedsPreserve(std::u16string_view text) {
  return !text.empty() && ((text.front() >= 1 && text.front() <= 32) || (text.back() >= 1 && text.back() <= 32));
}

// The fontId of a phoneticPr that only names its font, when it reads back
// as the same text; -1 otherwise.
int32_t PlainFontId(const CT_phoneticPr& p) {
  // The compact form keeps nothing but the number, so children, text or a further attribute rule
  // it out.
  if (p.GetChildEntryCount() != 0 || p.GetChildCount() != 0 || !p.GetText().empty()) return -1;
  if (p.GetNameText() != u"phoneticPr" || p.GetAttributeCount() != 1 || p.FindAttribute(u"fontId") != 0) return -1;
  int32_t id = -1;
  // Compared with its own rewriting: "007" parses as 7 but would be written back as "7", so it is
  // refused.
  if (!cf::ParseBoundedInt(p.m_fontId.View(), 0, INT32_MAX, id) || IntToString(id) != p.m_fontId.View()) return -1;
  return id;
}

}  // namespace

// ============================================================ CS_sst

std::optional<SharedStringEntry> CS_sst::GetEntry(int32_t index) const {
  if (index < 0 || index >= m_count) return std::nullopt;
  const Stored& s = At(index);
  // The entry's text is a view of the stored characters, not a copy.
  SharedStringEntry entry{{s.text, s.length}, index, {}};
  if (s.item != kNoItem) entry.item = m_items[static_cast<size_t>(s.item)];
  return entry;
}

uint32_t CS_sst::Hash(std::u16string_view text) {
  const size_t h = std::hash<std::u16string_view>{}(text);
  // Folds the upper half into the lower, so that all bits of the hash count in the 32 that are
  // kept.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

void CS_sst::Push(std::u16string_view text, int32_t item) {
  // A new chunk is begun whenever the count is a multiple of kEntryChunk, which must be a power of
  // two for the mask to work. Entries already stored never move. The chunk starts uninitialised,
  // so only indexes below m_count may be read.
  if ((m_count & (kEntryChunk - 1)) == 0) m_stored.push_back(std::make_unique_for_overwrite<Stored[]>(kEntryChunk));
  const std::u16string_view held = m_texts.Store(text);
  m_stored.back()[m_count & (kEntryChunk - 1)] = {held.data(), static_cast<uint32_t>(held.size()), item};
  ++m_count;
}

void CS_sst::Grow() {
  std::vector<Slot> old = std::move(m_byText);
  // Starting at 64 and doubling keeps the size a power of two, as "hash & mask" needs.
  m_byText.assign(std::max<size_t>(old.size() * 2, 64), Slot{0, 0});
  const size_t mask = m_byText.size() - 1;
  for (const Slot& slot : old) {
    // indexPlusOne 0 marks a free slot, which is why string index 0 is stored as 1.
    if (slot.indexPlusOne == 0) continue;
    size_t at = slot.hash & mask;
    while (m_byText[at].indexPlusOne != 0) at = (at + 1) & mask;
    // The stored hash is enough to place the slot again; the texts in the table differ from each
    // other, so none needs comparing.
    m_byText[at] = slot;
  }
}

void CS_sst::Index(int32_t index) {
  // The first index of a text is the one found; a string of runs is not
  // found by its shown text.
  const Stored& s = At(index);
  // Empty strings are left out too, so FindOrAdd must handle them before it probes.
  if (s.length == 0 || s.item != kNoItem) return;
  // Keeps the table at most half full, so Probe always meets a free slot and ends. With 64 slots,
  // the 33rd text (33 * 2 = 66) makes it grow to 128.
  if ((m_indexed + 1) * 2 > m_byText.size()) Grow();
  const std::u16string_view text(s.text, s.length);
  const uint32_t hash = Hash(text);
  const size_t at = Probe(text, hash);
  // The text is already known under an earlier index, which stays the one found.
  if (m_byText[at].indexPlusOne != 0) return;
  m_byText[at] = {hash, index + 1};
  ++m_indexed;
}

// Gives the slot that holds the text or, when there is none, the free slot where it belongs. The
// table must not be empty, so callers grow it first. Hashes are compared before texts, to spare
// most text comparisons.
size_t CS_sst::Probe(std::u16string_view text, uint32_t hash) const {
  const size_t mask = m_byText.size() - 1;
  size_t at = hash & mask;
  while (m_byText[at].indexPlusOne != 0 &&
         (m_byText[at].hash != hash || TextAt(m_byText[at].indexPlusOne - 1) != text))
    at = (at + 1) & mask;
  return at;
}

void CS_sst::Append(std::u16string_view text) {
  Push(text, kNoItem);
  Index(m_count - 1);
}

// Stores the shown text together with ready markup. It is not entered into the lookup, so equal
// items each get an index of their own.
int32_t CS_sst::AppendItem(std::u16string_view text, std::string_view item) {
  // The count is an int32_t; at its limit the string is refused instead of wrapping.
  if (m_count == INT32_MAX) return -1;
  int32_t at = kNoItem;
  if (!item.empty()) {
    at = static_cast<int32_t>(m_items.size());
    m_items.push_back(m_itemText.Store(item));
  }
  Push(text, at);
  return m_count - 1;
}

// Leaves the entries and their indexes as they are and only builds the lookup table anew.
void CS_sst::SortEntries() {
  m_byText.clear();
  m_indexed = 0;
  size_t plain = 0;
  // Repeated texts are counted each time, so this is an upper bound and the table need not grow
  // while it is filled. For 100 plain strings the size goes 64, 128, 256, the first that is at
  // least 200.
  for (int32_t i = 0; i < m_count; ++i) plain += At(i).length != 0 && At(i).item == kNoItem;
  size_t slots = 64;
  while (slots < plain * 2) slots *= 2;
  m_byText.assign(slots, Slot{0, 0});
  for (int32_t i = 0; i < m_count; ++i) Index(i);
}

int32_t CS_sst::FindOrAdd(std::u16string_view text) {
  // An empty text is not looked up: each call adds another entry.
  if (text.empty()) {
    if (m_count == INT32_MAX) return -1;
    Append(text);
    return m_count - 1;
  }
  // One hash and one probe: the slot that did not find the text is where
  // the new string goes.
  if ((m_indexed + 1) * 2 > m_byText.size()) Grow();
  const uint32_t hash = Hash(text);
  // A reference into the table, so growing has to be done before it is taken; Push leaves the
  // table alone.
  Slot& slot = m_byText[Probe(text, hash)];
  if (slot.indexPlusOne != 0) return slot.indexPlusOne - 1;
  // Checked only after the lookup, so a full list still finds the strings it has.
  if (m_count == INT32_MAX) return -1;
  Push(text, kNoItem);
  // Push has already raised m_count, so it now equals the new string's index plus one.
  slot = {hash, m_count};
  ++m_indexed;
  return m_count - 1;
}

// ============================================================ CT_rPh, CT_phoneticPr, CT_si

const CXlsxField CT_rPh::kFields[] = {
    CXlsxField::Attribute<&CT_rPh::m_eb>(u"eb"),
    CXlsxField::Attribute<&CT_rPh::m_sb>(u"sb"),
    CXlsxField::Member<&CT_rPh::m_t>(u"t"),
};

int CT_rPh::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }
int CT_rPh::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kFields); }

namespace {
const CXlsxField kPhoneticFields[] = {
    CXlsxField::Attribute<&CT_phoneticPr::m_alignment>(u"alignment"),
    CXlsxField::Attribute<&CT_phoneticPr::m_fontId>(u"fontId"),
    CXlsxField::Attribute<&CT_phoneticPr::m_type>(u"type"),
};
}  // namespace

CT_phoneticPr::CT_phoneticPr(const cf::xml::Node& node, CXlsxBase* parent) {
  SetParent(parent);
  GetElementData(node);
}

int CT_phoneticPr::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kPhoneticFields); }
int CT_phoneticPr::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kPhoneticFields); }

// Text runs and phonetic runs share m_runs, which keeps their order among each other; readers tell
// them apart by type.
const CXlsxField CT_si::kFields[] = {
    CXlsxField::Member<&CT_si::m_t>(u"t"),
    CXlsxField::Member<&CT_si::m_phoneticPr>(u"phoneticPr"),
    CXlsxField::Listed<CT_r, &CT_si::m_runs>(u"r"),
    CXlsxField::Listed<CT_rPh, &CT_si::m_runs>(u"rPh"),
};

int CT_si::GetElementData(const cf::xml::Node& node) { return ReadElement(node, kFields); }

int CT_si::ReadFromParser(CQorXml& parser) {
  const int ok = ReadElement(parser, kFields);
  // Only this route compacts; an item read through GetElementData keeps its child elements.
  if (ok) Compact();
  return ok;
}

// Replaces the child elements of a simple item by its text, a flag and a font number. This is done
// only when Expand can rebuild the same children; in every other case the item stays as it was
// read.
void CT_si::Compact() {
  const int entries = GetChildEntryCount();
  if (!m_t || GetChildCount() != 0 || !GetText().empty() || entries < 1 || entries > 2) return;
  // The text must come first, and a second entry must be the phoneticPr, because Expand builds
  // them in that order.
  if (GetChildEntry(0) != m_t || (entries == 2) != (m_phoneticPr != nullptr)) return;
  if (entries == 2 && GetChildEntry(1) != m_phoneticPr) return;
  const CT_t& t = *m_t;
  // A prefixed name is refused too, since WriteElementText writes "<t>" literally.
  if (t.GetNameText() != u"t" || t.GetChildEntryCount() != 0 || t.GetChildCount() != 0) return;
  uint8_t flag = kCompact;
  if (t.GetAttributeCount() == 1) {
    const ElementAttribute* a = t.GetAttributeRecord(0);
    if (a->name.View() != u"xml:space" || a->Value() != u"preserve") return;
    flag = kCompactPreserve;
  } else if (t.GetAttributeCount() != 0) {
    return;
  }
  const int32_t fontId = m_phoneticPr ? PlainFontId(*m_phoneticPr) : -1;
  if (m_phoneticPr && fontId < 0) return;
  m_compact = flag;
  m_compactText = t.GetText();
  m_phoneticFontId = fontId;
  // Both pointers refer to children about to be removed, so they are cleared first; the text and
  // font number have been copied by now.
  m_t = nullptr;
  m_phoneticPr = nullptr;
  while (GetChildEntryCount() > 0) RemoveChildAt(GetChildEntryCount() - 1, 0);
}

// The reverse of Compact: builds the child elements again and empties the compact fields. Does
// nothing for an item that is already full.
void CT_si::Expand() {
  if (m_compact == kFull) return;
  auto t = std::make_unique<CT_t>();
  t->SetName(cf::ChildName(*this, u"t"));
  if (m_compact == kCompactPreserve) t->SetAttribute(u"xml:space", u"preserve", nullptr);
  t->PutText(m_compactText);
  m_t = static_cast<CT_t*>(AdoptChild(std::move(t)));
  if (m_phoneticFontId >= 0) {
    auto p = std::make_unique<CT_phoneticPr>();
    p->SetName(cf::ChildName(*this, u"phoneticPr"));
    p->m_fontId = cf::Bstr(IntToString(m_phoneticFontId));
    p->BindAttribute(u"fontId", &p->m_fontId);
    m_phoneticPr = static_cast<CT_phoneticPr*>(AdoptChild(std::move(p)));
  }
  m_compact = kFull;
  m_compactText.clear();
  m_phoneticFontId = -1;
}

int CT_si::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  // The base class writes child elements, which a compact item does not have.
  Expand();
  return CXlsxBase::SetElementData(part, element);
}

int CT_si::WriteElementText(CXlsxTextWriter& out, int level) {
  if (m_compact == kFull) return CXlsxBase::WriteElementText(out, level);
  // The start tag is left open, so the ">" that closes it begins the next piece of text.
  if (!WriteStartTagText(out)) return 0;
  if (!out.Raw(m_compact == kCompactPreserve ? "><t xml:space=\"preserve\">" : "><t>") || !out.Text(m_compactText) ||
      !out.Raw("</t>"))
    return 0;
  if (m_phoneticFontId >= 0 &&
      (!out.Raw("<phoneticPr fontId=\"") || !out.Int(m_phoneticFontId) || !out.Raw("\"/>")))
    return 0;
  return WriteEndTagText(out);
}

// An item made of runs gives an empty text here; GetShownText joins the runs instead.
std::u16string CT_si::GetPlainText() const {
  if (m_compact != kFull) return m_compactText;
  if (m_t) return m_t->GetTextContent();
  return {};
}

bool CT_si::GetShownText(std::u16string& text) const {
  text.clear();
  // A text of its own wins over runs, even when it is empty.
  if (m_compact != kFull || m_t) {
    text = GetPlainText();
    return true;
  }
  bool any = false;
  for (int i = 0; i < m_runs.GetCount(); ++i) {
    const auto* run = dynamic_cast<const CT_r*>(m_runs.Get(i));
    if (!run) continue;  // phonetic runs are not shown
    any = true;
    text += run->GetRunText();
  }
  // An item with children but no text runs, such as phonetic runs alone, succeeds with an empty
  // text; one with nothing in it gives false.
  return any || GetChildEntryCount() > 0;
}

// ============================================================ CT_sst

const CXlsxField CT_sst::kFields[] = {
    CXlsxField::Attribute<&CT_sst::m_count>(u"count"),
    CXlsxField::Attribute<&CT_sst::m_uniqueCount>(u"uniqueCount"),
    CXlsxField::Typed<CT_si>(u"si"),
};

CT_sst::CT_sst(const cf::xml::Node& root) { GetElementData(root); }

void CT_sst::AfterRead() {
  int32_t count = 0;
  int32_t unique = 0;
  if (!cf::ParseBoundedInt(m_count.View(), 0, INT32_MAX, count)) count = 0;
  if (!cf::ParseBoundedInt(m_uniqueCount.View(), 0, INT32_MAX, unique)) unique = 0;
  // References beyond one per string, kept so that PrepareWrite can restore them: count 10 and
  // uniqueCount 7 give 3. Missing or unreadable numbers count as 0, and a count below uniqueCount
  // gives 0.
  m_extraRefs = std::max(count - unique, 0);
}

int CT_sst::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, kFields);
  AfterRead();
  return ok;
}

int CT_sst::ReadFromParser(CQorXml& parser) {
  const int ok = ReadElement(parser, kFields);
  AfterRead();
  return ok;
}

// m_strings stays empty until TakeItemTexts first runs; from then on it holds the items' texts
// followed by the added strings, so the larger count is the right one.
int32_t CT_sst::GetStringCount() const { return std::max<int32_t>(GetItemCount(), m_strings.GetCount()); }

// Must run before a string is added, as otherwise the new string would get the index of an
// existing item. Items made of runs enter as empty texts: they keep their place but are not found
// by the lookup.
void CT_sst::TakeItemTexts() {
  // First use: the items' texts, in index order; each is entered into the
  // lookup as it is appended.
  for (int i = m_strings.GetCount(); i < GetItemCount(); ++i) m_strings.Append(GetItem(i)->GetPlainText());
}

int32_t CT_sst::FindOrAddString(std::u16string_view text) {
  if (!m_strings.IsAddingEnabled()) return -1;
  TakeItemTexts();
  // Converted before the lookup, so that the text is compared in the form in which it is stored.
  return m_strings.FindOrAdd(PartText(text));
}

int32_t CT_sst::AddItemString(std::u16string_view shownText, std::string item) {
  if (!m_strings.IsAddingEnabled() || item.empty()) return -1;
  TakeItemTexts();
  return m_strings.AppendItem(shownText, std::move(item));
}

bool CT_sst::GetString(int32_t index, std::u16string& text) const {
  text.clear();
  if (index < 0) return false;
  // Items answer for themselves, because m_strings may not be filled yet and holds only an empty
  // text for items made of runs.
  if (index < GetItemCount()) return GetItem(index)->GetShownText(text);
  const std::optional<SharedStringEntry> e = m_strings.GetEntry(index);
  if (!e) return false;
  text = e->text;
  return true;
}

void CT_sst::PrepareWrite() {
  // Added strings live in m_strings and not among the children, so the root has to be marked here
  // or they would not be written.
  if (HasNewStrings()) SetDirty();
  if (!IsDirty()) return;
  const int32_t unique = GetStringCount();
  // Summed in 64 bits, as the two together may exceed an int32_t. With 9 strings and 3 further
  // references the count is 12.
  const int64_t count = static_cast<int64_t>(unique) + m_extraRefs;
  m_uniqueCount = cf::Bstr(IntToString(unique));
  m_count = cf::Bstr(Int64ToString(count));
  BindAttribute(u"count", &m_count);
  BindAttribute(u"uniqueCount", &m_uniqueCount);
}

int CT_sst::SetElementData(CXmlsEntry* part, const cf::xml::Node&) {
  PrepareWrite();
  if (!IsDirty()) return 1;
  // The existing items are written first; the added strings are then inserted as nodes behind
  // them.
  if (!WritePartRoot(part)) return 0;
  if (!HasNewStrings()) return 1;
  // The added strings follow the items, before any extLst.
  cf::xml::Document doc = part->GetDocument();
  cf::xml::Node root = part->GetRoot();
  // Stays empty when there is no extLst, and the new items then go to the end of the root.
  cf::xml::Node before;
  for (cf::xml::Node c = root.FirstChild(); c; c = c.NextSibling()) {
    if (c.Type() == cf::xml::NODE_ELEMENT && c.LocalName() == u"extLst") {
      before = c;
      break;
    }
  }
  const std::u16string ns = root.NamespaceUri();
  const std::u16string siName = cf::ChildName(*this, u"si");
  const std::u16string tName = cf::ChildName(*this, u"t");
  // The entries below GetItemCount() repeat items that are already written, so the loop starts
  // behind them.
  for (int32_t i = GetItemCount(); i < m_strings.GetCount(); ++i) {
    const SharedStringEntry entry = *m_strings.GetEntry(i);
    if (!entry.item.empty()) {
      cf::xml::Node si = cf::ImportElementText(doc, entry.item, ns);
      if (!si || FAILED(root.InsertBefore(si, before))) return 0;
      continue;
    }
    const std::u16string_view text = entry.text;
    cf::xml::Node si = doc.CreateElement(siName, ns);
    cf::xml::Node t = doc.CreateElement(tName, ns);
    if (!si || !t) return 0;
    if (NeedsPreserve(text) && FAILED(t.SetAttribute(u"xml:space", u"preserve"))) return 0;
    // An empty string still gets its si and t elements, since leaving it out would shift the index
    // of every string after it.
    if (!text.empty()) {
      cf::xml::Node value = doc.CreateTextNode(text);
      if (!value || FAILED(t.AppendChild(value))) return 0;
    }
    if (FAILED(si.AppendChild(t)) || FAILED(root.InsertBefore(si, before))) return 0;
  }
  return 1;
}

int CT_sst::WriteNewStringsText(CXlsxTextWriter& out) {
  const CXlsxName si(cf::ChildName(*this, u"si"));
  const CXlsxName t(cf::ChildName(*this, u"t"));
  for (int32_t i = GetItemCount(); i < m_strings.GetCount(); ++i) {
    const SharedStringEntry entry = *m_strings.GetEntry(i);
    if (!entry.item.empty()) {
      // Already finished markup, so it goes out unescaped, unlike the plain text below.
      if (!out.Raw(entry.item)) return 0;
      continue;
    }
    const std::u16string_view text = entry.text;
    if (!out.Raw("<") || !out.Name(si) || !out.Raw("><") || !out.Name(t) ||
        !out.Raw(NeedsPreserve(text) ? " xml:space=\"preserve\">" : ">") || !out.Text(text) || !out.Raw("</") ||
        !out.Name(t) || !out.Raw("></") || !out.Name(si) || !out.Raw(">"))
      return 0;
  }
  return 1;
}

int CT_sst::WriteElementText(CXlsxTextWriter& out, int level) {
  PrepareWrite();
  if (level != 0 || !HasNewStrings()) return CXlsxBase::WriteElementText(out, level);
  // The items, then the added strings, then whatever followed the items.
  const int n = GetChildEntryCount();
  int at = GetTypedPosition();
  // Without a usable position for the items, they go before extLst or, failing that, at the end.
  if (at < 0 || at > n) {
    at = FindChild(u"extLst");
    if (at < 0) at = n;
  }
  if (!WriteStartTagText(out) || !out.Raw(">")) return 0;
  // Runs one step past the last child, so that the items are also written when their place is the
  // end (at == n).
  for (int i = 0; i <= n; ++i) {
    if (i == at) {
      for (int k = 0; k < GetItemCount(); ++k) {
        if (!GetItem(k)->WriteElementText(out, level + 1)) return out.Fail();
      }
      if (!WriteNewStringsText(out)) return out.Fail();
    }
    if (i == n) break;
    CXlsxBase* e = GetChildEntry(i);
    // An element flagged this way is left out when it has no children.
    if (e->IsElement() && (e->GetFlags() & kOmitWhenEmpty) && e->GetChildCount() == 0) continue;
    if (!e->WriteElementText(out, level + 1)) return out.Fail();
  }
  return out.Text(GetText()) && WriteEndTagText(out);
}

int CT_sst::SaveText(CXmlsEntry& part) {
  PrepareWrite();
  if (!IsDirty()) return 1;
  return WriteXmlTempFile(part);
}

// ============================================================ The part holder

int CXlsxSharedStrings::LoadFromParser(CQorXml& parser) {
  m_model.reset();
  if (!parser.BeginParse()) return 0;
  bool atRoot = false;
  // Skips whatever precedes the root element, such as the XML declaration, and stops at the first
  // tag of depth 1.
  while (parser.ReadNext(1)) {
    if (parser.GetToken().IsTag() && parser.GetToken().GetDepth() == 1) {
      atRoot = true;
      break;
    }
  }
  auto model = std::make_unique<CT_sst>();
  // Failed() is asked after the read, so a model from a text that broke off is discarded.
  const int ok = atRoot && model->ReadFromParser(parser) && !parser.Failed();
  // Done before the result is looked at, so the text is released on failure too.
  parser.ReleaseText();
  if (!ok) return 0;
  m_model = std::move(model);
  return 1;
}

int CXlsxSharedStrings::Open(CXmlsEntry* part, CT_Relationship* relationship, uint32_t packageOptions) {
  m_model.reset();
  SetPart(part);
  SetRelationship(relationship);
  if (!part) return 0;
  // Text the parser cannot read as the DOM does is read from the DOM.
  if (!part->GetParser().IsLoaded() || !LoadFromParser(part->GetParser())) Load(part->GetRoot());
  if (!m_model) return 0;
  // Without this option FindOrAddString and AddItemString return -1, while reading strings still
  // works.
  m_model->GetStringIndex().EnableAdding((packageOptions & CXlsxZip::kOptionSaveWritten) != 0);
  return 1;
}

int CXlsxSharedStrings::Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships,
                               std::u16string_view folder) {
  static constexpr char16_t kName[] = u"sharedStrings.xml";
  if (!CreatePart(package, types, relationships, std::u16string(folder) + kName, GetEmptySharedStringsXml(),
                  u".spreadsheetml.sharedStrings+xml", u"sharedStrings", kName))
    return 0;
  // The new part is read back through Open, so it gets its model and its adding option in the same
  // way as an existing one.
  return Open(GetPart(), GetRelationship(), package.GetOptions());
}

int CXlsxSharedStrings::SaveText() {
  if (!m_model || !GetPart()) return 0;
  return m_model->SaveText(*GetPart());
}
