// The two container templates: a heap block remade whole, and a list of
// zero-filled blocks grown on access whose elements never move.
#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "render/util/heap_buffer.h"
#include "render/util/segmented_array.h"

namespace {

// A count of 0 and no count at all both fall back to the template's second argument. The byte size
// is the count times the element width, so 256 two-byte characters take 512 bytes and 3 int32_t
// take 12.
TEST(HeapBuffer, CountZeroTakesTheDefault) {
  CHeapBuffer<char, 256> bytes;
  EXPECT_EQ(bytes.GetCount(), 256u);
  EXPECT_EQ(bytes.GetByteSize(), 256u);
  CHeapBuffer<char16_t, 256> wide(0);
  EXPECT_EQ(wide.GetCount(), 256u);
  EXPECT_EQ(wide.GetByteSize(), 512u);
  CHeapBuffer<int32_t, 9> given(3);
  EXPECT_EQ(given.GetByteSize(), 12u);
}

// Unlike a constructor count of 0, a resize to 0 is taken literally and does not bring the default
// back. The data pointer stays non-null, so emptiness has to be read from the count and not from
// the pointer.
TEST(HeapBuffer, ResizeToZeroGivesAValidEmptyBlock) {
  CHeapBuffer<int32_t, 1> buffer(10);
  buffer.Resize(0);
  EXPECT_EQ(buffer.GetCount(), 0u);
  EXPECT_EQ(buffer.GetByteSize(), 0u);
  EXPECT_NE(buffer.GetData(), nullptr);
  buffer.Clear();  // nothing to clear, nothing touched
}

TEST(HeapBuffer, ClearZeroesAndResizeLosesTheContents) {
  CHeapBuffer<int32_t, 4> buffer;
  // Filling with -1 first makes the zeroes found afterwards the work of Clear, not of memory that
  // happened to be zero.
  for (uint32_t i = 0; i < buffer.GetCount(); ++i) buffer.GetData()[i] = -1;
  buffer.Clear();
  for (uint32_t i = 0; i < buffer.GetCount(); ++i) EXPECT_EQ(buffer.GetData()[i], 0);
  buffer.Resize(20);
  EXPECT_EQ(buffer.GetCount(), 20u);
  EXPECT_EQ(buffer.GetByteSize(), 80u);
}

TEST(HeapBuffer, ASizePastThirtyTwoBitsFailsWithOutOfMemoryAndLeavesNoBlock) {
  CHeapBuffer<char16_t, 1> buffer(8);
  // 2^31 two-byte characters need 2^32 bytes, one more than 32 bits can hold; a wrapped product
  // would be 0 and pass for a tiny block.
  EXPECT_THROW(buffer.Resize(1u << 31), std::bad_alloc);
  // The old block is gone and not held any more: nothing dangles.
  EXPECT_EQ(buffer.GetData(), nullptr);
  EXPECT_EQ(buffer.GetCount(), 0u);
  buffer.Resize(2);  // usable again
  EXPECT_EQ(buffer.GetCount(), 2u);
  // The constructor has the same limit: 0x40000000 elements of 8 bytes are 2^33 bytes.
  EXPECT_THROW((CHeapBuffer<uint64_t, 1>(0x40000000u)), std::bad_alloc);
}

TEST(SegmentedArray, FirstAccessPastTheStartCreatesZeroedBlocks) {
  CSegmentedArray<int32_t, 16> list;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetBlockCount(), 1u);
  // Index 40 with 16 elements to a block falls in the third block (40 / 16 = 2), so two blocks
  // join the first. The count becomes the highest index asked for plus one, 41.
  int32_t* element = list.GetAt(40);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(list.GetBlockCount(), 3u);
  EXPECT_EQ(list.GetCount(), 41);
  // Reading through GetAt counts as access too: asking for index 47 raises the count to 48, still
  // within the three blocks.
  for (int32_t i = 0; i < 48; ++i) EXPECT_EQ(*list.GetAt(i), 0) << i;
  EXPECT_EQ(list.GetCount(), 48);
}

TEST(SegmentedArray, RepeatedIndexIsTheSameElementAndCountOnlyGrows) {
  CSegmentedArray<int32_t, 4> list;
  int32_t* a = list.GetAt(9);
  *a = 7;
  EXPECT_EQ(list.GetAt(9), a);
  EXPECT_EQ(list.GetCount(), 10);
  list.GetAt(2);
  EXPECT_EQ(list.GetCount(), 10);
  // Growth elsewhere leaves the element where it was.
  list.GetAt(4000);
  EXPECT_EQ(list.GetAt(9), a);
  EXPECT_EQ(*a, 7);
}

TEST(SegmentedArray, NegativeIndexIsRefused) {
  CSegmentedArray<int32_t, 8> list;
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(INT32_MIN), nullptr);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(SegmentedArray, AMoveTakesTheElementsAndLeavesANewList) {
  struct Record {
    int32_t a, b, c;
  };
  CSegmentedArray<Record, 256> from;
  from.GetAt(300)->b = 5;
  Record* kept = from.GetAt(300);
  // Index 300 lies in the second block of 256. The move hands over the blocks themselves, so the
  // pointer taken before it is still the element's address in the new list.
  CSegmentedArray<Record, 256> to = std::move(from);
  EXPECT_EQ(to.GetCount(), 301);
  EXPECT_EQ(to.GetAt(300), kept);
  EXPECT_EQ(from.GetCount(), 0);
  // The moved-from list can be used again: the same index gets a fresh zeroed element, not the 5
  // stored before.
  EXPECT_EQ(from.GetAt(300)->b, 0);
}

}  // namespace
