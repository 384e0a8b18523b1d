// CHeapBuffer: one heap block of elements whose count is fixed when it is
// made or remade. The working memory of the renderer's texts, lists of
// papers and printer settings: cheap to remake, never copied.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

template <typename T, uint32_t D>
class CHeapBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "the block holds plain values");

 public:
  // n elements, or D when n is 0. The contents are not initialised.
  explicit CHeapBuffer(uint32_t n = 0) { Allocate(n == 0 ? D : n); }
  ~CHeapBuffer() { Release(); }
  CHeapBuffer(const CHeapBuffer&) = delete;
  CHeapBuffer& operator=(const CHeapBuffer&) = delete;

  // Replaces the block with one of n elements (0 gives an empty, valid
  // block); the old contents are lost. When the new block cannot be had,
  // std::bad_alloc leaves the buffer empty (count 0, no block), never
  // holding the released one.
  void Resize(uint32_t n) {
    Release();
    Allocate(n);
  }
  // Zeroes every byte of the block.
  void Clear() {
    if (m_data && m_byteSize) std::memset(m_data, 0, m_byteSize);
  }

  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }
  uint32_t GetCount() const { return m_count; }
  uint32_t GetByteSize() const { return m_byteSize; }

 private:
  void Allocate(uint32_t n) {
    // A block whose size does not fit in 32 bits is refused as one that
    // cannot be had, instead of a short block.
    const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(T);
    if (bytes > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    // Never a null block, even for no elements.
    m_data = static_cast<T*>(::operator new(bytes == 0 ? 1 : static_cast<size_t>(bytes)));
    m_count = n;
    m_byteSize = static_cast<uint32_t>(bytes);
  }
  void Release() {
    ::operator delete(m_data);
    m_data = nullptr;
    m_count = 0;
    m_byteSize = 0;
  }

  uint32_t m_byteSize = 0;
  uint32_t m_count = 0;
  T* m_data = nullptr;
};
