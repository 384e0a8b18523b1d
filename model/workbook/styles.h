// The styles part ("xl/styles.xml") as element classes under CT_styleSheet:
// number formats, fonts, fills, borders, cell style formats, cell formats,
// cell styles, differential formats, table styles and colours. Each
// format-bearing element keeps its values in a values record beside the
// texts of its attributes; the collections find an equal record through an
// index or append a new element (style_find.cpp).
//
// Flags are read as xsd:boolean with their schema defaults ("b val="0"" is
// not bold, a "locked" that is absent is locked). A cell format's alignment
// and protection children are read whether or not its apply flags are set,
// so that a find never returns a format that looks different.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/workbook/element_base.h"
#include "model/workbook/format_records.h"
#include "model/workbook/part_holder.h"

// ============================================================ Records

// The seven sides of a border and its diagonal flags.
struct BorderRecord {
  static constexpr uint32_t kDiagonalDown = 1;
  static constexpr uint32_t kDiagonalUp = 2;

  uint32_t flags = 0;
  BorderLineRecord left, right, top, bottom, diagonal, vertical, horizontal;

  // Zeroes the flags and every side.
  void Clear() { *this = BorderRecord(); }
  bool operator==(const BorderRecord& other) const;
  bool operator!=(const BorderRecord& other) const { return !(*this == other); }
};

// A named cell style: -1 marks a value that is absent.
struct CellStyleRecord {
  cf::Bstr name;
  int32_t xfId = -1;
  int32_t builtinId = -1;
  int32_t hidden = -1;
  int32_t iLevel = -1;
};

// The format code of a built-in number format (ids 0..58), or null.
const char16_t* GetBuiltinNumFmtCode(int id);

// ============================================================ Element base

// The read of every style element: the read table of Derived, then
// Derived::ParseValues turns the texts into the values record.
// (Defined in styles.cpp, where the tables' sizes are known.)
template <class Derived>
class CStyleElement : public CXlsxBase {
 public:
  int GetElementData(const cf::xml::Node& node) override;
  void ParseValues() {}
};

// An entry of a collection: its index in the collection's item list once
// the collection's index is built (-1 before).
struct CStyleItem {
  int32_t m_position = -1;
};

// ============================================================ Colours

// "color", "fgColor", "bgColor" (and the colours of mruColors and stops).
class CT_color : public CStyleElement<CT_color> {
 public:
  void ParseValues();
  // Writes the record into the attribute texts: indexed, auto, rgb, theme,
  // tint, each only when its flag is set.
  void SetFromRecord();
  // A new colour element from the record (named "color" without a name),
  // appended to the parent, which is marked dirty; null for no record.
  static CT_color* AppendTo(CXlsxBase* parent, const ColorRecord* record, const char16_t* name = nullptr);

  cf::Bstr m_auto, m_indexed, m_rgb, m_theme, m_tint;
  ColorRecord m_record;
  static const CXlsxField kFields[];
};

// ============================================================ Number formats

class CT_numFmt : public CStyleElement<CT_numFmt>, public CStyleItem {
 public:
  void ParseValues();
  std::u16string_view GetFormatCode() const { return m_formatCode.View(); }

  cf::Bstr m_formatCode, m_numFmtId;
  ValueTextRecord m_key;  // the id and the format code
  int32_t m_id = -1;
  static const CXlsxField kFields[];
};

// ============================================================ Collections

// What the collections share: the "count" attribute (refreshed to the
// number of items when the collection is written dirty, where the part has
// one), the items in the typed children, and the index that finds an item
// equal to a record: a hash of the values the collection's Compare looks
// at, so that a lookup costs the same among a hundred items as among tens
// of thousands.
template <class Derived, class Item>
class CStyleCollection : public CStyleElement<Derived> {
 public:
  int GetItemCount() const { return this->GetChildCount(); }
  Item* GetItem(int index) const { return static_cast<Item*>(this->GetChild(index)); }

  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  // An item of another style sheet taken into this one: the position of an
  // item with equal values, else of a copy of it (its elements as they are)
  // appended. For collections whose items keep their values in m_record.
  int FindOrAddCopy(const Item& source);

  cf::Bstr m_count;

 protected:
  // Rebuilt (cleared first) when it does not hold every item; every item
  // gets its position. True when it was rebuilt.
  bool EnsureIndex();
  // The first item (in item order) that Compare finds equal to `key` and
  // that Matches it, or null.
  Item* FindInIndex(const Item& key) const;
  // The position of the item whose values record equals `record`, or -1.
  template <class Record>
  int FindPosition(const Record& record) const {
    Item key;
    key.m_record = record;
    const Item* found = FindInIndex(key);
    return found ? found->m_position : -1;
  }
  // Gives the new item the next position, appends it, indexes it and marks
  // the collection dirty. Returns its position.
  int Append(std::unique_ptr<Item> item);
  // A hash of the values Compare looks at: items that compare equal hash
  // alike.
  virtual size_t Hash(const Item& item) const = 0;
  // The full equality behind a zero Compare (colour parts the order cannot
  // tell apart). The base accepts every item Compare finds equal.
  virtual bool Matches(const Item& /*item*/, const Item& /*key*/) const { return true; }

  std::unordered_multimap<size_t, Item*> m_index;

 private:
  void RefreshCount();
};

class CT_numFmts : public CStyleCollection<CT_numFmts, CT_numFmt> {
 public:
  CT_numFmts() = default;
  // By numeric id.
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_numFmt& item) const override;
  // The position of the number format with the record's id, else the one
  // with its code; a new one when the code is new. -1 for no record, an id
  // of 1..57 that is not present, or an empty code.
  int FindOrAddNumFmt(const ValueTextRecord* record);
  // The highest numFmtId of the items (-1 before the index is built); it
  // only ever rises.
  int32_t GetHighestId() const { return m_highestId; }

  static const CXlsxField kFields[];

 private:
  void BuildIndexes();
  int32_t NewId(std::u16string_view code) const;

  int32_t m_highestId = -1;
  std::unordered_map<std::u16string, int32_t> m_byCode;  // code -> first position
};

// ============================================================ Fonts

// The value children of a font ("sz", "name", "b", ...).
class CT_COMMON_has_val_only : public CStyleElement<CT_COMMON_has_val_only> {
 public:
  cf::Bstr m_val;
  static const CXlsxField kFields[];
};

class CT_font : public CStyleElement<CT_font>, public CStyleItem {
 public:
  void ParseValues();
  // A new value child (with "val" when a text is given), appended; marks
  // the font dirty. Returns it.
  CT_COMMON_has_val_only* AddValChild(std::u16string_view name, const char16_t* val);
  // The font as a record (read from the children by ParseValues).
  const FontRecord& GetRecord() const { return m_record; }

  CT_COMMON_has_val_only *m_b = nullptr, *m_charset = nullptr;
  CT_color* m_color = nullptr;
  CT_COMMON_has_val_only *m_condense = nullptr, *m_extend = nullptr, *m_family = nullptr, *m_i = nullptr,
                         *m_name = nullptr, *m_outline = nullptr, *m_scheme = nullptr, *m_shadow = nullptr,
                         *m_strike = nullptr, *m_sz = nullptr, *m_u = nullptr, *m_vertAlign = nullptr;
  FontRecord m_record;
  static const CXlsxField kFields[];
};

class CT_fonts : public CStyleCollection<CT_fonts, CT_font> {
 public:
  // By face name (with case), then the other values.
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_font& item) const override;
  // The position of an equal font, else of a new one; -1 for no record or
  // an empty face name.
  int FindOrAddFont(const FontRecord* record);
  static const CXlsxField kFields[];

 protected:
  bool Matches(const CT_font& item, const CT_font& key) const override;
};

// ============================================================ Fills

class CT_patternFill : public CStyleElement<CT_patternFill> {
 public:
  cf::Bstr m_patternType;
  CT_color *m_bgColor = nullptr, *m_fgColor = nullptr;
  static const CXlsxField kFields[];
};

class CT_stop : public CStyleElement<CT_stop> {
 public:
  cf::Bstr m_position;
  CT_color* m_color = nullptr;
  static const CXlsxField kFields[];
};

class CT_gradientFill : public CStyleElement<CT_gradientFill> {
 public:
  cf::Bstr m_bottom, m_degree, m_left, m_right, m_top, m_type;
  // Items: stop.
  static const CXlsxField kFields[];
};

class CT_imageFill : public CStyleElement<CT_imageFill> {
 public:
  cf::Bstr m_imageId, m_texture;
  static const CXlsxField kFields[];
};

class CT_fill : public CStyleElement<CT_fill>, public CStyleItem {
 public:
  void ParseValues();
  // The fill's child of that kind from the record, appended; marks the
  // fill dirty. Returns it.
  CT_patternFill* AddPatternFill(const FillRecord& record);
  CT_gradientFill* AddGradientFill(const FillRecord& record);
  // The fill as a record.
  const FillRecord& GetRecord() const { return m_record; }

  CT_gradientFill* m_gradientFill = nullptr;
  CT_imageFill* m_imageFill = nullptr;
  CT_patternFill* m_patternFill = nullptr;
  FillRecord m_record;
  static const CXlsxField kFields[];
};

class CT_fills : public CStyleCollection<CT_fills, CT_fill> {
 public:
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_fill& item) const override;
  // The position of an equal fill, else of a new one (with a patternFill,
  // or else a gradientFill, from the record); -1 for no record.
  int FindOrAddFill(const FillRecord* record);
  static const CXlsxField kFields[];

 protected:
  bool Matches(const CT_fill& item, const CT_fill& key) const override;
};

// ============================================================ Borders

// One side of a border ("left", "right", "top", "bottom", "diagonal",
// "vertical", "horizontal").
class CT_COMMON_has_BorderStyle : public CStyleElement<CT_COMMON_has_BorderStyle> {
 public:
  void ParseValues();

  cf::Bstr m_style;
  CT_color* m_color = nullptr;
  BorderLineRecord m_record;
  static const CXlsxField kFields[];
};

class CT_border : public CStyleElement<CT_border>, public CStyleItem {
 public:
  void ParseValues();
  // A new side from the line record, appended; marks the border dirty.
  CT_COMMON_has_BorderStyle* AddSide(std::u16string_view name, const BorderLineRecord& line);
  // The border as a record.
  const BorderRecord& GetRecord() const { return m_record; }

  cf::Bstr m_diagonalDown, m_diagonalUp;
  CT_COMMON_has_BorderStyle *m_bottom = nullptr, *m_diagonal = nullptr, *m_horizontal = nullptr, *m_left = nullptr,
                            *m_right = nullptr, *m_top = nullptr, *m_vertical = nullptr;
  BorderRecord m_record;
  static const CXlsxField kFields[];
};

class CT_borders : public CStyleCollection<CT_borders, CT_border> {
 public:
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_border& item) const override;
  // The position of an equal border, else of a new one; -1 for no record.
  int FindOrAddBorder(const BorderRecord* record);
  static const CXlsxField kFields[];

 protected:
  bool Matches(const CT_border& item, const CT_border& key) const override;
};

// ============================================================ Cell formats

class CT_alignment : public CStyleElement<CT_alignment> {
 public:
  void ParseValues();
  // Writes the record into the attribute texts (an empty text is not
  // written).
  void SetFromRecord();

  cf::Bstr m_horizontal, m_indent, m_justifyLastLine, m_mergeCell, m_readingOrder, m_relativeIndent, m_shrinkToFit,
      m_textRotation, m_vertical, m_wrapText;
  AlignmentRecord m_record;
  static const CXlsxField kFields[];
};

class CT_protection : public CStyleElement<CT_protection> {
 public:
  cf::Bstr m_hidden, m_locked;
  static const CXlsxField kFields[];
};

class CT_xf : public CStyleElement<CT_xf>, public CStyleItem {
 public:
  void ParseValues();
  // Writes the record's ids and flags into the attribute texts; xfId only
  // when it is wanted and not negative.
  void SetFromRecord(bool withXfId = true);
  // A new empty "alignment", kept as the alignment child and placed at its
  // schema place; marks the xf dirty.
  CT_alignment* AddAlignment();
  // The format as a record: its ids, flags, alignment and protection.
  const XfRecord& GetRecord() const { return m_record; }

  cf::Bstr m_applyAlignment, m_applyBorder, m_applyFill, m_applyFont, m_applyNumberFormat, m_applyProtection,
      m_borderId, m_fillId, m_fontId, m_numFmtId, m_pivotButton, m_quotePrefix, m_xfId;
  CT_alignment* m_alignment = nullptr;
  CT_protection* m_protection = nullptr;
  XfRecord m_record;
  static const CXlsxField kFields[];
};

// "cellXfs" and "cellStyleXfs".
class CT_cellXfs : public CStyleCollection<CT_cellXfs, CT_xf> {
 public:
  void ParseValues();
  // Ids and flags, then the alignment values, then the protection values
  // where either side has protection.
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_xf& item) const override;
  // The position of an equal format, else of a new one; -1 for no record.
  // In cellStyleXfs the formats carry no xfId, and the record's is not
  // looked at.
  int FindOrAddXf(const XfRecord* record);
  // Is this "cellStyleXfs"?
  bool IsStyleFormats() const { return m_styleFormats; }
  // The format at `position` becomes the record's, in its place (what
  // names the position keeps naming it). False outside the items.
  bool ReplaceXf(int position, const XfRecord& record);
  // A new format of the record, appended even when an equal one is there
  // (each named style has a cell style format of its own, as readers
  // expect). Its position.
  int AddXf(const XfRecord& record);
  static const CXlsxField kFields[];

 private:
  bool m_styleFormats = false;
};

// ============================================================ Cell styles

class CT_cellStyle : public CStyleElement<CT_cellStyle>, public CStyleItem {
 public:
  void ParseValues();

  cf::Bstr m_hidden, m_iLevel, m_name, m_xfId, m_builtinId;
  int32_t m_xfIdNumber = 0;
  CellStyleRecord m_record;
  static const CXlsxField kFields[];
};

class CT_cellStyles : public CStyleCollection<CT_cellStyles, CT_cellStyle> {
 public:
  // By name, with case; a key without a name sorts before every item.
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_cellStyle& item) const override;
  // The position of the style of that name, else of a new one. -1 for no
  // record, an empty name, or an xfId that names no cell style format.
  int FindOrAddCellStyle(const CellStyleRecord* record);
  // The highest xfId of the items (-1 before the index is built).
  int32_t GetHighestXfId() const { return m_highestXfId; }
  static const CXlsxField kFields[];

 private:
  int32_t m_highestXfId = -1;
};

// ============================================================ Differential formats, table styles, colours

class CT_dxf : public CStyleElement<CT_dxf> {
 public:
  CT_alignment* m_alignment = nullptr;
  CT_border* m_border = nullptr;
  CT_fill* m_fill = nullptr;
  CT_font* m_font = nullptr;
  CT_numFmt* m_numFmt = nullptr;
  CT_protection* m_protection = nullptr;
  static const CXlsxField kFields[];
};

// "dxfs": its count stays as read.
class CT_dxfs : public CStyleElement<CT_dxfs> {
 public:
  cf::Bstr m_count;
  // Items: dxf.
  static const CXlsxField kFields[];
};

// Carried as read.
class CT_tableStyle : public CXlsxBase, public CStyleItem {};

class CT_tableStyles : public CStyleCollection<CT_tableStyles, CT_tableStyle> {
 public:
  // Every two table styles are equal.
  int Compare(const void* item, const void* key) const override;
  size_t Hash(const CT_tableStyle& item) const override;
  cf::Bstr m_defaultPivotStyle, m_defaultTableStyle;
  static const CXlsxField kFields[];
};

class CT_rgbColor : public CStyleElement<CT_rgbColor> {
 public:
  cf::Bstr m_rgb;
  static const CXlsxField kFields[];
};

class CT_indexedColors : public CStyleElement<CT_indexedColors> {
 public:
  // Items: rgbColor.
  static const CXlsxField kFields[];
};

class CT_themeColors : public CT_indexedColors {};

class CT_mruColors : public CStyleElement<CT_mruColors> {
 public:
  // Items: color.
  static const CXlsxField kFields[];
};

class CT_colors : public CStyleElement<CT_colors> {
 public:
  CT_indexedColors* m_indexedColors = nullptr;
  CT_mruColors* m_mruColors = nullptr;
  CT_themeColors* m_themeColors = nullptr;
  static const CXlsxField kFields[];
};

// ============================================================ The style sheet

class CT_styleSheet : public CStyleElement<CT_styleSheet> {
 public:
  CT_styleSheet() = default;
  // Reads the part's root element.
  explicit CT_styleSheet(const cf::xml::Node& root);

  // The part-root write-back: nothing while clean, else the whole tree.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  // A new empty numFmts as the first child when there is none (marks the
  // sheet dirty); null when there already is one.
  CT_numFmts* AddNumFmts();

  // Borrowed: the tree owns each at its place; null when absent.
  CT_borders* m_borders = nullptr;
  CT_cellStyles* m_cellStyles = nullptr;
  CT_cellXfs* m_cellStyleXfs = nullptr;
  CT_cellXfs* m_cellXfs = nullptr;
  CT_colors* m_colors = nullptr;
  CT_dxfs* m_dxfs = nullptr;
  CT_fills* m_fills = nullptr;
  CT_fonts* m_fonts = nullptr;
  CT_numFmts* m_numFmts = nullptr;
  CT_tableStyles* m_tableStyles = nullptr;
  static const CXlsxField kFields[];
};

// The shared members are instantiated once, in styles.cpp.
extern template class CStyleElement<CT_color>;
extern template class CStyleElement<CT_numFmt>;
extern template class CStyleElement<CT_numFmts>;
extern template class CStyleElement<CT_COMMON_has_val_only>;
extern template class CStyleElement<CT_font>;
extern template class CStyleElement<CT_fonts>;
extern template class CStyleElement<CT_patternFill>;
extern template class CStyleElement<CT_stop>;
extern template class CStyleElement<CT_gradientFill>;
extern template class CStyleElement<CT_imageFill>;
extern template class CStyleElement<CT_fill>;
extern template class CStyleElement<CT_fills>;
extern template class CStyleElement<CT_COMMON_has_BorderStyle>;
extern template class CStyleElement<CT_border>;
extern template class CStyleElement<CT_borders>;
extern template class CStyleElement<CT_alignment>;
extern template class CStyleElement<CT_protection>;
extern template class CStyleElement<CT_xf>;
extern template class CStyleElement<CT_cellXfs>;
extern template class CStyleElement<CT_cellStyle>;
extern template class CStyleElement<CT_cellStyles>;
extern template class CStyleElement<CT_dxf>;
extern template class CStyleElement<CT_dxfs>;
extern template class CStyleElement<CT_tableStyles>;
extern template class CStyleElement<CT_rgbColor>;
extern template class CStyleElement<CT_indexedColors>;
extern template class CStyleElement<CT_mruColors>;
extern template class CStyleElement<CT_colors>;
extern template class CStyleElement<CT_styleSheet>;
extern template class CStyleCollection<CT_numFmts, CT_numFmt>;
extern template class CStyleCollection<CT_fonts, CT_font>;
extern template class CStyleCollection<CT_fills, CT_fill>;
extern template class CStyleCollection<CT_borders, CT_border>;
extern template class CStyleCollection<CT_cellXfs, CT_xf>;
extern template class CStyleCollection<CT_cellStyles, CT_cellStyle>;
extern template class CStyleCollection<CT_tableStyles, CT_tableStyle>;

// ============================================================ The part holder

class CXlsxStyles : public CXlsxModelHolder<CT_styleSheet> {
 public:
  CXlsxStyles() = default;
  // Builds the model from the part's root element.
  explicit CXlsxStyles(const cf::xml::Node& root) { Load(root); }
  // Creates the part "xl/styles.xml" (the built-in style sheet: two fonts,
  // two fills, one border, one cell format) with its Override and workbook
  // relationship in a book that has none, and reads it. 0, with the
  // package unchanged, when it cannot be made.
  // The part is named beside the workbook part: in `folder` (its folder,
  // "xl/" for the usual layout, "" for a workbook at the package root), so
  // that the workbook relationship's target resolves to it.
  int Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships, std::u16string_view folder = u"xl/");
};
