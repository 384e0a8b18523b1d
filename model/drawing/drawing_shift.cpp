// The drawing's anchors follow rows and columns inserted into or deleted
// from its sheet. The markers are read and written through their ordered
// children, so typed anchors and those the model carries untyped (inside
// alternate content) move alike.
#include <algorithm>
#include <unordered_set>

#include "model/drawing/anchor_band.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/number_text.h"

namespace {

// The cell and offset children of a marker along the edited axis, with
// their values. Only a child whose content is its plain text is written.
struct MarkerAxis {
  CXlsxBase* cellElement = nullptr;
  CXlsxBase* offsetElement = nullptr;
  int32_t cell = 0;
  int32_t offset = 0;

  bool Read(CXlsxBase* marker, bool columns) {
    if (!marker) return false;
    const int at = marker->FindChild(columns ? u"col" : u"row");
    const int offAt = marker->FindChild(columns ? u"colOff" : u"rowOff");
    cellElement = marker->GetChildEntry(at);
    offsetElement = marker->GetChildEntry(offAt);
    if (!IsPlainText(cellElement) || (offsetElement && !IsPlainText(offsetElement))) return false;
    cell = ParseLeadingInt32(cellElement->GetText());
    offset = offsetElement ? ParseLeadingInt32(offsetElement->GetText()) : 0;
    return true;
  }

  // Writes what changed; true when anything did.
  bool Write(int32_t newCell, int32_t newOffset, bool columns) {
    bool changed = false;
    if (newCell != cell) {
      cellElement->SetText(IntToString(newCell));
      changed = true;
    }
    if (offsetElement && newOffset != offset) {
      offsetElement->SetText(IntToString(newOffset));
      changed = true;
    }
    if (changed) {
      // The marker's numeric copies, where the reader made them.
      if (auto* marker = dynamic_cast<CT_from*>(cellElement->GetParent())) {
        int32_t& cellValue = columns ? marker->colValue : marker->rowValue;
        int32_t& offsetValue = columns ? marker->colOffValue : marker->rowOffValue;
        if (cellValue != -1) cellValue = newCell;
        if (offsetValue != -1 && offsetElement) offsetValue = newOffset;
      }
    }
    return changed;
  }

  static bool IsPlainText(const CXlsxBase* element) {
    return element && element->IsElement() && element->GetChildEntryCount() == 0;
  }
};

bool IsAnchorName(std::u16string_view local) { return local == u"twoCellAnchor" || local == u"oneCellAnchor"; }

// A marker of an anchor: the typed view the records are read from, else
// the first child of that name.
CXlsxBase* Marker(CXlsxBase& anchor, bool to) {
  if (auto* typed = dynamic_cast<CT_twoCellAnchor*>(&anchor)) return to ? typed->to : typed->from;
  return anchor.GetChildEntry(anchor.FindChild(to ? u"to" : u"from"));
}

// Moves one anchor; true when a marker changed.
bool ShiftAnchor(CXlsxBase& anchor, bool columns, const AnchorBand& band) {
  const bool twoCell = anchor.GetLocalName() == u"twoCellAnchor";
  const std::u16string_view editAs = twoCell ? anchor.GetAttribute(u"editAs") : u"oneCell";
  if (editAs == u"absolute") return false;
  MarkerAxis from, to;
  if (!from.Read(Marker(anchor, false), columns)) return false;
  const bool hasTo = twoCell && to.Read(Marker(anchor, true), columns);
  int32_t fromCell = from.cell, fromOffset = from.offset;
  band.Move(fromCell, fromOffset);
  bool changed = from.Write(fromCell, fromOffset, columns);
  if (!hasTo) return changed;
  int32_t toCell = to.cell, toOffset = to.offset;
  if (editAs == u"oneCell") {
    // The object keeps its size: the far corner goes as many cells.
    const int64_t moved = int64_t{to.cell} + (int64_t{fromCell} - from.cell);
    toCell = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, band.last));
  } else {
    band.Move(toCell, toOffset);
  }
  changed = to.Write(toCell, toOffset, columns) || changed;
  return changed;
}

}  // namespace

int CXlsxDrawing::ShiftAnchors(bool columns, int32_t first, int32_t count) {
  if (!m_root || !m_root->IsReadComplete() || count == 0) return 0;
  const AnchorBand band{first, count, columns ? kLastSheetColumn : kLastSheetRow};
  std::unordered_set<const CXlsxBase*> moved;
  const auto shift = [&](CXlsxBase* anchor) {
    if (anchor && anchor->IsElement() && IsAnchorName(anchor->GetLocalName()) &&
        ShiftAnchor(*anchor, columns, band))
      moved.insert(anchor);
  };
  for (int i = 0; i < m_root->GetChildEntryCount(); ++i) {
    CXlsxBase* entry = m_root->GetChildEntry(i);
    if (!entry || !entry->IsElement()) continue;
    if (entry->GetLocalName() != u"AlternateContent") {
      shift(entry);
      continue;
    }
    // Each branch holds its own copy of the object.
    for (int b = 0; b < entry->GetChildEntryCount(); ++b) {
      CXlsxBase* branch = entry->GetChildEntry(b);
      if (!branch || !branch->IsElement()) continue;
      for (int k = 0; k < branch->GetChildEntryCount(); ++k) shift(branch->GetChildEntry(k));
    }
  }
  if (moved.empty()) return 0;
  for (size_t i = 0; i < m_shapes.size() && i < m_shapeAnchors.size(); ++i) {
    const CT_twoCellAnchor* anchor = m_shapeAnchors[i];
    if (anchor && moved.count(anchor)) ReadAnchorCorners(*anchor, m_shapes[i]->from, m_shapes[i]->to);
  }
  return static_cast<int>(moved.size());
}
