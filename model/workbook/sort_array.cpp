// The sorted-array search.
#include "model/workbook/sort_array.h"

#include <cstdint>

int CSortArray::Compare(const void* item, const void* key) const { return 0; }

int CSortArray::SearchPointers(const void* key, int mode, const void* const* items, size_t count) const {
  // Positions are returned as int, so larger counts are refused; an empty array gives -1 in every
  // mode.
  if (count < 1 || count > static_cast<size_t>(INT32_MAX)) return -1;
  const int n = static_cast<int>(count);
  int low = 0;
  int high = n;
  int middle = n / 2;
  bool found = false;
  while (middle != low) {
    const int c = Compare(items[middle], key);
    if (c == 0) {
      found = true;
      break;
    }
    if (c > 0) {
      high = middle;
    } else {
      low = middle;
    }
    middle = (low + high) / 2;
  }
  // The loop can stop on an item it has not compared: with one item, middle and low are both 0 and
  // the loop is skipped.
  if (!found && Compare(items[middle], key) == 0) found = true;

  if (mode == kExact) return found ? middle : -1;
  if (mode == kFirstEqual && found) {
    // The first of the run of equal items, by bisection below `middle`.
    int lo = 0;
    // For 2, 5, 5, 7 and key 5, middle is 2; the range 0 to 2 narrows to 1.
    int hi = middle;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (Compare(items[mid], key) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // Insertion point: the first item that sorts after the key.
  int lo = 0;
  int hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (Compare(items[mid], key) <= 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // When nothing sorts after the key, -1 makes InsertAt append.
  return lo < n ? lo : -1;
}
