// The drawing's top-level objects, by their anchors.
#include "model/drawing/drawing_part.h"

// Counts and fetches the two-cell anchors among the root's items. Both methods walk the same list
// and skip other kinds, so the indexes below the count are the valid ones.
int CXlsxDrawing::GetAnchorCount() const {
  if (!m_root) return 0;
  int count = 0;
  for (CXlsxBase* item : m_root->GetItems()) count += dynamic_cast<CT_twoCellAnchor*>(item) != nullptr;
  return count;
}

CT_twoCellAnchor* CXlsxDrawing::GetAnchor(int index) const {
  if (!m_root || index < 0) return nullptr;
  for (CXlsxBase* item : m_root->GetItems()) {
    auto* anchor = dynamic_cast<CT_twoCellAnchor*>(item);
    // The index drops only when an anchor is met, so for items other, anchor, anchor the index 1
    // gives the third item.
    if (anchor && index-- == 0) return anchor;
  }
  return nullptr;
}
