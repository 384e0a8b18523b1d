// Find-or-add of cell formats, fonts, fills, borders, number formats and
// cell styles: the values each collection compares and hashes, and the
// builders that turn a values record into a new element of the style sheet.
#include <algorithm>
#include <bit>
#include <functional>
#include <type_traits>
#include <climits>
#include <cstring>

#include "model/workbook/enum_tables.h"
#include "model/workbook/style_values.h"
#include "model/workbook/styles.h"
#include "platform/win/format.h"

using cf::style::SetBound;

namespace {

// The values each collection compares are listed once, as calls on a
// visitor that takes them in pairs (item, key): Order compares them, Hasher
// mixes the first of each pair. Doubles count by their bits (equal only
// when identical); of an rgb colour only the RGB part counts, since an FF
// alpha matches any (the collections then check the full colour).
class Order {
 public:
  template <class T>
  Order& operator()(T a, T b) {
    // The first unequal pair decides the result and later pairs leave it alone, so the order in
    // which the value lists name their fields is the sort order.
    if (m_result == 0 && a != b) m_result = a < b ? -1 : 1;
    return *this;
  }
  // Chosen over the template for doubles. Comparing bits as unsigned numbers gives a total order
  // but not the numeric one: negative values sort after positive ones, 0.0 and -0.0 differ, and a
  // NaN equals an identical NaN.
  Order& operator()(double a, double b) { return (*this)(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)); }
  Order& Text(std::u16string_view a, std::u16string_view b) {
    if (m_result == 0) {
      // Compares code unit by code unit, so texts that differ only in case are different.
      const int c = a.compare(b);
      m_result = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return *this;
  }
  int Result() const { return m_result; }

 private:
  int m_result = 0;
};

class Hasher {
 public:
  // Takes pairs just as Order does, so that one value list serves both. The second value is
  // ignored, and the callers pass the same record twice.
  template <class T>
  Hasher& operator()(T a, T) {
    if constexpr (std::is_floating_point_v<T>) {
      Mix(std::bit_cast<uint64_t>(a));
    } else {
      Mix(static_cast<uint64_t>(a));
    }
    return *this;
  }
  Hasher& Text(std::u16string_view a, std::u16string_view) {
    // The whole text is reduced to one number first. std::hash may give other values in another
    // library, so the result is fit for use in memory but not for saving.
    Mix(std::hash<std::u16string_view>()(a));
    return *this;
  }
  // Folds upper bits into the lower ones, so that they still count where size_t has only 32 bits.
  size_t Result() const { return static_cast<size_t>(m_hash ^ (m_hash >> 31)); }

 private:
  void Mix(uint64_t v) {
    // The step depends on the running hash, so the same values in another order hash differently.
    // Multiplying carries changes only towards the higher bits; the shift below brings them back
    // down.
    m_hash = (m_hash ^ v) * 0x100000001B3ull;
    m_hash ^= m_hash >> 29;
  }
  uint64_t m_hash = 0xCBF29CE484222325ull;
};

template <class V>
V& ColorValues(V& v, const ColorRecord& a, const ColorRecord& b) {
  // The flags must come first. Only a's flags choose the fields below, and if b's flags differ,
  // Order has already decided here; if they are equal, both records have the chosen fields set. A
  // field whose flag is clear is left out, so a leftover value in it makes no difference.
  v(a.setFlags, b.setFlags);
  if (a.setFlags & ColorRecord::kIndexed) v(a.indexed, b.indexed);
  if (a.setFlags & ColorRecord::kAuto) v(a.autoColor, b.autoColor);
  // FF336699 and 00336699 both count as 336699 here, so they compare equal and hash alike.
  if (a.setFlags & ColorRecord::kRgb) v(a.rgb & 0x00FFFFFFu, b.rgb & 0x00FFFFFFu);
  if (a.setFlags & ColorRecord::kTheme) v(a.theme, b.theme);
  if (a.setFlags & ColorRecord::kTint) v(a.tint, b.tint);
  return v;
}

template <class V>
V& LineValues(V& v, const BorderLineRecord& a, const BorderLineRecord& b) {
  // Style and colour both count, even for a line without a style whose colour AddSide would not
  // write.
  v(a.style, b.style);
  return ColorValues(v, a.color, b.color);
}

template <class V>
V& FontValues(V& v, const FontRecord& a, const FontRecord& b) {
  // A field added to FontRecord has to be listed here to tell fonts apart. Compare and Hash both
  // go through this list, which is what keeps equal fonts on equal hashes.
  v.Text(a.name.View(), b.name.View())(a.bold, b.bold)(a.charset, b.charset)(a.condense, b.condense)(a.extend, b.extend)(
      a.family, b.family)(a.italic, b.italic)(a.outline, b.outline)(a.scheme, b.scheme)(a.shadow, b.shadow)(
      a.strike, b.strike)(a.size, b.size)(a.underline, b.underline)(a.vertAlign, b.vertAlign);
  return ColorValues(v, a.color, b.color);
}

template <class V>
V& FillValues(V& v, const FillRecord& a, const FillRecord& b) {
  // Pattern and gradient fields count together whichever kind the fill is, so two pattern fills
  // with different gradient edges are different fills.
  v(a.patternType, b.patternType)(a.gradientType, b.gradientType)(a.imageId, b.imageId)(a.texture, b.texture)(
      a.left, b.left)(a.right, b.right)(a.top, b.top)(a.bottom, b.bottom)(a.degree, b.degree);
  ColorValues(v, a.foreground, b.foreground);
  return ColorValues(v, a.background, b.background);
}

template <class V>
V& BorderValues(V& v, const BorderRecord& a, const BorderRecord& b) {
  // The flags hold the diagonal directions, which tell apart two borders whose lines are all the
  // same.
  v(a.flags, b.flags);
  LineValues(v, a.left, b.left);
  LineValues(v, a.right, b.right);
  LineValues(v, a.top, b.top);
  LineValues(v, a.bottom, b.bottom);
  LineValues(v, a.diagonal, b.diagonal);
  LineValues(v, a.vertical, b.vertical);
  return LineValues(v, a.horizontal, b.horizontal);
}

// Ids and flags, then what the format shows whatever its apply flags say
// (a format without alignment has every value 0), then the protection
// values where both sides have protection.
template <class V>
V& XfValues(V& v, const XfRecord& a, const XfRecord& b) {
  v(a.numFmtId, b.numFmtId)(a.fontId, b.fontId)(a.fillId, b.fillId)(a.borderId, b.borderId)(a.xfId, b.xfId)(
      a.applyFlags, b.applyFlags)(a.pivotButton, b.pivotButton)(a.quotePrefix, b.quotePrefix);
  const AlignmentRecord& x = a.alignment;
  const AlignmentRecord& y = b.alignment;
  v(x.horizontal, y.horizontal)(x.indent, y.indent)(x.justifyLastLine, y.justifyLastLine)(x.mergeCell, y.mergeCell)(
      x.readingOrder, y.readingOrder)(x.relativeIndent, y.relativeIndent)(x.shrinkToFit, y.shrinkToFit)(
      x.textRotation, y.textRotation)(x.vertical, y.vertical)(x.wrapText, y.wrapText);
  v(a.protection, b.protection);
  // When just one side has protection, the line above has already decided the order. When neither
  // has it, locked and hidden say nothing and must not separate the two formats.
  if (a.protection && b.protection) v(a.locked, b.locked)(a.hidden, b.hidden);
  return v;
}

// A format counts as having alignment once any value differs from a default record; an alignment
// of defaults alone gets no element.
bool HasAlignment(const AlignmentRecord& a) { return a != AlignmentRecord(); }

std::u16string Decimal(int32_t v) { return IntToString(v); }

// A new child element named `local` with the parent's prefix (not placed).
template <class T>
std::unique_ptr<T> NewChild(const CXlsxBase& parent, std::u16string_view local) {
  auto child = std::make_unique<T>();
  // The name takes the parent's prefix, so the parent has to be known here although the child is
  // not yet among its children. The caller owns the child until it hands it to AdoptChild or
  // Append.
  child->SetName(cf::ChildName(parent, local));
  return child;
}

}  // namespace

// ============================================================ Builders

CT_color* CT_color::AppendTo(CXlsxBase* parent, const ColorRecord* record, const char16_t* name) {
  // A record without set flags still gives an element, only without attributes. Callers that want
  // no empty colour element test setFlags first.
  if (!parent || !record) return nullptr;
  auto color = NewChild<CT_color>(*parent, name ? std::u16string_view(name) : u"color");
  color->m_record = *record;
  color->SetFromRecord();
  // The parent owns the element from here on; the raw pointer returned is for access only and must
  // not be deleted.
  auto* raw = static_cast<CT_color*>(parent->AdoptChild(std::move(color)));
  parent->SetDirty();
  return raw;
}

void CT_color::SetFromRecord() {
  const ColorRecord& r = m_record;
  // Only flagged fields become attributes. A theme index of 0 with its flag set is therefore
  // written as "0", while an unset one leaves no attribute.
  if (r.setFlags & ColorRecord::kIndexed) SetBound(*this, u"indexed", m_indexed, Decimal(r.indexed));
  if (r.setFlags & ColorRecord::kAuto) SetBound(*this, u"auto", m_auto, r.autoColor ? u"1" : u"0");
  if (r.setFlags & ColorRecord::kRgb) SetBound(*this, u"rgb", m_rgb, r.GetArgbText());
  if (r.setFlags & ColorRecord::kTheme) SetBound(*this, u"theme", m_theme, Decimal(r.theme));
  // A fixed 17 decimals, so 0.5 is written as 0.50000000000000000.
  if (r.setFlags & ColorRecord::kTint) SetBound(*this, u"tint", m_tint, cf::FormatString(u"%.17f", r.tint));
}

CT_COMMON_has_val_only* CT_font::AddValChild(std::u16string_view name, const char16_t* val) {
  auto child = NewChild<CT_COMMON_has_val_only>(*this, name);
  // A null val gives a child without the attribute. Font switches such as b and i use that form,
  // where the bare element means "on".
  if (val) SetBound(*child, u"val", child->m_val, val);
  auto* raw = static_cast<CT_COMMON_has_val_only*>(AdoptChild(std::move(child)));
  SetDirty();
  return raw;
}

CT_COMMON_has_BorderStyle* CT_border::AddSide(std::u16string_view name, const BorderLineRecord& line) {
  auto side = NewChild<CT_COMMON_has_BorderStyle>(*this, name);
  // The record is kept whole, even when the style or colour below is not written, so the element
  // still holds the values it was asked for.
  side->m_record = line;
  // A style the name table lacks is not written, and neither is its colour.
  const char16_t* style = line.style > 0 ? GetBorderStyleName(line.style) : nullptr;
  if (style) {
    SetBound(*side, u"style", side->m_style, style);
    side->m_color = CT_color::AppendTo(side.get(), &line.color);
  }
  // The side is added even when it has no style, as an empty element.
  auto* raw = static_cast<CT_COMMON_has_BorderStyle*>(AdoptChild(std::move(side)));
  SetDirty();
  return raw;
}

CT_patternFill* CT_fill::AddPatternFill(const FillRecord& record) {
  auto pattern = NewChild<CT_patternFill>(*this, u"patternFill");
  // A type the name table lacks leaves the attribute out, but the patternFill element and its
  // colours are still made.
  if (const char16_t* type = GetPatternTypeName(record.patternType)) {
    SetBound(*pattern, u"patternType", pattern->m_patternType, type);
  }
  // The flags are tested because AppendTo would otherwise add an empty colour element.
  if (record.foreground.setFlags) pattern->m_fgColor = CT_color::AppendTo(pattern.get(), &record.foreground, u"fgColor");
  if (record.background.setFlags) pattern->m_bgColor = CT_color::AppendTo(pattern.get(), &record.background, u"bgColor");
  m_patternFill = static_cast<CT_patternFill*>(AdoptChild(std::move(pattern)));
  SetDirty();
  return m_patternFill;
}

CT_gradientFill* CT_fill::AddGradientFill(const FillRecord& record) {
  auto gradient = NewChild<CT_gradientFill>(*this, u"gradientFill");
  // The reference stays valid after the pointer is moved into the parent, since the element itself
  // does not move.
  CT_gradientFill& g = *gradient;
  if (const char16_t* type = GetGradientTypeName(record.gradientType)) SetBound(g, u"type", g.m_type, type);
  // The four edges are written even when they are 0, as "0.000000000"; degree is left out when it
  // is 0.
  SetBound(g, u"left", g.m_left, cf::FormatString(u"%.9f", record.left));
  SetBound(g, u"right", g.m_right, cf::FormatString(u"%.9f", record.right));
  SetBound(g, u"top", g.m_top, cf::FormatString(u"%.9f", record.top));
  SetBound(g, u"bottom", g.m_bottom, cf::FormatString(u"%.9f", record.bottom));
  if (record.degree != 0.0) SetBound(g, u"degree", g.m_degree, cf::FormatString(u"%.9f", record.degree));
  m_gradientFill = static_cast<CT_gradientFill*>(AdoptChild(std::move(gradient)));
  SetDirty();
  return m_gradientFill;
}

CT_alignment* CT_xf::AddAlignment() {
  auto alignment = NewChild<CT_alignment>(*this, u"alignment");
  // The schema orders the children of xf as alignment, protection, extLst, so the element is
  // placed ahead of the other two when they exist.
  m_alignment = static_cast<CT_alignment*>(AdoptChild(std::move(alignment), FindChild({u"protection", u"extLst"})));
  SetDirty();
  return m_alignment;
}

void CT_alignment::SetFromRecord() {
  const AlignmentRecord& r = m_record;
  // The name tables return null for a value they lack, and a string_view must not be built from a
  // null pointer.
  auto name = [](const char16_t* n) { return n ? std::u16string_view(n) : std::u16string_view(); };
  // Values below 1 become an empty text instead of a number: indent 3 gives "3", indent 0 gives
  // "".
  auto positive = [](int32_t v) { return v >= 1 ? IntToString(v) : std::u16string(); };
  auto flag = [](int32_t v) { return std::u16string_view(v ? u"1" : u""); };
  SetBound(*this, u"horizontal", m_horizontal, r.horizontal >= 1 ? name(GetHorizontalAlignmentName(r.horizontal)) : u"");
  SetBound(*this, u"vertical", m_vertical, r.vertical >= 1 ? name(GetVerticalAlignmentName(r.vertical)) : u"");
  SetBound(*this, u"indent", m_indent, positive(r.indent));
  SetBound(*this, u"textRotation", m_textRotation, positive(r.textRotation));
  SetBound(*this, u"wrapText", m_wrapText, flag(r.wrapText));
  SetBound(*this, u"shrinkToFit", m_shrinkToFit, flag(r.shrinkToFit));
  SetBound(*this, u"readingOrder", m_readingOrder, positive(r.readingOrder));
  SetBound(*this, u"mergeCell", m_mergeCell, flag(r.mergeCell));
  SetBound(*this, u"justifyLastLine", m_justifyLastLine, flag(r.justifyLastLine));
  SetBound(*this, u"relativeIndent", m_relativeIndent, positive(r.relativeIndent));
  SetDirty();
}

void CT_xf::SetFromRecord(bool withXfId) {
  const XfRecord& r = m_record;
  // The four ids are written unconditionally, 0 included.
  SetBound(*this, u"numFmtId", m_numFmtId, Decimal(r.numFmtId));
  SetBound(*this, u"fontId", m_fontId, Decimal(r.fontId));
  SetBound(*this, u"fillId", m_fillId, Decimal(r.fillId));
  SetBound(*this, u"borderId", m_borderId, Decimal(r.borderId));
  // Formats of cell styles pass withXfId as false; for the others a negative xfId means there is
  // none to write.
  if (withXfId && r.xfId >= 0) SetBound(*this, u"xfId", m_xfId, Decimal(r.xfId));
  const std::pair<const char16_t*, std::pair<cf::Bstr*, int32_t>> applies[] = {
      {u"applyNumberFormat", {&m_applyNumberFormat, XfRecord::kApplyNumberFormat}},
      {u"applyFont", {&m_applyFont, XfRecord::kApplyFont}},
      {u"applyFill", {&m_applyFill, XfRecord::kApplyFill}},
      {u"applyBorder", {&m_applyBorder, XfRecord::kApplyBorder}},
      {u"applyAlignment", {&m_applyAlignment, XfRecord::kApplyAlignment}},
      {u"applyProtection", {&m_applyProtection, XfRecord::kApplyProtection}},
  };
  for (const auto& [attribute, member] : applies) {
    // Only flags that are set are written. A clear flag leaves its attribute untouched instead of
    // setting it to "0", so this suits a newly made element.
    if (r.applyFlags & member.second) SetBound(*this, attribute, *member.first, u"1");
  }
  if (r.pivotButton) SetBound(*this, u"pivotButton", m_pivotButton, u"1");
  if (r.quotePrefix) SetBound(*this, u"quotePrefix", m_quotePrefix, u"1");
  SetDirty();
}

// ============================================================ Number formats

int CT_numFmts::Compare(const void* item, const void* key) const {
  // Items are ordered and hashed by id alone. Finding one by its code goes through m_byCode
  // instead.
  return Order()(static_cast<const CT_numFmt*>(item)->m_id, static_cast<const CT_numFmt*>(key)->m_id).Result();
}

size_t CT_numFmts::Hash(const CT_numFmt& item) const { return Hasher()(item.m_id, item.m_id).Result(); }

void CT_numFmts::BuildIndexes() {
  // The code map is rebuilt only when EnsureIndex reports a new index. Between rebuilds
  // FindOrAddNumFmt enters its own additions, so other code that changes the items must cause a
  // rebuild or the positions in the map go stale.
  if (!EnsureIndex()) return;
  m_byCode.clear();
  for (int i = 0; i < GetItemCount(); ++i) {
    const CT_numFmt* f = GetItem(i);
    // The highest id is not reset on a rebuild, so it can only grow, and the id of a removed
    // custom format is not handed out again.
    m_highestId = std::max(m_highestId, f->m_id);
    m_byCode.emplace(std::u16string(f->m_formatCode.View()), i);  // the first of equal codes stays
  }
}

int32_t CT_numFmts::NewId(std::u16string_view code) const {
  // A built-in id only when it is free and means the same in every locale.
  static constexpr int32_t kPortable[] = {1, 2, 3, 4, 9, 10, 11, 12, 13, 45, 46, 47, 48, 49};
  for (int32_t id : kPortable) {
    if (code != GetBuiltinNumFmtCode(id)) continue;
    CT_numFmt key;
    key.m_id = id;
    // An id already taken by an item is skipped even though the built-in code matches, because
    // that item may give the id another code. The search then goes on and may end at a custom id.
    if (!FindInIndex(key)) return id;
  }
  // Custom formats start at 164, above every id in use.
  if (m_highestId == INT32_MAX) return -1;
  // A highest id of 20 gives 164, and one of 170 gives 171.
  return std::max(m_highestId + 1, 164);
}

int CT_numFmts::FindOrAddNumFmt(const ValueTextRecord* record) {
  BuildIndexes();
  if (!record) return -1;
  // A positive id is tried before the code and wins over it: when an item has that id, its
  // position is returned whatever the record's text says.
  if (record->value > 0) {
    CT_numFmt key;
    key.m_id = record->value;
    if (const CT_numFmt* found = FindInIndex(key)) return found->m_position;
    // An unknown id below 58 fails even if the record has a code. From 58 upwards the search goes
    // on by code, and a format added then gets an id from NewId, not the requested one.
    if (record->value < 58) return -1;
  }
  const std::u16string_view code = record->text.View();
  if (code.empty()) return -1;
  const auto known = m_byCode.find(std::u16string(code));
  // The result is a position in the collection, not a format id.
  if (known != m_byCode.end()) return known->second;

  const int32_t id = NewId(code);
  if (id < 0) return -1;
  auto format = NewChild<CT_numFmt>(*this, u"numFmt");
  SetBound(*format, u"numFmtId", format->m_numFmtId, Decimal(id));
  SetBound(*format, u"formatCode", format->m_formatCode, code);
  // The parsed values are set by hand beside the attributes, since Compare and Hash read m_id and
  // not the attribute text.
  format->m_id = id;
  format->m_key.value = id;
  format->m_key.text = cf::Bstr(code);
  // Must be kept up here, because BuildIndexes does not scan the items again while the index
  // stands; without it two new codes could get the same id.
  m_highestId = std::max(m_highestId, id);
  const int position = Append(std::move(format));
  m_byCode.emplace(std::u16string(code), position);
  return position;
}

// ============================================================ Fonts

int CT_fonts::Compare(const void* item, const void* key) const {
  Order order;
  return FontValues(order, static_cast<const CT_font*>(item)->m_record, static_cast<const CT_font*>(key)->m_record)
      .Result();
}

size_t CT_fonts::Hash(const CT_font& item) const {
  Hasher hash;
  return FontValues(hash, item.m_record, item.m_record).Result();
}

// Compare and Hash ignore the alpha of an rgb colour, so the full colours have to be checked
// before a candidate counts as the same font.
bool CT_fonts::Matches(const CT_font& item, const CT_font& key) const { return item.m_record.color == key.m_record.color; }

int CT_fonts::FindOrAddFont(const FontRecord* record) {
  EnsureIndex();
  // A font without a name is refused, but only after the index has been built.
  if (!record || record->name.View().empty()) return -1;
  if (const int at = FindPosition(*record); at >= 0) return at;

  const FontRecord& r = *record;
  auto font = NewChild<CT_font>(*this, u"font");
  CT_font& f = *font;
  // The full record is copied before the children are made, so values that get no child below
  // still count in later comparisons.
  f.m_record = r;
  if (r.size > 0.0) f.m_sz = f.AddValChild(u"sz", DoubleToString(r.size).c_str());
  if (r.color.setFlags) f.m_color = CT_color::AppendTo(&f, &r.color);
  f.m_name = f.AddValChild(u"name", r.name.Get());
  // The temporary string lives until the end of the whole statement, long enough for AddValChild
  // to read its text.
  if (r.family > 0) f.m_family = f.AddValChild(u"family", Decimal(r.family).c_str());
  if (r.charset > 0) f.m_charset = f.AddValChild(u"charset", Decimal(r.charset).c_str());
  // An enumeration value the name tables lack writes no child: without its
  // val the child would mean something else.
  if (r.scheme > 0 && GetFontSchemeName(r.scheme)) f.m_scheme = f.AddValChild(u"scheme", GetFontSchemeName(r.scheme));
  if (r.bold > 0) f.m_b = f.AddValChild(u"b", nullptr);
  // A u element without val means a single underline, so value 1 needs no name; the other kinds
  // must have one.
  if (r.underline == 1) {
    f.m_u = f.AddValChild(u"u", nullptr);
  } else if (r.underline > 1 && GetUnderlineName(r.underline)) {
    f.m_u = f.AddValChild(u"u", GetUnderlineName(r.underline));
  }
  if (r.italic > 0) f.m_i = f.AddValChild(u"i", nullptr);
  if (r.vertAlign > 0 && GetVertAlignRunName(r.vertAlign)) {
    f.m_vertAlign = f.AddValChild(u"vertAlign", GetVertAlignRunName(r.vertAlign));
  }
  if (r.condense > 0) f.m_condense = f.AddValChild(u"condense", nullptr);
  if (r.extend > 0) f.m_extend = f.AddValChild(u"extend", nullptr);
  if (r.outline > 0) f.m_outline = f.AddValChild(u"outline", nullptr);
  if (r.shadow > 0) f.m_shadow = f.AddValChild(u"shadow", nullptr);
  if (r.strike > 0) f.m_strike = f.AddValChild(u"strike", nullptr);
  return Append(std::move(font));
}

// ============================================================ Fills

int CT_fills::Compare(const void* item, const void* key) const {
  Order order;
  return FillValues(order, static_cast<const CT_fill*>(item)->m_record, static_cast<const CT_fill*>(key)->m_record)
      .Result();
}

size_t CT_fills::Hash(const CT_fill& item) const {
  Hasher hash;
  return FillValues(hash, item.m_record, item.m_record).Result();
}

bool CT_fills::Matches(const CT_fill& item, const CT_fill& key) const {
  // Both colours need the full check, as the alpha of either is masked in the value list.
  return item.m_record.foreground == key.m_record.foreground && item.m_record.background == key.m_record.background;
}

int CT_fills::FindOrAddFill(const FillRecord* record) {
  EnsureIndex();
  if (!record) return -1;
  if (const int at = FindPosition(*record); at >= 0) return at;

  auto fill = NewChild<CT_fill>(*this, u"fill");
  fill->m_record = *record;
  // A fill holds one pattern or one gradient.
  if (record->patternType > 0) {
    // The pattern wins when a record names both kinds. When it names neither, the fill element is
    // appended without children.
    fill->AddPatternFill(*record);
  } else if (record->gradientType > 0) {
    fill->AddGradientFill(*record);
  }
  return Append(std::move(fill));
}

// ============================================================ Borders

int CT_borders::Compare(const void* item, const void* key) const {
  Order order;
  return BorderValues(order, static_cast<const CT_border*>(item)->m_record,
                      static_cast<const CT_border*>(key)->m_record)
      .Result();
}

size_t CT_borders::Hash(const CT_border& item) const {
  Hasher hash;
  return BorderValues(hash, item.m_record, item.m_record).Result();
}

// Compares whole records, which brings in the alpha of all seven line colours.
bool CT_borders::Matches(const CT_border& item, const CT_border& key) const { return item.m_record == key.m_record; }

int CT_borders::FindOrAddBorder(const BorderRecord* record) {
  EnsureIndex();
  if (!record) return -1;
  if (const int at = FindPosition(*record); at >= 0) return at;

  const BorderRecord& r = *record;
  auto border = NewChild<CT_border>(*this, u"border");
  CT_border& b = *border;
  b.m_record = r;
  // These five sides get an element even without a style; vertical and horizontal below appear
  // only when they have one.
  b.m_left = b.AddSide(u"left", r.left);
  b.m_right = b.AddSide(u"right", r.right);
  b.m_top = b.AddSide(u"top", r.top);
  b.m_bottom = b.AddSide(u"bottom", r.bottom);
  b.m_diagonal = b.AddSide(u"diagonal", r.diagonal);
  if (r.flags & BorderRecord::kDiagonalDown) SetBound(b, u"diagonalDown", b.m_diagonalDown, u"1");
  if (r.flags & BorderRecord::kDiagonalUp) SetBound(b, u"diagonalUp", b.m_diagonalUp, u"1");
  if (r.vertical.style > 0) b.m_vertical = b.AddSide(u"vertical", r.vertical);
  if (r.horizontal.style > 0) b.m_horizontal = b.AddSide(u"horizontal", r.horizontal);
  return Append(std::move(border));
}

// ============================================================ Cell formats

int CT_cellXfs::Compare(const void* item, const void* key) const {
  Order order;
  return XfValues(order, static_cast<const CT_xf*>(item)->m_record, static_cast<const CT_xf*>(key)->m_record).Result();
}

size_t CT_cellXfs::Hash(const CT_xf& item) const {
  Hasher hash;
  return XfValues(hash, item.m_record, item.m_record).Result();
}

namespace {

// A new cell format element showing the record (a cell style format's
// without xfId).
std::unique_ptr<CT_xf> NewXf(const CT_cellXfs& parent, const XfRecord& wanted, bool styleFormat) {
  auto xf = NewChild<CT_xf>(parent, u"xf");
  // The element keeps its own copy, and r refers to that copy, so the children and attributes are
  // built from what the element holds.
  xf->m_record = wanted;
  const XfRecord& r = xf->m_record;
  // The children say what the format shows, as the record does.
  if (HasAlignment(r.alignment)) {
    CT_alignment* alignment = xf->AddAlignment();
    alignment->m_record = r.alignment;
    alignment->SetFromRecord();
  }
  if (r.protection) {
    auto protection = NewChild<CT_protection>(*xf, u"protection");
    // An absent locked attribute means locked, so "0" must be written out. Absent hidden means not
    // hidden, so only "1" is written.
    SetBound(*protection, u"locked", protection->m_locked, r.locked ? u"1" : u"0");
    if (r.hidden) SetBound(*protection, u"hidden", protection->m_hidden, u"1");
    // Placed ahead of an extLst if there is one. The alignment was added before, which gives the
    // order the schema asks for.
    xf->m_protection = static_cast<CT_protection*>(xf->AdoptChild(std::move(protection), xf->FindChild(u"extLst")));
  }
  xf->SetFromRecord(!styleFormat);
  return xf;
}

}  // namespace

int CT_cellXfs::FindOrAddXf(const XfRecord* record) {
  EnsureIndex();
  if (!record) return -1;
  XfRecord wanted = *record;
  // A cell style format has no xfId: read, it is 0.
  if (m_styleFormats) wanted.xfId = 0;
  if (const int at = FindPosition(wanted); at >= 0) return at;
  return Append(NewXf(*this, wanted, m_styleFormats));
}

// Appends without a search, so an equal format may then be held twice. This is for callers that
// need a position of their own.
int CT_cellXfs::AddXf(const XfRecord& record) {
  EnsureIndex();
  XfRecord wanted = record;
  if (m_styleFormats) wanted.xfId = 0;
  return Append(NewXf(*this, wanted, m_styleFormats));
}

bool CT_cellXfs::ReplaceXf(int position, const XfRecord& record) {
  if (position < 0 || position >= GetItemCount()) return false;
  // The copy must be taken before the removal: record may refer to the very element being removed,
  // and would then dangle.
  XfRecord wanted = record;
  if (m_styleFormats) wanted.xfId = 0;
  RemoveChildren(position, 1);
  // Inserting at the same position leaves the other formats where they were, so cells that refer
  // to formats by position keep their meaning.
  InsertAt(NewXf(*this, wanted, m_styleFormats), position);
  // The index is built again at the next find: the replaced item's values
  // changed.
  m_index.clear();
  SetDirty();
  return true;
}

// ============================================================ Cell styles

int CT_cellStyles::Compare(const void* item, const void* key) const {
  // The name alone identifies a style, and its case counts.
  return Order()
      .Text(static_cast<const CT_cellStyle*>(item)->m_record.name.View(),
            static_cast<const CT_cellStyle*>(key)->m_record.name.View())
      .Result();
}

size_t CT_cellStyles::Hash(const CT_cellStyle& item) const {
  const std::u16string_view name = item.m_record.name.View();
  return Hasher().Text(name, name).Result();
}

int CT_cellStyles::FindOrAddCellStyle(const CellStyleRecord* record) {
  if (EnsureIndex()) {
    // The highest xfId is gathered only when the index is built; styles added later update it
    // themselves below.
    for (int i = 0; i < GetItemCount(); ++i) m_highestXfId = std::max(m_highestXfId, GetItem(i)->m_xfIdNumber);
  }
  // A cell style always has a name.
  if (!record || record->name.View().empty()) return -1;
  CT_cellStyle key;
  key.m_record.name = record->name;
  // A style of that name is returned as it is; the record's other values are neither compared nor
  // applied to it.
  if (const CT_cellStyle* found = FindInIndex(key)) return found->m_position;

  // The style points at one of the cell style formats.
  const auto* sheet = dynamic_cast<const CT_styleSheet*>(GetParent());
  const int formats = sheet && sheet->m_cellStyleXfs ? sheet->m_cellStyleXfs->GetItemCount() : 0;
  // With 3 cell style formats, xfId 0 to 2 is accepted. Outside a style sheet, or without
  // cellStyleXfs, the count is 0 and every new style is refused, so the format has to be added
  // before its style.
  if (record->xfId < 0 || record->xfId >= formats) return -1;

  auto style = NewChild<CT_cellStyle>(*this, u"cellStyle");
  CT_cellStyle& s = *style;
  SetBound(s, u"name", s.m_name, record->name.View());
  SetBound(s, u"xfId", s.m_xfId, Decimal(record->xfId));
  // Negative means not given for these three values, and the attribute is left out; 0 is a real
  // value and is written.
  if (record->builtinId >= 0) SetBound(s, u"builtinId", s.m_builtinId, Decimal(record->builtinId));
  if (record->hidden >= 0) SetBound(s, u"hidden", s.m_hidden, record->hidden ? u"1" : u"0");
  if (record->iLevel >= 0) SetBound(s, u"iLevel", s.m_iLevel, Decimal(record->iLevel));
  // Unlike the other builders, this one does not fill m_record directly. The call has to follow
  // the attributes and precede Append, since Compare and Hash read the name from m_record.
  s.ParseValues();
  m_highestXfId = std::max(m_highestXfId, record->xfId);
  return Append(std::move(style));
}
