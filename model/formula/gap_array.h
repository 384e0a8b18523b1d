// A sorted array whose free room is a gap that follows the last insertion
// or deletion, so that elements made one after another at any place (rows
// of a sheet filled top-down or bottom-up, a band filled between rows that
// stay) cost O(1) each, whatever the array holds around them. With a key
// shift, the keys of the elements after the gap are held relative to one
// pending amount, so that adding to the keys of every element from an index
// on (rows inserted above them) costs only the gap's move there, not a pass
// over those elements. Its interface is the part of std::vector's its users
// need.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace cf {

// A GapArray whose elements have no key to shift.
struct NoKeyShift {};

// T must be default-constructible and movable; a default T holds nothing
// (slots in the gap are default T's). Elements are reached by index;
// iterators are indexes.
// KeyShift, when given, has `static void Add(T&, int64_t delta)`, which adds
// delta to the element's key: then ShiftKeysFrom moves the keys of every
// element from an index on lazily. Every element reached through
// operator[], the iterators or back() has its true key: the pending amount
// is brought, in place, into the elements after the gap up to that one (so
// references stay valid, and a read just below the last edit costs little);
// Stored and Pending read an element without that.
template <class T, class KeyShift = NoKeyShift>
class GapArray {
  static constexpr bool kShifts = !std::is_same_v<KeyShift, NoKeyShift>;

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
        m_gapSize(std::exchange(other.m_gapSize, 0)),
        m_pending(std::exchange(other.m_pending, 0)),
        m_settledEnd(std::exchange(other.m_settledEnd, 0)) {
    other.m_store.clear();
  }
  GapArray& operator=(GapArray&& other) noexcept {
    if (this != &other) {
      m_store = std::move(other.m_store);
      m_gapStart = std::exchange(other.m_gapStart, 0);
      m_gapSize = std::exchange(other.m_gapSize, 0);
      m_pending = std::exchange(other.m_pending, 0);
      m_settledEnd = std::exchange(other.m_settledEnd, 0);
      other.m_store.clear();
    }
    return *this;
  }

  size_t size() const { return m_store.size() - m_gapSize; }
  bool empty() const { return size() == 0; }
  T& operator[](size_t i) {
    if (i >= m_gapStart) SettleThrough(i + m_gapSize);
    return m_store[i < m_gapStart ? i : i + m_gapSize];
  }
  const T& operator[](size_t i) const {
    if (i >= m_gapStart) SettleThrough(i + m_gapSize);
    return m_store[i < m_gapStart ? i : i + m_gapSize];
  }
  // The element as held: its key is short of the true one by Pending(i).
  T& Stored(size_t i) { return m_store[i < m_gapStart ? i : i + m_gapSize]; }
  const T& Stored(size_t i) const { return m_store[i < m_gapStart ? i : i + m_gapSize]; }
  int64_t Pending(size_t i) const { return i < m_gapStart || i + m_gapSize < m_settledEnd ? 0 : m_pending; }

  // The gap moves before the element of index i (at most the size): the
  // elements before it hold their true keys, at the cost of the move only.
  void MoveGapTo(size_t i) { MoveGap(std::min(i, size())); }

  // Adds delta to the key of every element from index i on: the gap moves
  // there and the elements after it take the amount as pending.
  void ShiftKeysFrom(size_t i, int64_t delta) {
    static_assert(kShifts, "the elements have no key to shift");
    if (i >= size() || delta == 0) return;
    MoveGap(i);
    // The elements after the gap that hold their true keys hold them
    // relative again, so that all of them take the new amount at once.
    if (m_pending != 0) {
      for (size_t s = GapEnd(); s < m_settledEnd; ++s) KeyShift::Add(m_store[s], -m_pending);
    }
    m_settledEnd = GapEnd();
    m_pending += delta;
  }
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
    if (b > m_gapStart) SettleThrough(b - 1 + m_gapSize);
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
    m_settledEnd = std::max(m_settledEnd, GapEnd());
    if (GapEnd() == m_store.size()) m_pending = 0;
    return {this, static_cast<ptrdiff_t>(a)};
  }
  iterator erase(const_iterator at) { return erase(at, at + 1); }

  void clear() {
    m_store.clear();
    m_gapStart = m_gapSize = 0;
    m_pending = 0;
    m_settledEnd = 0;
  }
  void reserve(size_t n) {
    if (n > size() && n - size() > m_gapSize) Regrow(size(), n - size());
  }
  void shrink_to_fit() {
    MoveGap(size());
    m_store.resize(size());
    m_store.shrink_to_fit();
    m_gapSize = 0;
    m_settledEnd = m_store.size();
  }

 private:
  size_t GapEnd() const { return m_gapStart + m_gapSize; }
  // The elements after the gap are in two runs: those before m_settledEnd
  // (in the store) hold their true keys, the others hold them less the
  // pending amount. The amount brought into the elements up to the store
  // position `s`, in place.
  void SettleThrough(size_t s) const {
    if constexpr (kShifts) {
      if (m_pending == 0 || s < m_settledEnd) return;
      for (size_t k = m_settledEnd; k <= s; ++k) KeyShift::Add(m_store[k], m_pending);
      m_settledEnd = s + 1;
    }
  }
  // Every element after the gap brought up to its true key.
  void Settle() const {
    if (!m_store.empty()) SettleThrough(m_store.size() - 1);
    m_pending = 0;
    m_settledEnd = GapEnd();
  }
  // The gap starts before the element of index `to` afterwards. Elements
  // that cross it to the front take the pending amount if they wait for
  // it; those that cross to the back hold true keys and join the settled
  // run, which starts at the gap.
  void MoveGap(size_t to) {
    if (to < m_gapStart) {
      std::move_backward(m_store.begin() + static_cast<ptrdiff_t>(to),
                         m_store.begin() + static_cast<ptrdiff_t>(m_gapStart),
                         m_store.begin() + static_cast<ptrdiff_t>(m_gapStart + m_gapSize));
    } else if (to > m_gapStart) {
      SettleThrough(to + m_gapSize - 1);
      std::move(m_store.begin() + static_cast<ptrdiff_t>(m_gapStart + m_gapSize),
                m_store.begin() + static_cast<ptrdiff_t>(to + m_gapSize),
                m_store.begin() + static_cast<ptrdiff_t>(m_gapStart));
    }
    m_gapStart = to;
    m_settledEnd = std::max(m_settledEnd, GapEnd());
    // With no element after the gap, nothing is pending.
    if (GapEnd() == m_store.size()) m_pending = 0;
  }
  // A new store with a gap of at least `room` (and as much as the elements
  // take) before the element of index `at`.
  void Regrow(size_t at, size_t room) {
    Settle();
    const size_t count = size();
    room = std::max(room, count);
    std::vector<T> store(count + room);
    for (size_t i = 0; i < count; ++i) store[i < at ? i : i + room] = std::move((*this)[i]);
    m_store = std::move(store);
    m_gapStart = at;
    m_gapSize = room;
    m_settledEnd = GapEnd();
  }

  // Mutable: reading an element brings the pending amount in, which
  // changes how the keys are held, not what they are.
  mutable std::vector<T> m_store;
  size_t m_gapStart = 0;
  size_t m_gapSize = 0;
  mutable int64_t m_pending = 0;
  mutable size_t m_settledEnd = 0;  // see SettleThrough
};

}  // namespace cf
