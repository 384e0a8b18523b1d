// CSortArray: binary search and sorted insertion over arrays of object
// pointers, ordered by the searching object's Compare.
#pragma once

#include <cstddef>
#include <vector>

// One search over any array of object pointers, ordered by the virtual
// Compare of the object that searches.
class CSortArray {
 public:
  // Search modes.
  static constexpr int kExact = 0;       // any equal item, or -1
  static constexpr int kFirstEqual = 1;  // the first of the equal items, else as kInsertion
  static constexpr int kInsertion = 2;   // the first item after the key, -1 when none (append)

  CSortArray() = default;
  virtual ~CSortArray() = default;

  // Negative when `item` sorts before `key`, 0 when equal, positive when after.
  // The base treats everything as equal.
  virtual int Compare(const void* item, const void* key) const;

  // Index by mode (see above), or -1.
  int SearchPointers(const void* key, int mode, const void* const* items, size_t count) const;

  template <class T>
  int Search(const void* key, int mode, const std::vector<T*>& array) const {
    return SearchPointers(key, mode, reinterpret_cast<const void* const*>(array.data()), array.size());
  }
  // Inserts at `index` when 0 <= index < size, else appends; returns the index used.
  template <class T>
  static int InsertAt(T* item, int index, std::vector<T*>& array) {
    if (index >= 0 && static_cast<size_t>(index) < array.size()) {
      array.insert(array.begin() + index, item);
      return index;
    }
    array.push_back(item);
    return static_cast<int>(array.size() - 1);
  }
  // Inserts after every item equal to it.
  template <class T>
  int InsertSorted(T* item, std::vector<T*>& array) const {
    return InsertAt(item, Search(item, kInsertion, array), array);
  }
};
