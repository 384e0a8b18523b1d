// The sorted arrays of the sheet data, whose interface is the part of
// std::vector's the sheet data uses:
// - SlotArray (the cells of a row, which readers take as one contiguous
//   span): free room at both ends, so that a row filled from right to left
//   inserts at the front as cheaply as one filled from left to right
//   appends; an insertion inside moves the shorter side.
// - GapArray (the rows): its free room is a gap that follows the last
//   insertion or deletion, so that rows made one after another at any place
//   (a sheet filled top-down or bottom-up, a band filled between rows that
//   stay) cost O(1) each, whatever the sheet holds around them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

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

// T as for SlotArray. Elements are reached by index; iterators are indexes.
template <class T>
class GapArray {
  template <bool Const>
  class Iterator {
    using Array = std::conditional_t<Const, const GapArray, GapArray>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;

    Iterator() = default;
    Iterator(Array* array, ptrdiff_t index) : m_array(array), m_index(index) {}
    operator Iterator<true>() const { return {m_array, m_index}; }

    reference operator*() const { return (*m_array)[static_cast<size_t>(m_index)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return ++m_index, *this; }
    Iterator& operator--() { return --m_index, *this; }
    Iterator operator++(int) { return {m_array, m_index++}; }
    Iterator operator--(int) { return {m_array, m_index--}; }
    Iterator& operator+=(difference_type n) { return m_index += n, *this; }
    Iterator& operator-=(difference_type n) { return m_index -= n, *this; }
    friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
    friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
    friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_index - b.m_index; }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.m_index <=> b.m_index; }
    ptrdiff_t Index() const { return m_index; }

   private:
    Array* m_array = nullptr;
    ptrdiff_t m_index = 0;
  };

 public:
  using value_type = T;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  GapArray() = default;
  GapArray(const GapArray&) = delete;
  GapArray& operator=(const GapArray&) = delete;
  GapArray(GapArray&& other) noexcept
      : m_store(std::move(other.m_store)),
        m_gapStart(std::exchange(other.m_gapStart, 0)),
        m_gapSize(std::exchange(other.m_gapSize, 0)) {
    other.m_store.clear();
  }
  GapArray& operator=(GapArray&& other) noexcept {
    if (this != &other) {
      m_store = std::move(other.m_store);
      m_gapStart = std::exchange(other.m_gapStart, 0);
      m_gapSize = std::exchange(other.m_gapSize, 0);
      other.m_store.clear();
    }
    return *this;
  }

  size_t size() const { return m_store.size() - m_gapSize; }
  bool empty() const { return size() == 0; }
  T& operator[](size_t i) { return m_store[i < m_gapStart ? i : i + m_gapSize]; }
  const T& operator[](size_t i) const { return m_store[i < m_gapStart ? i : i + m_gapSize]; }
  T& back() { return (*this)[size() - 1]; }
  const T& back() const { return (*this)[size() - 1]; }
  iterator begin() { return {this, 0}; }
  iterator end() { return {this, static_cast<ptrdiff_t>(size())}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<ptrdiff_t>(size())}; }

  void push_back(T&& value) { insert(end(), std::move(value)); }

  // visit(element) for the elements [a, b), straight over the store.
  template <class Visit>
  void ForEachIn(size_t a, size_t b, Visit&& visit) {
    const size_t split = std::min(std::max(a, m_gapStart), b);
    for (size_t i = a; i < split; ++i) visit(m_store[i]);
    for (size_t i = split + m_gapSize, end = b + m_gapSize; i < end; ++i) visit(m_store[i]);
  }

  // Inserts before `at`: the gap moves there first.
  iterator insert(const_iterator at, T&& value) {
    const size_t i = static_cast<size_t>(at.Index());
    if (m_gapSize == 0) {
      Regrow(i, size() + 8);
    } else {
      MoveGap(i);
    }
    m_store[m_gapStart++] = std::move(value);
    --m_gapSize;
    return {this, static_cast<ptrdiff_t>(i)};
  }

  // Deletes [first, last): they join the gap.
  iterator erase(const_iterator first, const_iterator last) {
    const size_t a = static_cast<size_t>(first.Index());
    const size_t count = static_cast<size_t>(last.Index()) - a;
    if (count == 0) return {this, static_cast<ptrdiff_t>(a)};
    MoveGap(a);
    for (size_t k = 0; k < count; ++k) m_store[m_gapStart + m_gapSize + k] = T();
    m_gapSize += count;
    return {this, static_cast<ptrdiff_t>(a)};
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }

  void clear() {
    m_store.clear();
    m_gapStart = m_gapSize = 0;
  }
  void reserve(size_t n) {
    if (n > size() && n - size() > m_gapSize) Regrow(size(), n - size());
  }
  void shrink_to_fit() {
    MoveGap(size());
    m_store.resize(size());
    m_store.shrink_to_fit();
    m_gapSize = 0;
  }

 private:
  // The gap starts before the element of index `to` afterwards.
  void MoveGap(size_t to) {
    if (to < m_gapStart) {
      std::move_backward(m_store.begin() + static_cast<ptrdiff_t>(to),
                         m_store.begin() + static_cast<ptrdiff_t>(m_gapStart),
                         m_store.begin() + static_cast<ptrdiff_t>(m_gapStart + m_gapSize));
    } else if (to > m_gapStart) {
      std::move(m_store.begin() + static_cast<ptrdiff_t>(m_gapStart + m_gapSize),
                m_store.begin() + static_cast<ptrdiff_t>(to + m_gapSize),
                m_store.begin() + static_cast<ptrdiff_t>(m_gapStart));
    }
    m_gapStart = to;
  }
  // A new store with a gap of at least `room` (and as much as the elements
  // take) before the element of index `at`.
  void Regrow(size_t at, size_t room) {
    const size_t count = size();
    room = std::max(room, count);
    std::vector<T> store(count + room);
    for (size_t i = 0; i < count; ++i) store[i < at ? i : i + room] = std::move((*this)[i]);
    m_store = std::move(store);
    m_gapStart = at;
    m_gapSize = room;
  }

  std::vector<T> m_store;
  size_t m_gapStart = 0;
  size_t m_gapSize = 0;
};

}  // namespace cf
