// The sorted arrays of the sheet data, whose interface is the part of
// std::vector's the sheet data uses:
// - SlotArray (the cells of a row, which readers take as one contiguous
//   span): free room at both ends, so that a row filled from right to left
//   inserts at the front as cheaply as one filled from left to right
//   appends; an insertion inside moves the shorter side.
// - GapArray (the rows, in model/formula/gap_array.h, which the book's
//   index of formula cells uses too).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "model/formula/gap_array.h"

namespace cf {

// T must be default-constructible and movable; a default T holds nothing
// (slots outside the elements are default T's).
template <class T>
class SlotArray {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SlotArray() = default;
  SlotArray(const SlotArray&) = delete;
  SlotArray& operator=(const SlotArray&) = delete;
  SlotArray(SlotArray&& other) noexcept
      : m_store(std::move(other.m_store)),
        m_first(std::exchange(other.m_first, 0)),
        m_last(std::exchange(other.m_last, 0)) {
    other.m_store.clear();
  }
  SlotArray& operator=(SlotArray&& other) noexcept {
    if (this != &other) {
      m_store = std::move(other.m_store);
      m_first = std::exchange(other.m_first, 0);
      m_last = std::exchange(other.m_last, 0);
      other.m_store.clear();
    }
    return *this;
  }

  size_t size() const { return m_last - m_first; }
  bool empty() const { return m_last == m_first; }
  T* data() { return m_store.data() + m_first; }
  const T* data() const { return m_store.data() + m_first; }
  T* begin() { return data(); }
  T* end() { return m_store.data() + m_last; }
  const T* begin() const { return data(); }
  const T* end() const { return m_store.data() + m_last; }
  T& operator[](size_t i) { return m_store[m_first + i]; }
  const T& operator[](size_t i) const { return m_store[m_first + i]; }
  T& front() { return m_store[m_first]; }
  T& back() { return m_store[m_last - 1]; }
  const T& back() const { return m_store[m_last - 1]; }

  void push_back(T&& value) { insert(end(), std::move(value)); }
  void push_back(const T& value) { insert(end(), T(value)); }

  // Inserts before `at`; the side of the array that is shorter from there
  // moves by one.
  T* insert(const T* at, T&& value) {
    size_t i = static_cast<size_t>(at - begin());
    const size_t n = size();
    const bool front = i < n - i;
    if (front ? m_first == 0 : m_last == m_store.size()) Regrow(n + 1);
    T* p;
    if (front) {
      T* first = data();
      std::move(first, first + i, first - 1);
      --m_first;
      p = data() + i;
    } else {
      T* from = data() + i;
      std::move_backward(from, end(), end() + 1);
      ++m_last;
      p = from;
    }
    *p = std::move(value);
    return p;
  }

  // Deletes [first, last); the shorter side moves in.
  T* erase(const T* first, const T* last) {
    const size_t a = static_cast<size_t>(first - begin());
    const size_t b = static_cast<size_t>(last - begin());
    const size_t count = b - a;
    if (count == 0) return begin() + a;
    if (a < size() - b) {
      T* base = data();
      std::move_backward(base, base + a, base + b);
      for (size_t k = 0; k < count; ++k) base[k] = T();
      m_first += static_cast<uint32_t>(count);
      return data() + a;
    }
    T* base = data();
    std::move(base + b, end(), base + a);
    for (T* p = end() - count; p != end(); ++p) *p = T();
    m_last -= static_cast<uint32_t>(count);
    return data() + a;
  }
  T* erase(const T* at) { return erase(at, at + 1); }

  void clear() {
    m_store.clear();
    m_first = m_last = 0;
  }
  void reserve(size_t n) {
    if (n > m_store.size()) Regrow(n);
  }
  void shrink_to_fit() {
    if (m_store.size() == size()) return;
    std::vector<T> store(size());
    std::move(begin(), end(), store.begin());
    m_store = std::move(store);
    m_first = 0;
    m_last = static_cast<uint32_t>(m_store.size());
  }
  template <class It>
  void assign(It first, It last) {
    clear();
    m_store.assign(first, last);
    m_last = static_cast<uint32_t>(m_store.size());
  }

 private:
  // Room for at least `n` elements and as much again, split between the two
  // ends, so that a run of insertions at either end costs O(1) each.
  void Regrow(size_t n) {
    const size_t count = size();
    const size_t capacity = 2 * std::max(n, count) + 8;
    std::vector<T> store(capacity);
    const size_t first = (capacity - count) / 2;
    std::move(begin(), end(), store.begin() + static_cast<ptrdiff_t>(first));
    m_store = std::move(store);
    m_first = static_cast<uint32_t>(first);
    m_last = static_cast<uint32_t>(first + count);
  }

  std::vector<T> m_store;
  uint32_t m_first = 0;
  uint32_t m_last = 0;
};

}  // namespace cf
