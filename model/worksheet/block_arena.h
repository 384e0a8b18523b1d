// The blocks of the compact rows of one sheet data, taken from large chunks
// that all go at once with the arena: a sheet of a million cells is freed by
// dropping a few hundred chunks, not a block per row. A block is never freed
// on its own. One that moves (it outgrew its room, or its texts were made
// again) is given back to be taken again by a later block of its size class;
// what no block takes again (deleted rows, rows made objects, the rest of a
// reused block) is waste. Now and then the owner counts the bytes its blocks
// still use, and when the waste passes them it copies the live blocks into a
// fresh arena and drops this one, so that edits cannot grow the memory
// without bound.
//
// An arena is owned by one sheet data and its blocks belong to that sheet
// data's rows alone: a block that leaves them (to a row object, to another
// sheet data) is copied out first.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace cf {

class BlockArena {
 public:
  static constexpr size_t kChunkBytes = 64 * 1024;
  // The first chunk is small and each next one twice the last, up to
  // kChunkBytes: a report's page sheet of a few rows takes a kilobyte or
  // two, not a whole chunk.
  static constexpr size_t kFirstChunkBytes = 1024;
  // A block of at least this many bytes gets a chunk of its own.
  static constexpr size_t kLargeBlock = kChunkBytes / 4;
  // Below this much waste the live blocks are never copied.
  static constexpr size_t kLeastWaste = 4 * kChunkBytes;

  BlockArena() = default;
  BlockArena(const BlockArena&) = delete;
  BlockArena& operator=(const BlockArena&) = delete;
  BlockArena(BlockArena&& other) noexcept;
  BlockArena& operator=(BlockArena&& other) noexcept;

  // The bytes a block of `bytes` bytes takes (blocks are 8-aligned).
  static constexpr size_t Rounded(size_t bytes) { return (bytes + 7) & ~size_t{7}; }

  // The room a block that edits may move again takes for `bytes` bytes: the
  // size of its class, so that a block given back serves every later
  // request of its class.
  static size_t ClassRoom(size_t bytes);

  // Room for `bytes` bytes, 8-aligned, valid until the arena goes.
  char* Allocate(size_t bytes);
  // Grows the block at `data` of `size` bytes to `bytes` where it stands:
  // possible only for the last block taken, while its chunk has room and it
  // stays below kLargeBlock. False (nothing changed) when it cannot.
  bool Extend(char* data, size_t size, size_t bytes);
  // A block taken from this arena that no one uses any more, of `size`
  // bytes as asked for: its room may be taken again (a block of its own
  // chunk is freed at once).
  void Release(char* data, size_t size);
  // Does `data` lie in one of the arena's chunks? (Linear in the chunks: for
  // checks.)
  bool Holds(const char* data) const;

  // The bytes of all chunks.
  size_t ChunkBytes() const { return m_chunkBytes; }
  size_t ChunkCount() const { return m_chunks.size(); }
  // Time for the owner to count the bytes its blocks use: the chunks grew by
  // as much as was live at the last count.
  bool WantsCount() const { return m_chunkBytes >= m_countAt; }
  // The owner's blocks use `live` bytes (Rounded each): true when the waste
  // passes them and is worth a copy into a fresh arena; else the next count
  // is set.
  bool NoteLive(size_t live);

 private:
  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t size = 0;
  };
  // Size classes of given-back blocks, linked through their first bytes:
  // class k holds blocks of ClassSize(k) bytes or more, less than the next
  // class's.
  static constexpr int kClasses = 80;  // 16 bytes up to kLargeBlock
  struct FreeBlock {
    char* next;
    size_t size;
  };
  static int ClassOf(size_t rounded);
  static size_t ClassSize(int k);
  // A given-back block of at least `rounded` bytes, or null.
  char* TakeFree(size_t rounded);
  std::vector<Chunk> m_chunks;
  char* m_free[kClasses] = {};
  char* m_next = nullptr;  // the free room of the current chunk
  char* m_end = nullptr;
  char* m_last = nullptr;  // the last block taken from the current chunk
  size_t m_chunkBytes = 0;
  size_t m_countAt = kLeastWaste;
  size_t m_nextChunk = kFirstChunkBytes;  // the size of the next shared chunk
};

}  // namespace cf
