// CSegmentedArray: a list of fixed-size elements kept in zero-filled blocks
// of N, created when an index first reaches them. Elements never move, so
// callers keep pointers to them across later growth; memory is given back
// only when the list goes.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T, int32_t N>
class CSegmentedArray {
  static_assert(N > 0, "a block holds at least one element");
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>,
                "elements are plain values that read as zero bytes when new");

 public:
  CSegmentedArray() { m_blocks.push_back(NewBlock()); }
  CSegmentedArray(const CSegmentedArray&) = delete;
  CSegmentedArray& operator=(const CSegmentedArray&) = delete;
  // A move takes the blocks (elements keep their addresses); the source is
  // left as a new list.
  CSegmentedArray(CSegmentedArray&& other) noexcept { *this = std::move(other); }
  CSegmentedArray& operator=(CSegmentedArray&& other) noexcept {
    if (this != &other) {
      m_blocks = std::move(other.m_blocks);
      m_count = std::exchange(other.m_count, 0);
      m_lastIndex = std::exchange(other.m_lastIndex, -1);
      m_lastElement = std::exchange(other.m_lastElement, nullptr);
      other.m_blocks.clear();
      other.m_blocks.push_back(NewBlock());
    }
    return *this;
  }

  // Element i, creating every missing block up to it; a new element reads
  // as all zero bytes. A negative index is refused: null.
  T* GetAt(int32_t i) {
    if (i < 0) return nullptr;
    if (i == m_lastIndex) return m_lastElement;
    if (i >= m_count) m_count = i + 1;
    // The blocks are kept in a directory, so an access costs no walk along
    // the chain.
    const size_t block = static_cast<size_t>(i / N);
    while (m_blocks.size() <= block) m_blocks.push_back(NewBlock());
    m_lastIndex = i;
    m_lastElement = &m_blocks[block]->items[i % N];
    return m_lastElement;
  }

  // One more than the highest index ever reached; 0 when new.
  int32_t GetCount() const { return m_count; }
  // The number of blocks held.
  size_t GetBlockCount() const { return m_blocks.size(); }

 private:
  struct Block {
    T items[N];
  };
  static std::unique_ptr<Block> NewBlock() { return std::unique_ptr<Block>(new Block()); }  // zero-filled

  std::vector<std::unique_ptr<Block>> m_blocks;
  int32_t m_count = 0;
  int32_t m_lastIndex = -1;
  T* m_lastElement = nullptr;
};
