// One row or column band edit as objects anchored to cells see it: where a
// corner of an anchor goes, and where a cell goes or whether it goes away.
#pragma once

#include <algorithm>
#include <cstdint>

// `count` cells inserted in front of `first` (count > 0) or deleted from
// `first` on (count < 0); `last` is the axis's last cell on the sheet.
struct AnchorBand {
  int32_t first = 0;
  int32_t count = 0;
  int32_t last = 0;

  // Where a corner's cell and offset go: pushed no further than the sheet's
  // end, and to the band's start when the band deleted its cell.
  void Move(int32_t& cell, int32_t& offset) const {
    if (cell < first) return;
    if (count > 0) {
      cell = static_cast<int32_t>(std::min<int64_t>(int64_t{cell} + count, last));
      return;
    }
    if (int64_t{cell} < int64_t{first} - count) {
      cell = first;
      offset = 0;
    } else {
      cell += count;
    }
  }

  // Where a cell goes; false when it is deleted or pushed off the sheet.
  bool MoveCell(int32_t& cell) const {
    if (cell < first) return true;
    if (count > 0) {
      if (int64_t{cell} + count > last) return false;
      cell += count;
      return true;
    }
    if (int64_t{cell} < int64_t{first} - count) return false;
    cell += count;
    return true;
  }
};
