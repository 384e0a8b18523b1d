// The chunked arena of the compact rows' blocks.
#include "model/worksheet/block_arena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace cf {

BlockArena::BlockArena(BlockArena&& other) noexcept
    : m_chunks(std::move(other.m_chunks)),
      m_next(std::exchange(other.m_next, nullptr)),
      m_end(std::exchange(other.m_end, nullptr)),
      m_last(std::exchange(other.m_last, nullptr)),
      m_chunkBytes(std::exchange(other.m_chunkBytes, 0)),
      m_countAt(std::exchange(other.m_countAt, kLeastWaste)),
      m_nextChunk(std::exchange(other.m_nextChunk, kFirstChunkBytes)) {
  other.m_chunks.clear();
  std::copy(std::begin(other.m_free), std::end(other.m_free), std::begin(m_free));
  std::fill(std::begin(other.m_free), std::end(other.m_free), nullptr);
}

BlockArena& BlockArena::operator=(BlockArena&& other) noexcept {
  if (this != &other) {
    m_chunks = std::move(other.m_chunks);
    other.m_chunks.clear();
    m_next = std::exchange(other.m_next, nullptr);
    m_end = std::exchange(other.m_end, nullptr);
    m_last = std::exchange(other.m_last, nullptr);
    m_chunkBytes = std::exchange(other.m_chunkBytes, 0);
    m_countAt = std::exchange(other.m_countAt, kLeastWaste);
    m_nextChunk = std::exchange(other.m_nextChunk, kFirstChunkBytes);
    std::copy(std::begin(other.m_free), std::end(other.m_free), std::begin(m_free));
    std::fill(std::begin(other.m_free), std::end(other.m_free), nullptr);
  }
  return *this;
}

char* BlockArena::Allocate(size_t bytes) {
  const size_t rounded = Rounded(std::max<size_t>(bytes, 1));
  if (rounded >= kLargeBlock) {
    // A chunk of its own; the current chunk stays current.
    m_chunks.push_back({std::unique_ptr<char[]>(new char[rounded]), rounded});
    m_chunkBytes += rounded;
    return m_chunks.back().data.get();
  }
  if (char* reused = TakeFree(rounded)) return reused;
  if (static_cast<size_t>(m_end - m_next) < rounded) {
    const size_t size = std::max(m_nextChunk, rounded);
    m_nextChunk = std::min(kChunkBytes, m_nextChunk * 2);
    m_chunks.push_back({std::unique_ptr<char[]>(new char[size]), size});
    m_chunkBytes += size;
    m_next = m_chunks.back().data.get();
    m_end = m_next + size;
  }
  m_last = m_next;
  m_next += rounded;
  return m_last;
}

bool BlockArena::Extend(char* data, size_t size, size_t bytes) {
  if (!data || data != m_last || m_last + Rounded(size) != m_next) return false;
  const size_t rounded = Rounded(bytes);
  if (rounded >= kLargeBlock || rounded > static_cast<size_t>(m_end - m_last)) return false;
  m_next = m_last + rounded;
  return true;
}

namespace {

// The exponent of the highest bit of n (n > 0).
int HighBit(size_t n) {
  int e = 0;
  while (n >>= 1) ++e;
  return e;
}

}  // namespace

int BlockArena::ClassOf(size_t rounded) {
  // Eight classes per doubling from 16 bytes: the highest bit and the three
  // below it.
  const int e = HighBit(rounded);
  return (e - 4) * 8 + static_cast<int>((rounded >> (e - 3)) & 7);
}

size_t BlockArena::ClassSize(int k) { return (size_t{8} + static_cast<size_t>(k % 8)) << (k / 8 + 1); }

size_t BlockArena::ClassRoom(size_t bytes) {
  const size_t rounded = Rounded(std::max<size_t>(bytes, sizeof(FreeBlock)));
  if (rounded >= kLargeBlock) return rounded;
  const int k = ClassOf(rounded);
  return ClassSize(k) < rounded ? ClassSize(k + 1) : rounded;
}

void BlockArena::Release(char* data, size_t size) {
  if (!data) return;
  const size_t rounded = Rounded(std::max<size_t>(size, 1));
  if (rounded < sizeof(FreeBlock)) return;
  if (rounded >= kLargeBlock) {
    for (size_t i = m_chunks.size(); i-- > 0;) {
      if (m_chunks[i].data.get() != data) continue;
      m_chunkBytes -= m_chunks[i].size;
      m_chunks.erase(m_chunks.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
    return;
  }
  if (data == m_last && data + rounded == m_next) {
    // The last block taken: its room is free again where it stands.
    m_next = m_last;
    m_last = nullptr;
    return;
  }
  // The block's room and the next block of its class go in its first bytes
  // (every block holds a header larger than both).
  const int k = ClassOf(rounded);
  const FreeBlock head{m_free[k], rounded};
  std::memcpy(data, &head, sizeof head);
  m_free[k] = data;
}

char* BlockArena::TakeFree(size_t rounded) {
  // The first block of the class the size falls in when it is large enough,
  // else the first block of the next classes up to twice the size, whose
  // blocks all are.
  const int k = ClassOf(rounded);
  if (char* head = m_free[k]) {
    FreeBlock block;
    std::memcpy(&block, head, sizeof block);
    if (block.size >= rounded) {
      m_free[k] = block.next;
      return head;
    }
  }
  for (int c = k + 1; c < std::min(k + 9, kClasses); ++c) {
    if (char* head = m_free[c]) {
      FreeBlock block;
      std::memcpy(&block, head, sizeof block);
      m_free[c] = block.next;
      return head;
    }
  }
  return nullptr;
}

bool BlockArena::Holds(const char* data) const {
  for (const Chunk& chunk : m_chunks) {
    const auto start = reinterpret_cast<uintptr_t>(chunk.data.get());
    const auto at = reinterpret_cast<uintptr_t>(data);
    if (at >= start && at - start < chunk.size) return true;
  }
  return false;
}

bool BlockArena::NoteLive(size_t live) {
  const size_t waste = m_chunkBytes > live ? m_chunkBytes - live : 0;
  if (waste > live && waste >= kLeastWaste) return true;
  m_countAt = m_chunkBytes + std::max(live, kLeastWaste);
  return false;
}

}  // namespace cf
