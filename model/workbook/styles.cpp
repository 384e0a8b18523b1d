// The style sheet's element classes: read tables, the conversion of their
// texts into values records, the collections' count and index, the built-in
// number formats and the part holder.
#include "model/workbook/styles.h"

#include <algorithm>
#include <cmath>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/number_text.h"
#include "model/workbook/style_values.h"

// ============================================================ Value readers

namespace cf::style {

// A missing or non-numeric text therefore reads as 0, so a caller that must tell "absent" from "0"
// has to test IsNull before calling this.
int32_t ReadInt(const Bstr& text) { return ParseLeadingInt32(text.View()); }

// The whole text is tried first, so any form ParseDouble accepts is taken as it stands. Only when
// that fails does the scan below cut out a leading number and parse again.
double ReadNumber(const Bstr& text) {
  double value = 0.0;
  if (ParseDouble(text.View(), value)) return value;
  // Only the leading number of a text such as "11pt".
  const std::u16string_view t = text.View();
  // The scan accepts white space, one sign, digits, and one point with more digits, but no
  // exponent. For " -2.5cm" the start is 1, the scan stops at the c, and the slice handed on is
  // "-2.5".
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\n' || t[i] == u'\r')) ++i;
  // The slice starts after the white space but before the sign, so a minus is kept.
  const size_t start = i;
  if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) ++i;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
  if (i < t.size() && t[i] == u'.') {
    ++i;
    while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') ++i;
  }
  // A slice that does not parse, as when the text starts with a letter, gives 0.0 here and not
  // whatever the failed calls left in value.
  return ParseDouble(t.substr(start, i - start), value) ? value : 0.0;
}

// The values records hold flags as integers, so the bool is turned into exactly 1 or 0. The
// default applies to an attribute that is not there.
int32_t ReadFlagValue(const Bstr& text, bool schemaDefault) { return ReadFlag(text, schemaDefault) ? 1 : 0; }

// The element is given the address of the field, not a copy of the text. The field must therefore
// be a member of that same element, or live at least as long, and must not be a local variable.
void SetBound(CXlsxBase& element, std::u16string_view name, Bstr& field, std::u16string_view text) {
  field = Bstr(text);
  element.BindAttribute(name, &field);
}

}  // namespace cf::style

using cf::style::ReadFlagValue;
using cf::style::ReadInt;
using cf::style::ReadNumber;

// The flags carry the diagonal directions, so two borders with the same seven lines but different
// diagonals are unequal. A new member of the record has to be added here too, or borders that
// differ only in it will compare equal.
bool BorderRecord::operator==(const BorderRecord& o) const {
  return flags == o.flags && left == o.left && right == o.right && top == o.top && bottom == o.bottom &&
         diagonal == o.diagonal && vertical == o.vertical && horizontal == o.horizontal;
}

// ============================================================ Built-in number formats

const char16_t* GetBuiltinNumFmtCode(int id) {
  // 0 is General: it has no code.
  static const char16_t* const kCodes[59] = {
      nullptr,
      u"0",
      u"0.00",
      u"#,##0",
      u"#,##0.00",
      u"\"\\\"#,##0;\"\\\"\\-#,##0",
      u"\"\\\"#,##0;[Red]\"\\\"\\-#,##0",
      u"\"\\\"#,##0.00;\"\\\"\\-#,##0.00",
      u"\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00",
      u"0%",
      u"0.00%",
      u"0.00E+00",
      u"# ?/?",
      u"# ?\?/??",
      u"yyyy/m/d",
      u"d-mmm-yy",
      u"d-mmm",
      u"mmm-yy",
      u"h:mm AM/PM",
      u"h:mm:ss AM/PM",
      u"h:mm",
      u"h:mm:ss",
      u"yyyy/m/d h:mm",
      u"\\$#,##0_);\\(\\$#,##0\\)",
      u"\\$#,##0_);[Red]\\(\\$#,##0\\)",
      u"\\$#,##0.00_);\\(\\$#,##0.00\\)",
      u"\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)",
      nullptr,
      nullptr,
      nullptr,
      u"m/d/yy",
      u"yyyy\"年\"m\"月\"d\"日\"",
      u"h\"時\"mm\"分\"",
      u"h\"時\"mm\"分\"ss\"秒\"",
      nullptr,
      nullptr,
      nullptr,
      u"#,##0;-#,##0",
      u"#,##0;[Red]-#,##0",
      u"#,##0.00;-#,##0.00",
      u"#,##0.00;[Red]-#,##0.00",
      u"_ * #,##0_ ;_ * -#,##0_ ;_ * \"-\"_ ;_ @_ ",
      u"_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ ",
      u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"?\?_ ;_ @_ ",
      u"_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"?\?_ ;_ @_ ",
      u"mm:ss",
      u"[h]:mm:ss",
      u"mm:ss.0",
      u"##0.0E+0",
      u"@",
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      u"yyyy\"年\"m\"月\"",
      u"m\"月\"d\"日\"",
      u"ge.m.d",
      u"ggge\"年\"m\"月\"d\"日\"",
  };
  // The table has one slot for each id from 0 to 58, and the id is the subscript, so entries must
  // keep their places. A null result has two meanings that the caller can't tell apart: an id
  // outside the range, or an id inside it without a code, namely 0, 27 to 29, 34 to 36 and 50 to
  // 54.
  if (id < 0 || id > 58) return nullptr;
  return kCodes[id];
}

// ============================================================ Read tables

const CXlsxField CT_color::kFields[] = {
    CXlsxField::Attribute<&CT_color::m_auto>(u"auto"),   CXlsxField::Attribute<&CT_color::m_indexed>(u"indexed"),
    CXlsxField::Attribute<&CT_color::m_rgb>(u"rgb"),     CXlsxField::Attribute<&CT_color::m_theme>(u"theme"),
    CXlsxField::Attribute<&CT_color::m_tint>(u"tint"),
};

const CXlsxField CT_numFmt::kFields[] = {
    CXlsxField::Attribute<&CT_numFmt::m_formatCode>(u"formatCode"),
    CXlsxField::Attribute<&CT_numFmt::m_numFmtId>(u"numFmtId"),
};

// An Attribute entry ties a text member to an attribute. A Typed entry names the class made for a
// repeated child, which has no pointer member of its own and is reached through the collection by
// index.
const CXlsxField CT_numFmts::kFields[] = {
    CXlsxField::Attribute<&CT_numFmts::m_count>(u"count"),
    CXlsxField::Typed<CT_numFmt>(u"numFmt"),
};

// Shared by the font's children that carry nothing but a val attribute. The text stays raw here
// because its meaning, flag, number or enumeration, depends on which child it is;
// CT_font::ParseValues decides that.
const CXlsxField CT_COMMON_has_val_only::kFields[] = {
    CXlsxField::Attribute<&CT_COMMON_has_val_only::m_val>(u"val"),
};

// A Member entry ties a single optional child to a pointer member. The pointer is null when the
// child is absent, so it must be tested before use.
const CXlsxField CT_font::kFields[] = {
    CXlsxField::Member<&CT_font::m_b>(u"b"),
    CXlsxField::Member<&CT_font::m_charset>(u"charset"),
    CXlsxField::Member<&CT_font::m_color>(u"color"),
    CXlsxField::Member<&CT_font::m_condense>(u"condense"),
    CXlsxField::Member<&CT_font::m_extend>(u"extend"),
    CXlsxField::Member<&CT_font::m_family>(u"family"),
    CXlsxField::Member<&CT_font::m_i>(u"i"),
    CXlsxField::Member<&CT_font::m_name>(u"name"),
    CXlsxField::Member<&CT_font::m_outline>(u"outline"),
    CXlsxField::Member<&CT_font::m_scheme>(u"scheme"),
    CXlsxField::Member<&CT_font::m_shadow>(u"shadow"),
    CXlsxField::Member<&CT_font::m_strike>(u"strike"),
    CXlsxField::Member<&CT_font::m_sz>(u"sz"),
    CXlsxField::Member<&CT_font::m_u>(u"u"),
    CXlsxField::Member<&CT_font::m_vertAlign>(u"vertAlign"),
};

const CXlsxField CT_fonts::kFields[] = {
    CXlsxField::Attribute<&CT_fonts::m_count>(u"count"),
    CXlsxField::Typed<CT_font>(u"font"),
};

const CXlsxField CT_patternFill::kFields[] = {
    CXlsxField::Attribute<&CT_patternFill::m_patternType>(u"patternType"),
    CXlsxField::Member<&CT_patternFill::m_bgColor>(u"bgColor"),
    CXlsxField::Member<&CT_patternFill::m_fgColor>(u"fgColor"),
};

const CXlsxField CT_stop::kFields[] = {
    CXlsxField::Attribute<&CT_stop::m_position>(u"position"),
    CXlsxField::Member<&CT_stop::m_color>(u"color"),
};

const CXlsxField CT_gradientFill::kFields[] = {
    CXlsxField::Attribute<&CT_gradientFill::m_bottom>(u"bottom"),
    CXlsxField::Attribute<&CT_gradientFill::m_degree>(u"degree"),
    CXlsxField::Attribute<&CT_gradientFill::m_left>(u"left"),
    CXlsxField::Attribute<&CT_gradientFill::m_right>(u"right"),
    CXlsxField::Attribute<&CT_gradientFill::m_top>(u"top"),
    CXlsxField::Attribute<&CT_gradientFill::m_type>(u"type"),
    CXlsxField::Typed<CT_stop>(u"stop"),
};

const CXlsxField CT_imageFill::kFields[] = {
    CXlsxField::Attribute<&CT_imageFill::m_imageId>(u"imageId"),
    CXlsxField::Attribute<&CT_imageFill::m_texture>(u"texture"),
};

const CXlsxField CT_fill::kFields[] = {
    CXlsxField::Member<&CT_fill::m_gradientFill>(u"gradientFill"),
    CXlsxField::Member<&CT_fill::m_imageFill>(u"imageFill"),
    CXlsxField::Member<&CT_fill::m_patternFill>(u"patternFill"),
};

const CXlsxField CT_fills::kFields[] = {
    CXlsxField::Attribute<&CT_fills::m_count>(u"count"),
    CXlsxField::Typed<CT_fill>(u"fill"),
};

// One class serves all the sides of a border, since each has the same style attribute and color
// child.
const CXlsxField CT_COMMON_has_BorderStyle::kFields[] = {
    CXlsxField::Attribute<&CT_COMMON_has_BorderStyle::m_style>(u"style"),
    CXlsxField::Member<&CT_COMMON_has_BorderStyle::m_color>(u"color"),
};

const CXlsxField CT_border::kFields[] = {
    CXlsxField::Attribute<&CT_border::m_diagonalDown>(u"diagonalDown"),
    CXlsxField::Attribute<&CT_border::m_diagonalUp>(u"diagonalUp"),
    CXlsxField::Member<&CT_border::m_bottom>(u"bottom"),
    CXlsxField::Member<&CT_border::m_diagonal>(u"diagonal"),
    CXlsxField::Member<&CT_border::m_horizontal>(u"horizontal"),
    CXlsxField::Member<&CT_border::m_left>(u"left"),
    CXlsxField::Member<&CT_border::m_right>(u"right"),
    CXlsxField::Member<&CT_border::m_top>(u"top"),
    CXlsxField::Member<&CT_border::m_vertical>(u"vertical"),
};

const CXlsxField CT_borders::kFields[] = {
    CXlsxField::Attribute<&CT_borders::m_count>(u"count"),
    CXlsxField::Typed<CT_border>(u"border"),
};

const CXlsxField CT_alignment::kFields[] = {
    CXlsxField::Attribute<&CT_alignment::m_horizontal>(u"horizontal"),
    CXlsxField::Attribute<&CT_alignment::m_indent>(u"indent"),
    CXlsxField::Attribute<&CT_alignment::m_justifyLastLine>(u"justifyLastLine"),
    CXlsxField::Attribute<&CT_alignment::m_mergeCell>(u"mergeCell"),
    CXlsxField::Attribute<&CT_alignment::m_readingOrder>(u"readingOrder"),
    CXlsxField::Attribute<&CT_alignment::m_relativeIndent>(u"relativeIndent"),
    CXlsxField::Attribute<&CT_alignment::m_shrinkToFit>(u"shrinkToFit"),
    CXlsxField::Attribute<&CT_alignment::m_textRotation>(u"textRotation"),
    CXlsxField::Attribute<&CT_alignment::m_vertical>(u"vertical"),
    CXlsxField::Attribute<&CT_alignment::m_wrapText>(u"wrapText"),
};

const CXlsxField CT_protection::kFields[] = {
    CXlsxField::Attribute<&CT_protection::m_hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_protection::m_locked>(u"locked"),
};

const CXlsxField CT_xf::kFields[] = {
    CXlsxField::Attribute<&CT_xf::m_applyAlignment>(u"applyAlignment"),
    CXlsxField::Attribute<&CT_xf::m_applyBorder>(u"applyBorder"),
    CXlsxField::Attribute<&CT_xf::m_applyFill>(u"applyFill"),
    CXlsxField::Attribute<&CT_xf::m_applyFont>(u"applyFont"),
    CXlsxField::Attribute<&CT_xf::m_applyNumberFormat>(u"applyNumberFormat"),
    CXlsxField::Attribute<&CT_xf::m_applyProtection>(u"applyProtection"),
    CXlsxField::Attribute<&CT_xf::m_borderId>(u"borderId"),
    CXlsxField::Attribute<&CT_xf::m_fillId>(u"fillId"),
    CXlsxField::Attribute<&CT_xf::m_fontId>(u"fontId"),
    CXlsxField::Attribute<&CT_xf::m_numFmtId>(u"numFmtId"),
    CXlsxField::Attribute<&CT_xf::m_pivotButton>(u"pivotButton"),
    CXlsxField::Attribute<&CT_xf::m_quotePrefix>(u"quotePrefix"),
    CXlsxField::Attribute<&CT_xf::m_xfId>(u"xfId"),
    CXlsxField::Member<&CT_xf::m_alignment>(u"alignment"),
    CXlsxField::Member<&CT_xf::m_protection>(u"protection"),
};

// The table holds for both cellXfs and cellStyleXfs, which have the same content; ParseValues
// tells them apart by element name.
const CXlsxField CT_cellXfs::kFields[] = {
    CXlsxField::Attribute<&CT_cellXfs::m_count>(u"count"),
    CXlsxField::Typed<CT_xf>(u"xf"),
};

const CXlsxField CT_cellStyle::kFields[] = {
    CXlsxField::Attribute<&CT_cellStyle::m_hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_cellStyle::m_iLevel>(u"iLevel"),
    CXlsxField::Attribute<&CT_cellStyle::m_name>(u"name"),
    CXlsxField::Attribute<&CT_cellStyle::m_xfId>(u"xfId"),
    CXlsxField::Attribute<&CT_cellStyle::m_builtinId>(u"builtinId"),
};

const CXlsxField CT_cellStyles::kFields[] = {
    CXlsxField::Attribute<&CT_cellStyles::m_count>(u"count"),
    CXlsxField::Typed<CT_cellStyle>(u"cellStyle"),
};

const CXlsxField CT_dxf::kFields[] = {
    CXlsxField::Member<&CT_dxf::m_alignment>(u"alignment"), CXlsxField::Member<&CT_dxf::m_border>(u"border"),
    CXlsxField::Member<&CT_dxf::m_fill>(u"fill"),           CXlsxField::Member<&CT_dxf::m_font>(u"font"),
    CXlsxField::Member<&CT_dxf::m_numFmt>(u"numFmt"),       CXlsxField::Member<&CT_dxf::m_protection>(u"protection"),
};

const CXlsxField CT_dxfs::kFields[] = {
    CXlsxField::Attribute<&CT_dxfs::m_count>(u"count"),
    CXlsxField::Typed<CT_dxf>(u"dxf"),
};

const CXlsxField CT_tableStyles::kFields[] = {
    CXlsxField::Attribute<&CT_tableStyles::m_count>(u"count"),
    CXlsxField::Attribute<&CT_tableStyles::m_defaultPivotStyle>(u"defaultPivotStyle"),
    CXlsxField::Attribute<&CT_tableStyles::m_defaultTableStyle>(u"defaultTableStyle"),
    CXlsxField::Typed<CT_tableStyle>(u"tableStyle"),
};

const CXlsxField CT_rgbColor::kFields[] = {
    CXlsxField::Attribute<&CT_rgbColor::m_rgb>(u"rgb"),
};

const CXlsxField CT_indexedColors::kFields[] = {
    CXlsxField::Typed<CT_rgbColor>(u"rgbColor"),
};

const CXlsxField CT_mruColors::kFields[] = {
    CXlsxField::Typed<CT_color>(u"color"),
};

const CXlsxField CT_colors::kFields[] = {
    CXlsxField::Member<&CT_colors::m_indexedColors>(u"indexedColors"),
    CXlsxField::Member<&CT_colors::m_mruColors>(u"mruColors"),
    CXlsxField::Member<&CT_colors::m_themeColors>(u"themeColors"),
};

const CXlsxField CT_styleSheet::kFields[] = {
    CXlsxField::Member<&CT_styleSheet::m_borders>(u"borders"),
    CXlsxField::Member<&CT_styleSheet::m_cellStyles>(u"cellStyles"),
    CXlsxField::Member<&CT_styleSheet::m_cellStyleXfs>(u"cellStyleXfs"),
    CXlsxField::Member<&CT_styleSheet::m_cellXfs>(u"cellXfs"),
    CXlsxField::Member<&CT_styleSheet::m_colors>(u"colors"),
    CXlsxField::Member<&CT_styleSheet::m_dxfs>(u"dxfs"),
    CXlsxField::Member<&CT_styleSheet::m_fills>(u"fills"),
    CXlsxField::Member<&CT_styleSheet::m_fonts>(u"fonts"),
    CXlsxField::Member<&CT_styleSheet::m_numFmts>(u"numFmts"),
    CXlsxField::Member<&CT_styleSheet::m_tableStyles>(u"tableStyles"),
};

// ReadElement fills the text members and builds the children from the derived class's table, and
// only then can ParseValues turn texts into values. The order matters for parents too: a font
// copies its colour's record, so the children must be complete first. ParseValues runs whatever
// ReadElement returned, and that result is passed on unchanged.
template <class Derived>
int CStyleElement<Derived>::GetElementData(const cf::xml::Node& node) {
  const int ok = ReadElement(node, Derived::kFields);
  static_cast<Derived*>(this)->ParseValues();
  return ok;
}

// The body of GetElementData is in this source file, so other files can link to it only for the
// classes instantiated here. A new element class that uses this template needs its own line.
template class CStyleElement<CT_color>;
template class CStyleElement<CT_numFmt>;
template class CStyleElement<CT_numFmts>;
template class CStyleElement<CT_COMMON_has_val_only>;
template class CStyleElement<CT_font>;
template class CStyleElement<CT_fonts>;
template class CStyleElement<CT_patternFill>;
template class CStyleElement<CT_stop>;
template class CStyleElement<CT_gradientFill>;
template class CStyleElement<CT_imageFill>;
template class CStyleElement<CT_fill>;
template class CStyleElement<CT_fills>;
template class CStyleElement<CT_COMMON_has_BorderStyle>;
template class CStyleElement<CT_border>;
template class CStyleElement<CT_borders>;
template class CStyleElement<CT_alignment>;
template class CStyleElement<CT_protection>;
template class CStyleElement<CT_xf>;
template class CStyleElement<CT_cellXfs>;
template class CStyleElement<CT_cellStyle>;
template class CStyleElement<CT_cellStyles>;
template class CStyleElement<CT_dxf>;
template class CStyleElement<CT_dxfs>;
template class CStyleElement<CT_tableStyles>;
template class CStyleElement<CT_rgbColor>;
template class CStyleElement<CT_indexedColors>;
template class CStyleElement<CT_mruColors>;
template class CStyleElement<CT_colors>;
template class CStyleElement<CT_styleSheet>;

// ============================================================ Values from texts

void CT_color::ParseValues() {
  // Starting from a fresh record keeps values of an earlier read from surviving when an attribute
  // has since gone. An empty text counts as absent in each test below, so it leaves the record's
  // default alone.
  m_record = ColorRecord();
  if (!m_indexed.View().empty()) m_record.SetIndexed(ReadInt(m_indexed));
  if (!m_auto.View().empty()) m_record.SetAuto(ReadFlagValue(m_auto, false));
  // SetArgbText gets the first try, and the loop runs only for a text it refuses. If it refuses
  // "FF12G4", say, the loop takes F, F, 1 and 2, stops at G, and sets 0x0000FF12.
  if (!m_rgb.View().empty() && !m_record.SetArgbText(m_rgb.View())) {
    // Only the leading hexadecimal digits count; the colour is set anyway.
    uint32_t value = 0;
    int digits = 0;
    for (char16_t c : m_rgb.View()) {
      const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                                                  : -1;
      // Eight digits fill the 32 bits; a ninth would push the first one out of the value. A text
      // with no leading hexadecimal digit stops at once and leaves 0.
      if (d < 0 || digits == 8) break;
      value = (value << 4) | static_cast<uint32_t>(d);
      ++digits;
    }
    m_record.SetArgb(value);
  }
  if (!m_theme.View().empty()) m_record.SetTheme(ReadInt(m_theme));
  if (!m_tint.View().empty()) m_record.SetTint(ReadNumber(m_tint));
}

// The id and code are repeated in m_key, so a change to either text needs this method run again to
// keep m_id and the key in step. A missing numFmtId reads as 0, the id of General.
void CT_numFmt::ParseValues() {
  m_id = ReadInt(m_numFmtId);
  m_key.value = m_id;
  m_key.text = m_formatCode;
}

void CT_font::ParseValues() {
  // A flag child counts when present, unless its val clears it.
  auto flag = [](const CT_COMMON_has_val_only* c) { return c ? ReadFlagValue(c->m_val, true) : 0; };
  FontRecord& r = m_record;
  r = FontRecord();
  if (m_name) r.name = m_name->m_val;
  // For example, no b child gives 0, a b child without val gives 1, and a b child with val "0"
  // gives 0.
  r.bold = flag(m_b);
  r.italic = flag(m_i);
  r.condense = flag(m_condense);
  r.extend = flag(m_extend);
  r.outline = flag(m_outline);
  r.shadow = flag(m_shadow);
  r.strike = flag(m_strike);
  // For the children that hold numbers an absent child and an unreadable val both end as 0.
  r.charset = m_charset ? ReadInt(m_charset->m_val) : 0;
  r.family = m_family ? ReadInt(m_family->m_val) : 0;
  r.size = m_sz ? ReadNumber(m_sz->m_val) : 0.0;
  r.scheme = m_scheme ? ParseFontScheme(m_scheme->m_val.Get()) : 0;
  // Three cases: no u child is 0, a u child without val is 1 for the schema's default of a single
  // underline, and any other val goes to ParseUnderline. The null test must come before the parse,
  // or the bare child would lose its default.
  r.underline = !m_u ? 0 : m_u->m_val.IsNull() ? 1 : ParseUnderline(m_u->m_val.Get());
  r.vertAlign = m_vertAlign ? ParseVertAlignRun(m_vertAlign->m_val.Get()) : 0;
  // The colour's record is copied, so a later change to the colour child reaches the font's record
  // only when this method runs again.
  if (m_color) r.color = m_color->m_record;
}

// Gathers the values of the pattern, image and gradient children into one flat record. The three
// blocks are independent, so the record takes in whichever children are present.
void CT_fill::ParseValues() {
  FillRecord& r = m_record;
  r = FillRecord();
  if (m_patternFill) {
    // The null tests here and below leave FillRecord's own default where an attribute is absent.
    // Without them the readers' answer for no text, such as 0, would overwrite it.
    if (!m_patternFill->m_patternType.IsNull()) r.patternType = ParsePatternType(m_patternFill->m_patternType.Get());
    // The pattern's colours are child elements that have already parsed their own texts, so their
    // records are taken over as they are.
    if (m_patternFill->m_fgColor) r.foreground = m_patternFill->m_fgColor->m_record;
    if (m_patternFill->m_bgColor) r.background = m_patternFill->m_bgColor->m_record;
  }
  if (m_imageFill) {
    if (!m_imageFill->m_imageId.IsNull()) r.imageId = ReadInt(m_imageFill->m_imageId);
    if (!m_imageFill->m_texture.IsNull()) r.texture = ReadInt(m_imageFill->m_texture);
  }
  if (m_gradientFill) {
    // The edges and the angle are read as doubles, since they can be fractions: a left of "0.5"
    // must stay 0.5.
    const CT_gradientFill& g = *m_gradientFill;
    if (!g.m_type.IsNull()) r.gradientType = ParseGradientType(g.m_type.Get());
    if (!g.m_left.IsNull()) r.left = ReadNumber(g.m_left);
    if (!g.m_right.IsNull()) r.right = ReadNumber(g.m_right);
    if (!g.m_top.IsNull()) r.top = ReadNumber(g.m_top);
    if (!g.m_bottom.IsNull()) r.bottom = ReadNumber(g.m_bottom);
    if (!g.m_degree.IsNull()) r.degree = ReadNumber(g.m_degree);
  }
}

void CT_COMMON_has_BorderStyle::ParseValues() {
  // The reset comes before the early return, so a side whose style has been removed ends up with a
  // default line and not its former one.
  m_record = BorderLineRecord();
  // Without a style the side has no line, whatever colour it names.
  if (m_style.IsNull()) return;
  m_record.style = ParseBorderStyle(m_style.Get());
  if (m_color) m_record.color = m_color->m_record;
}

// The sides have already parsed themselves, so this only collects their records and adds the two
// diagonal flags.
void CT_border::ParseValues() {
  BorderRecord& r = m_record;
  r.Clear();
  // Each child is paired with its place in the record. A side left out of this list would be read
  // from the file but stay blank in the record.
  const std::pair<CT_COMMON_has_BorderStyle*, BorderLineRecord*> sides[] = {
      {m_left, &r.left},         {m_right, &r.right},       {m_top, &r.top},
      {m_bottom, &r.bottom},     {m_diagonal, &r.diagonal}, {m_vertical, &r.vertical},
      {m_horizontal, &r.horizontal},
  };
  // An absent side is skipped and keeps the cleared line.
  for (const auto& [side, line] : sides) {
    if (side) *line = side->m_record;
  }
  // The bits are only ever added, which relies on the Clear above to drop old ones. Both can be
  // set at once, giving a crossed diagonal.
  if (cf::ReadFlag(m_diagonalDown, false)) r.flags |= BorderRecord::kDiagonalDown;
  if (cf::ReadFlag(m_diagonalUp, false)) r.flags |= BorderRecord::kDiagonalUp;
}

// Absent enumerations keep the record's default because the null test skips the parser. The
// numbers and flags need no such test, as for them an absent attribute simply means 0.
void CT_alignment::ParseValues() {
  AlignmentRecord& r = m_record;
  r = AlignmentRecord();
  if (!m_horizontal.IsNull()) r.horizontal = ParseHorizontalAlignment(m_horizontal.Get());
  if (!m_vertical.IsNull()) r.vertical = ParseVerticalAlignment(m_vertical.Get());
  r.indent = ReadInt(m_indent);
  r.textRotation = ReadInt(m_textRotation);
  r.readingOrder = ReadInt(m_readingOrder);
  r.relativeIndent = ReadInt(m_relativeIndent);
  r.wrapText = ReadFlagValue(m_wrapText, false);
  r.shrinkToFit = ReadFlagValue(m_shrinkToFit, false);
  r.mergeCell = ReadFlagValue(m_mergeCell, false);
  r.justifyLastLine = ReadFlagValue(m_justifyLastLine, false);
}

// Turns the texts into the XfRecord that lookups compare. fontId, fillId and borderId are
// zero-based positions in their collections, while numFmtId is matched against a format's own id
// and isn't a position. An absent id reads as 0.
void CT_xf::ParseValues() {
  XfRecord& r = m_record;
  r = XfRecord();
  r.numFmtId = ReadInt(m_numFmtId);
  r.fontId = ReadInt(m_fontId);
  r.fillId = ReadInt(m_fillId);
  r.borderId = ReadInt(m_borderId);
  r.xfId = ReadInt(m_xfId);
  // Pairs each apply attribute with its bit, so six texts become one integer. The texts are held
  // by address and the list must not outlive this call.
  const std::pair<const cf::Bstr*, int32_t> applies[] = {
      {&m_applyAlignment, XfRecord::kApplyAlignment},
      {&m_applyBorder, XfRecord::kApplyBorder},
      {&m_applyFill, XfRecord::kApplyFill},
      {&m_applyFont, XfRecord::kApplyFont},
      {&m_applyNumberFormat, XfRecord::kApplyNumberFormat},
      {&m_applyProtection, XfRecord::kApplyProtection},
  };
  // An absent attribute counts as false and leaves its bit clear.
  for (const auto& [text, bit] : applies) {
    if (cf::ReadFlag(*text, false)) r.applyFlags |= bit;
  }
  r.pivotButton = ReadFlagValue(m_pivotButton, false);
  r.quotePrefix = ReadFlagValue(m_quotePrefix, false);
  // What the format shows, whatever its apply flags say.
  if (m_alignment) r.alignment = m_alignment->m_record;
  // A cell is locked unless something says otherwise, so this is set even when there is no
  // protection child.
  r.locked = 1;
  if (m_protection) {
    // Records that the child exists. A format without one and a format with an empty one both end
    // with locked 1, and only this member tells them apart.
    r.protection = 1;
    r.locked = ReadFlagValue(m_protection->m_locked, true);
    r.hidden = ReadFlagValue(m_protection->m_hidden, false);
  }
}

// The element's name must be set before this runs. The local name is compared, so a namespace
// prefix on the element makes no difference.
void CT_cellXfs::ParseValues() { m_styleFormats = GetLocalName() == u"cellStyleXfs"; }

// m_xfIdNumber and the record's xfId hold the same number and are set together here; code that
// changes one must change the other.
void CT_cellStyle::ParseValues() {
  m_xfIdNumber = ReadInt(m_xfId);
  CellStyleRecord& r = m_record;
  r = CellStyleRecord();
  r.name = m_name;
  r.xfId = m_xfIdNumber;
  // 0 is a real built-in id, that of the Normal style, so an absent attribute is left at the
  // record's default and not read as 0.
  if (!m_builtinId.IsNull()) r.builtinId = ReadInt(m_builtinId);
  if (!m_hidden.IsNull()) r.hidden = ReadFlagValue(m_hidden, false);
  if (!m_iLevel.IsNull()) r.iLevel = ReadInt(m_iLevel);
}

// ============================================================ Collections

template <class Derived, class Item>
void CStyleCollection<Derived, Item>::RefreshCount() {
  // Only a count the part has is kept up to date.
  if (this->IsDirty() && this->FindAttribute(u"count") >= 0) m_count = cf::Bstr(IntToString(GetItemCount()));
}

// The count text has to be right before the base class writes the attributes, so the refresh comes
// first. WriteElementText does the same for the text output, and a collection that is not dirty
// keeps the count it was read with.
template <class Derived, class Item>
int CStyleCollection<Derived, Item>::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  RefreshCount();
  return CXlsxBase::SetElementData(part, element);
}

template <class Derived, class Item>
int CStyleCollection<Derived, Item>::WriteElementText(CXlsxTextWriter& out, int level) {
  RefreshCount();
  return CXlsxBase::WriteElementText(out, level);
}

// Builds the hash index on first use and again when it falls behind, returning true only when it
// was rebuilt. Being current is judged by size alone: with 3 items and 0 entries it rebuilds, and
// with 3 and 3 it returns false. Code that alters an item in place must therefore keep m_index
// right itself.
template <class Derived, class Item>
bool CStyleCollection<Derived, Item>::EnsureIndex() {
  const int n = GetItemCount();
  if (static_cast<int>(m_index.size()) == n) return false;
  m_index.clear();
  m_index.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Item* item = GetItem(i);
    // The rebuild also renumbers the items, so that m_position is the item's place in the
    // collection, which is the number other records refer to.
    item->m_position = i;
    // Equal items each get an entry of their own. The index must allow repeated keys, or its size
    // would never reach the item count when there are duplicates.
    m_index.emplace(Hash(*item), item);
  }
  return true;
}

// Looks only in the index and can't build it, being const, so EnsureIndex must have run before.
// The result is null when nothing matches; otherwise the item still belongs to the collection.
template <class Derived, class Item>
Item* CStyleCollection<Derived, Item>::FindInIndex(const Item& key) const {
  Item* first = nullptr;
  const auto [begin, end] = m_index.equal_range(Hash(key));
  for (auto it = begin; it != end; ++it) {
    Item* item = it->second;
    // Different items can share a hash, so each candidate must pass both Compare, where 0 means
    // equal, and Matches.
    if (this->Compare(item, &key) != 0 || !Matches(*item, key)) continue;
    // Entries with the same key come in no useful order. Taking the lowest position makes the
    // answer stable: of equal items at 2 and 5 the result is 2, whichever the loop meets first.
    if (!first || item->m_position < first->m_position) first = item;
  }
  return first;
}

// Takes ownership of the item and returns its position. The item's values must be complete
// beforehand, because its hash is computed here.
template <class Derived, class Item>
int CStyleCollection<Derived, Item>::Append(std::unique_ptr<Item> item) {
  // The plain pointer is taken before the move, which leaves the unique_ptr empty.
  Item* raw = item.get();
  // The count before insertion is the new item's position. With 4 items and 4 index entries the
  // new one gets 4, and both sizes become 5, so the next EnsureIndex has nothing to rebuild.
  raw->m_position = GetItemCount();
  m_index.emplace(Hash(*raw), raw);
  this->InsertAt(std::move(item), -1);
  this->SetDirty();
  return raw->m_position;
}

// Returns the position of an item with the same values as the source, adding a copy only if there
// is none. Asking twice with the same source therefore doesn't add a second copy. The source
// itself is not changed and stays with its owner.
template <class Derived, class Item>
int CStyleCollection<Derived, Item>::FindOrAddCopy(const Item& source) {
  // The choice is made at compile time, so this branch is not even compiled for an item class
  // without m_record and the template can be instantiated for every collection.
  if constexpr (requires { source.m_record; }) {
    EnsureIndex();
    // The key is a bare item that carries only the values record; texts and children are not
    // needed for the search.
    Item key;
    key.m_record = source.m_record;
    if (const Item* found = FindInIndex(key)) return found->m_position;
    auto copy = std::make_unique<Item>();
    copy->CopyFrom(source);
    // The name is formed anew from this collection, as the source may belong to a sheet that uses
    // another prefix.
    copy->SetName(cf::ChildName(*this, source.GetLocalName()));
    // The record must be in place before Append, which hashes it; otherwise later searches would
    // look under a different key.
    copy->m_record = source.m_record;
    copy->SetDirtyTree();
    return Append(std::move(copy));
  } else {
    return -1;  // no values record to find it by
  }
}

// These must stand after the member definitions above, since an explicit instantiation only
// generates the members already defined at that point.
template class CStyleCollection<CT_numFmts, CT_numFmt>;
template class CStyleCollection<CT_fonts, CT_font>;
template class CStyleCollection<CT_fills, CT_fill>;
template class CStyleCollection<CT_borders, CT_border>;
template class CStyleCollection<CT_cellXfs, CT_xf>;
template class CStyleCollection<CT_cellStyles, CT_cellStyle>;
template class CStyleCollection<CT_tableStyles, CT_tableStyle>;

// With Compare equal for every pair and one hash for all, Matches alone decides a lookup, and the
// search runs through all the entries.
int CT_tableStyles::Compare(const void*, const void*) const { return 0; }
size_t CT_tableStyles::Hash(const CT_tableStyle&) const { return 0; }

// ============================================================ The style sheet

CT_styleSheet::CT_styleSheet(const cf::xml::Node& root) { GetElementData(root); }

// The style sheet is the root of its part, so it is written by WritePartRoot and has no use for
// the element a parent would pass.
int CT_styleSheet::SetElementData(CXmlsEntry* part, const cf::xml::Node&) { return WritePartRoot(part); }

// Returns null when the sheet already has a numFmts, and not the existing one; the caller must
// then use m_numFmts.
CT_numFmts* CT_styleSheet::AddNumFmts() {
  if (m_numFmts) return nullptr;
  auto numFmts = std::make_unique<CT_numFmts>();
  numFmts->SetName(cf::ChildName(*this, u"numFmts"));
  // The member is a plain pointer, set before the move below hands ownership to the sheet as the
  // new child's parent.
  m_numFmts = numFmts.get();
  // numFmts comes first in a style sheet.
  AdoptChild(std::move(numFmts), 0);
  SetDirty();
  return m_numFmts;
}

// ============================================================ The part holder

int CXlsxStyles::Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships,
                        std::u16string_view folder) {
  // The folder is joined to the name as it stands, so it must end with its separator: "xl/" gives
  // "xl/styles.xml". A failure returns 0 before anything is loaded.
  if (!CreatePart(package, types, relationships, std::u16string(folder) + u"styles.xml", GetStylesXml(),
                  u".spreadsheetml.styles+xml", u"styles", u"styles.xml"))
    return 0;
  // The new part is read through Load, so the element classes are filled from the default XML just
  // written.
  return Load(GetPart()->GetRoot());
}
