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
      m_countAt(std::exchange(other.m_countAt, kLeastWaste)) {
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
  const int k = ClassAtLeast(rounded);
  if (char* reused = m_free[k]) {
    std::memcpy(&m_free[k], reused, sizeof(char*));
    return reused;
  }
  if (static_cast<size_t>(m_end - m_next) < rounded) {
    m_chunks.push_back({std::unique_ptr<char[]>(new char[kChunkBytes]), kChunkBytes});
    m_chunkBytes += kChunkBytes;
    m_next = m_chunks.back().data.get();
    m_end = m_next + kChunkBytes;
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

int BlockArena::ClassOf(size_t rounded) {
  int k = 0;
  while (k + 1 < kClasses && (size_t{2} << k) <= rounded) ++k;
  return k;
}

int BlockArena::ClassAtLeast(size_t rounded) {
  const int k = ClassOf(rounded);
  return (size_t{1} << k) < rounded ? k + 1 : k;
}

void BlockArena::Release(char* data, size_t size) {
  if (!data) return;
  const size_t rounded = Rounded(std::max<size_t>(size, 1));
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
  const int k = ClassOf(rounded);
  std::memcpy(data, &m_free[k], sizeof(char*));
  m_free[k] = data;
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
