// Comments follow the cells they are written on. The comments and threaded
// comments parts are edited in their DOMs; the VML drawing is no XML part of
// the package, so its bytes are read into a DOM of their own and written
// back only when a note moved. Files of some producers hold VML that is not
// well-formed: such a drawing stays as it is.
#include "model/worksheet/comment_shift.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/package.h"
#include "model/drawing/anchor_band.h"
#include "model/drawing/shape_reader.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/number_text.h"
#include "model/workbook/relationships.h"
#include "model/worksheet/sheet.h"

namespace {

std::u16string_view TypeName(std::u16string_view type) {
  const size_t slash = type.rfind(u'/');
  return slash == std::u16string_view::npos ? type : type.substr(slash + 1);
}

cf::xml::Node ChildNamed(const cf::xml::Node& parent, std::u16string_view local) {
  for (cf::xml::Node child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.Type() == cf::xml::NODE_ELEMENT && child.LocalName() == local) return child;
  return {};
}

// Replaces an element's content by one text.
void SetElementText(cf::xml::Node element, std::u16string_view text) {
  std::vector<cf::xml::Node> children = element.Children();
  if (children.size() == 1 && children[0].Type() == cf::xml::NODE_TEXT) {
    children[0].SetValue(text);
    return;
  }
  for (const cf::xml::Node& child : children) element.RemoveChild(child);
  element.AppendChild(element.OwnerDocument().CreateTextNode(text));
}

struct Shift {
  bool columns = false;
  AnchorBand band;
};

// What became of the elements of `container` named `local` that carry a
// cell "ref": moved or removed. A ref that is no single cell stays.
int ShiftRefElements(cf::xml::Node container, std::u16string_view local, const Shift& shift) {
  int touched = 0;
  for (cf::xml::Node element : container.Children()) {
    if (element.Type() != cf::xml::NODE_ELEMENT || element.LocalName() != local) continue;
    std::u16string ref;
    if (element.GetAttribute(u"ref", ref) != S_OK || ref.find(u':') != std::u16string::npos) continue;
    int32_t col = -1, row = -1;
    if (!ParseCellRef(ref, col, row) || col < 0 || row < 0) continue;
    int32_t& cell = shift.columns ? col : row;
    const int32_t before = cell;
    if (!shift.band.MoveCell(cell)) {
      container.RemoveChild(element);
      ++touched;
    } else if (cell != before) {
      element.SetAttribute(u"ref", CellRefText(col, row).Wide());
      ++touched;
    }
  }
  return touched;
}

// The eight numbers of a note's anchor: column, x offset, row, y offset of
// the top left corner, then of the bottom right one.
bool ParseAnchor(std::u16string_view text, std::array<int32_t, 8>& values) {
  size_t at = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t comma = i + 1 < values.size() ? text.find(u',', at) : text.size();
    if (comma == std::u16string_view::npos) return false;
    if (!cf::ParseBoundedInt(text.substr(at, comma - at), 0, INT32_MAX, values[i])) return false;
    at = comma + 1;
  }
  return true;
}

std::u16string AnchorText(const std::array<int32_t, 8>& values) {
  std::u16string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += u", ";
    text += IntToString(values[i]);
  }
  return text;
}

// Moves or removes one note shape of a VML drawing; true when it changed.
bool ShiftNote(cf::xml::Node drawing, cf::xml::Node shape, const Shift& shift) {
  const cf::xml::Node data = ChildNamed(shape, u"ClientData");
  std::u16string type;
  if (!data || data.GetAttribute(u"ObjectType", type) != S_OK || type != u"Note") return false;
  cf::xml::Node cellElement = ChildNamed(data, shift.columns ? u"Column" : u"Row");
  int32_t cell = 0;
  if (!cellElement || !cf::ParseBoundedInt(cellElement.Text(), 0, shift.band.last, cell)) return false;
  const int32_t before = cell;
  if (!shift.band.MoveCell(cell)) {
    drawing.RemoveChild(shape);
    return true;
  }
  bool changed = false;
  if (cell != before) {
    SetElementText(cellElement, IntToString(cell));
    changed = true;
  }
  // The box moves as an object anchored at two corners.
  cf::xml::Node anchorElement = ChildNamed(data, u"Anchor");
  std::array<int32_t, 8> anchor{};
  if (anchorElement && ParseAnchor(anchorElement.Text(), anchor)) {
    const std::array<int32_t, 8> was = anchor;
    const size_t at = shift.columns ? 0 : 2;
    shift.band.Move(anchor[at], anchor[at + 1]);
    shift.band.Move(anchor[at + 4], anchor[at + 5]);
    if (anchor != was) {
      SetElementText(anchorElement, AnchorText(anchor));
      changed = true;
    }
  }
  return changed;
}

int ShiftNotesIn(cf::xml::Node drawing, const Shift& shift) {
  int changed = 0;
  for (const cf::xml::Node& child : drawing.Children())
    if (child.Type() == cf::xml::NODE_ELEMENT && child.LocalName() == u"shape" && ShiftNote(drawing, child, shift))
      ++changed;
  return changed;
}

// The notes of a VML drawing part, which is normally kept as bytes.
void ShiftVmlPart(CXmlsEntry& part, const Shift& shift) {
  if (part.IsXml()) {
    ShiftNotesIn(part.GetRoot(), shift);
    return;
  }
  const uint8_t* bytes = part.GetRawBytes();
  const uint32_t size = part.GetRawCount();
  if (!bytes || size == 0) return;
  cf::xml::Document document = cf::xml::Document::Create();
  if (document.Load(bytes, size) != S_OK || !document.DocumentElement()) return;
  if (ShiftNotesIn(document.DocumentElement(), shift) == 0) return;
  std::string text;
  if (document.Save(text) != S_OK) return;
  // A drawing written without a declaration is kept without one.
  const std::string_view original(reinterpret_cast<const char*>(bytes), size);
  if (original.find("<?xml") != 0 && text.rfind("<?xml", 0) == 0) {
    const size_t end = text.find("?>");
    size_t from = end == std::string::npos ? 0 : end + 2;
    while (from < text.size() && (text[from] == '\r' || text[from] == '\n')) ++from;
    text.erase(0, from);
  }
  part.SetRawBytes(text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

int ShiftCellComments(CXlsxSheetData& sheet, bool columns, int32_t first, int32_t count) {
  CT_Relationships* relations = sheet.GetRelations();
  if (!relations || count == 0) return 0;
  const Shift shift{columns, AnchorBand{first, count, columns ? kLastSheetColumn : kLastSheetRow}};
  std::vector<CXmlsEntry*> drawings;
  int touched = 0;
  for (int i = 0; i < relations->GetRelationshipCount(); ++i) {
    const CT_Relationship* relationship = relations->GetRelationship(i);
    CXmlsEntry* part = relationship->m_part;
    if (!part || relationship->IsExternal()) continue;
    const std::u16string_view type = TypeName(relationship->GetType());
    if (type == u"vmlDrawing") {
      drawings.push_back(part);
    } else if (type == u"comments" && part->IsXml()) {
      if (cf::xml::Node list = ChildNamed(part->GetRoot(), u"commentList"))
        touched += ShiftRefElements(list, u"comment", shift);
    } else if (type == u"threadedComment" && part->IsXml()) {
      touched += ShiftRefElements(part->GetRoot(), u"threadedComment", shift);
    }
  }
  // The drawings are read only when a comment moved: an edit that leaves
  // every comment where it was costs no VML parse.
  if (touched == 0) return 0;
  for (CXmlsEntry* part : drawings) ShiftVmlPart(*part, shift);
  return touched;
}
