// The drawing's objects placed and sized in points: where an anchor lies over
// the sheet's columns and rows, an anchor put at a place, the aspect lock,
// and a picture added at a cell with its size in points.
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/drawing/drawing_part.h"
#include "model/drawing/shape_record.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/drawing_anchor.h"
#include "model/worksheet/sheet.h"

namespace {

constexpr int64_t kEmuPerPoint = 12700;

// The columns' measure: a column without a width of its own or a sheet
// default is as wide as the default font's measure makes it.
double FallbackWidth(int32_t digitWidth) { return (2048.0 / std::max(digitWidth, 1) + 2048.0) / 256.0; }

// One axis of the sheet in EMU: where a cell begins, and the cell and
// offset of a position.
class Axis {
 public:
  Axis(const CXlsxSheetData& sheet, bool columns, int32_t digitWidth)
      : m_sheet(sheet), m_columns(columns), m_digitWidth(digitWidth) {}

  int64_t Size(int32_t cell) const {
    const int64_t pixels = m_columns ? cf::AnchorColumnPixels(m_sheet, cell, m_digitWidth, FallbackWidth(m_digitWidth))
                                     : cf::AnchorRowPixels(m_sheet, cell);
    return pixels * cf::kEmuPerPixel;
  }
  int64_t Start(int32_t cell) const {
    int64_t at = 0;
    for (int32_t c = 0; c < cell; ++c) at += Size(c);
    return at;
  }
  // The cell holding the position and the offset into it; false off the
  // sheet or for a negative position.
  bool Locate(int64_t position, int32_t& cell, int64_t& offset) const {
    if (position < 0) return false;
    const int32_t last = m_columns ? cf::kLastColumn : cf::kLastRow;
    int64_t at = 0;
    for (int32_t c = 0; c <= last; ++c) {
      const int64_t size = Size(c);
      if (position < at + size || c == last) {
        offset = position - at;
        cell = c;
        return offset <= std::numeric_limits<int32_t>::max();
      }
      at += size;
    }
    return false;
  }

 private:
  const CXlsxSheetData& m_sheet;
  bool m_columns;
  int32_t m_digitWidth;
};

// The first element child of that local name, or null.
CXlsxBase* ChildNamed(const CXlsxBase* parent, std::u16string_view local) {
  for (int i = 0; parent && i < parent->GetChildEntryCount(); ++i) {
    CXlsxBase* child = parent->GetChildEntry(i);
    if (child && child->IsElement() && child->GetName().LocalName() == local) return child;
  }
  return nullptr;
}

// The drawing object an anchor holds (a picture, shape, connector, chart
// frame or group), or null.
CXlsxBase* ObjectOf(const CT_twoCellAnchor& anchor) {
  for (const std::u16string_view local : {u"pic", u"sp", u"cxnSp", u"graphicFrame", u"grpSp"}) {
    if (CXlsxBase* object = ChildNamed(&anchor, local)) return object;
  }
  return nullptr;
}

// The transform of an object: its shape properties' (a group's group
// properties', a chart frame's own).
CXlsxBase* TransformOf(CXlsxBase* object) {
  if (!object) return nullptr;
  if (object->GetName().LocalName() == u"graphicFrame") return ChildNamed(object, u"xfrm");
  CXlsxBase* properties = ChildNamed(object, object->GetName().LocalName() == u"grpSp" ? u"grpSpPr" : u"spPr");
  return ChildNamed(properties, u"xfrm");
}

// The element that carries the aspect lock of an object, made when `make`.
CXlsxBase* LocksOf(CXlsxBase* object, bool make) {
  if (!object) return nullptr;
  const std::u16string_view kind = object->GetName().LocalName();
  const char16_t* path[3] = {};
  if (kind == u"pic") {
    path[0] = u"nvPicPr", path[1] = u"cNvPicPr", path[2] = u"picLocks";
  } else if (kind == u"sp") {
    path[0] = u"nvSpPr", path[1] = u"cNvSpPr", path[2] = u"spLocks";
  } else if (kind == u"cxnSp") {
    path[0] = u"nvCxnSpPr", path[1] = u"cNvCxnSpPr", path[2] = u"cxnSpLocks";
  } else {
    return nullptr;
  }
  CXlsxBase* properties = ChildNamed(ChildNamed(object, path[0]), path[1]);
  if (!properties) return nullptr;
  CXlsxBase* locks = ChildNamed(properties, path[2]);
  if (!locks && make) {
    // The locks come first among the element's children, in DrawingML's namespace.
    locks = properties->AddNewChild(std::u16string(u"a:") + path[2]);
  }
  return locks;
}

// Reads a marker's position in EMU along both axes.
bool MarkerPlace(const CXlsxBase* marker, const Axis& cols, const Axis& rows, int64_t& x, int64_t& y) {
  const CXlsxBase* col = ChildNamed(marker, u"col");
  const CXlsxBase* row = ChildNamed(marker, u"row");
  if (!col || !row) return false;
  const CXlsxBase* colOff = ChildNamed(marker, u"colOff");
  const CXlsxBase* rowOff = ChildNamed(marker, u"rowOff");
  x = cols.Start(ParseLeadingInt32(col->GetText())) + (colOff ? ParseLeadingInt32(colOff->GetText()) : 0);
  y = rows.Start(ParseLeadingInt32(row->GetText())) + (rowOff ? ParseLeadingInt32(rowOff->GetText()) : 0);
  return true;
}

bool WriteMarker(CXlsxBase* marker, int32_t col, int64_t colOff, int32_t row, int64_t rowOff) {
  CXlsxBase* parts[4] = {ChildNamed(marker, u"col"), ChildNamed(marker, u"colOff"), ChildNamed(marker, u"row"),
                         ChildNamed(marker, u"rowOff")};
  for (CXlsxBase* p : parts) {
    if (!p) return false;
  }
  const int64_t values[4] = {col, colOff, row, rowOff};
  for (int i = 0; i < 4; ++i) parts[i]->SetText(Int64ToString(values[i]));
  // The marker's numeric copies, where the reader made them.
  if (auto* typed = dynamic_cast<CT_from*>(marker)) {
    typed->colValue = col;
    typed->colOffValue = static_cast<int32_t>(colOff);
    typed->rowValue = row;
    typed->rowOffValue = static_cast<int32_t>(rowOff);
  }
  marker->SetDirty();
  return true;
}

// An extent's size (EMU): ST_PositiveCoordinate, read as a whole number.
int64_t Attribute64(const CXlsxBase* element, std::u16string_view name) {
  double value = 0;
  return element && cf::ParseDouble(element->GetAttribute(name), value) && value > 0 && value < 9.2e18
             ? static_cast<int64_t>(value)
             : 0;
}

}  // namespace

int CXlsxSheetData::GetObjectCount() const { return m_drawing ? m_drawing->GetAnchorCount() : 0; }

bool CXlsxSheetData::GetObjectPlace(int index, int32_t digitWidth, ObjectPlace& place) const {
  const CT_twoCellAnchor* anchor = m_drawing ? m_drawing->GetAnchor(index) : nullptr;
  if (!anchor) return false;
  const Axis cols(*this, true, digitWidth);
  const Axis rows(*this, false, digitWidth);
  int64_t x1 = 0, y1 = 0;
  if (!MarkerPlace(ChildNamed(anchor, u"from"), cols, rows, x1, y1)) return false;
  place.left = x1;
  place.top = y1;
  if (const CXlsxBase* to = ChildNamed(anchor, u"to")) {
    int64_t x2 = 0, y2 = 0;
    if (!MarkerPlace(to, cols, rows, x2, y2)) return false;
    place.width = std::max<int64_t>(x2 - x1, 0);
    place.height = std::max<int64_t>(y2 - y1, 0);
  } else {
    const CXlsxBase* extent = ChildNamed(anchor, u"ext");
    place.width = Attribute64(extent, u"cx");
    place.height = Attribute64(extent, u"cy");
  }
  return true;
}

int CXlsxSheetData::SetObjectPlace(int index, int32_t digitWidth, const ObjectPlace& place) {
  CT_twoCellAnchor* anchor = m_drawing ? m_drawing->GetAnchor(index) : nullptr;
  if (!anchor || place.width < 0 || place.height < 0) return 0;
  const Axis cols(*this, true, digitWidth);
  const Axis rows(*this, false, digitWidth);
  int32_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
  int64_t colOff1 = 0, rowOff1 = 0, colOff2 = 0, rowOff2 = 0;
  if (!cols.Locate(place.left, col1, colOff1) || !rows.Locate(place.top, row1, rowOff1) ||
      !cols.Locate(place.left + place.width, col2, colOff2) || !rows.Locate(place.top + place.height, row2, rowOff2))
    return 0;
  CXlsxBase* from = ChildNamed(anchor, u"from");
  CXlsxBase* to = ChildNamed(anchor, u"to");
  CXlsxBase* extent = to ? nullptr : ChildNamed(anchor, u"ext");
  if (!from || (!to && !extent)) return 0;
  if (!WriteMarker(from, col1, colOff1, row1, rowOff1)) return 0;
  if (to) {
    WriteMarker(to, col2, colOff2, row2, rowOff2);
  } else {
    extent->SetAttributeValue(u"cx", Int64ToString(place.width));
    extent->SetAttributeValue(u"cy", Int64ToString(place.height));
  }
  // The transform says the same (readers lay out by the anchor).
  if (CXlsxBase* transform = TransformOf(ObjectOf(*anchor))) {
    if (CXlsxBase* off = ChildNamed(transform, u"off")) {
      off->SetAttributeValue(u"x", Int64ToString(place.left));
      off->SetAttributeValue(u"y", Int64ToString(place.top));
    }
    if (CXlsxBase* ext = ChildNamed(transform, u"ext")) {
      ext->SetAttributeValue(u"cx", Int64ToString(place.width));
      ext->SetAttributeValue(u"cy", Int64ToString(place.height));
    }
  }
  anchor->SetDirty();
  m_drawing->LoadShapes();
  return 1;
}

bool CXlsxSheetData::GetObjectAspectLocked(int index) const {
  const CT_twoCellAnchor* anchor = m_drawing ? m_drawing->GetAnchor(index) : nullptr;
  const CXlsxBase* locks = anchor ? LocksOf(ObjectOf(*anchor), false) : nullptr;
  return locks && cf::IsFlagSet(locks->GetAttribute(u"noChangeAspect"));
}

int CXlsxSheetData::SetObjectAspectLocked(int index, bool locked) {
  CT_twoCellAnchor* anchor = m_drawing ? m_drawing->GetAnchor(index) : nullptr;
  CXlsxBase* object = anchor ? ObjectOf(*anchor) : nullptr;
  if (!object) return 0;
  CXlsxBase* locks = LocksOf(object, locked);
  if (!locks) {
    // Without a lock element an object of a kind that has one is unlocked.
    const std::u16string_view kind = object->GetName().LocalName();
    return !locked && (kind == u"pic" || kind == u"sp" || kind == u"cxnSp") ? 1 : 0;
  }
  locks->SetAttributeValue(u"noChangeAspect", locked ? u"1" : u"0");
  locks->SetDirty();
  return 1;
}

int CXlsxSheetData::AddPictureAt(int32_t col, int32_t row, std::u16string_view path, double width, double height,
                                 int32_t digitWidth, DrawingAddError* error) {
  DrawingAddError unused = DrawingAddError::kNone;
  DrawingAddError& why = error ? *error : unused;
  const auto emu = [](double points) { return static_cast<int64_t>(std::llround(points * kEmuPerPoint)); };
  if (!(width >= 0) || !(height >= 0) || !std::isfinite(width) || !std::isfinite(height) || col < 0 ||
      col > cf::kLastColumn || row < 0 || row > cf::kLastRow || emu(width) > INT32_MAX || emu(height) > INT32_MAX) {
    why = DrawingAddError::kBadRecord;
    return 0;
  }
  ShapeRecord record;
  record.kind = kShapeKindPicture;
  record.presetShape = ParsePresetShape(u"rect");
  record.path.assign(path);
  cf::AnchorPixels at;
  at.sx = at.sy = 0;
  at.width = static_cast<int32_t>(emu(width) / cf::kEmuPerPixel);
  at.height = static_cast<int32_t>(emu(height) / cf::kEmuPerPixel);
  if (!cf::ComputeDrawingAnchor(record, *this, col, row, col, row, at, digitWidth, FallbackWidth(digitWidth))) {
    why = DrawingAddError::kBadRecord;
    return 0;
  }
  if (!AddDrawingObject(&record, &why)) return 0;
  // The pixels the anchor was built from are whole; the size is exact.
  const Axis cols(*this, true, digitWidth);
  const Axis rows(*this, false, digitWidth);
  ObjectPlace place{cols.Start(col), rows.Start(row), emu(width), emu(height)};
  SetObjectPlace(GetObjectCount() - 1, digitWidth, place);
  return 1;
}
