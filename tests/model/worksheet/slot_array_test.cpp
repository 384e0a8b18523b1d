// The sheet data's sorted arrays: the same contents as a vector under any
// mix of insertions and deletions, owned elements released, and insertions
// at either end costing a bounded number of moves each.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "model/worksheet/slot_array.h"

namespace {

// A move-only element that counts the moves made of any element.
struct Counted {
  static inline long moves = 0;
  std::unique_ptr<int> value;

  Counted() = default;
  explicit Counted(int v) : value(std::make_unique<int>(v)) {}
  Counted(Counted&& other) noexcept : value(std::move(other.value)) { ++moves; }
  Counted& operator=(Counted&& other) noexcept {
    value = std::move(other.value);
    ++moves;
    return *this;
  }
  int Get() const { return value ? *value : -1; }
};

std::vector<int> Contents(const cf::SlotArray<Counted>& a) {
  std::vector<int> out;
  for (const Counted& c : a) out.push_back(c.Get());
  return out;
}

TEST(SlotArray, MatchesAVectorUnderRandomInsertionsAndDeletions) {
  std::mt19937 random(7);
  cf::SlotArray<Counted> array;
  std::vector<int> expected;
  for (int step = 0; step < 5000; ++step) {
    const int op = static_cast<int>(random() % 10);
    if (op < 7 || expected.empty()) {
      // Mostly at the ends, as fills are; sometimes inside.
      const size_t at = op < 3 ? 0 : op < 6 ? expected.size() : random() % (expected.size() + 1);
      array.insert(array.begin() + at, Counted(step));
      expected.insert(expected.begin() + static_cast<ptrdiff_t>(at), step);
    } else {
      const size_t a = random() % expected.size();
      const size_t b = std::min(expected.size(), a + 1 + random() % 4);
      array.erase(array.begin() + a, array.begin() + b);
      expected.erase(expected.begin() + static_cast<ptrdiff_t>(a), expected.begin() + static_cast<ptrdiff_t>(b));
    }
    ASSERT_EQ(array.size(), expected.size());
  }
  EXPECT_EQ(Contents(array), expected);
  array.shrink_to_fit();
  EXPECT_EQ(Contents(array), expected);
  cf::SlotArray<Counted> moved = std::move(array);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(Contents(moved), expected);
  moved.push_back(Counted(-5));
  EXPECT_EQ(moved.back().Get(), -5);
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

// A sheet filled from the bottom up inserts each row at the front: the
// moves must stay proportional to the rows, not to their square.
TEST(SlotArray, InsertionsAtEitherEndMoveAFewElementsEach) {
  const int n = 20000;
  for (const bool front : {true, false}) {
    cf::SlotArray<Counted> array;
    Counted::moves = 0;
    for (int i = 0; i < n; ++i) array.insert(front ? array.begin() : array.end(), Counted(i));
    EXPECT_LT(Counted::moves, 8L * n) << (front ? "front" : "back");
    ASSERT_EQ(array.size(), static_cast<size_t>(n));
    EXPECT_EQ(array[0].Get(), front ? n - 1 : 0);
    EXPECT_EQ(array[n - 1].Get(), front ? 0 : n - 1);
  }
  // Just after the first element (a fill below a header row) is as cheap.
  cf::SlotArray<Counted> array;
  array.push_back(Counted(-1));
  Counted::moves = 0;
  for (int i = 0; i < n; ++i) array.insert(array.begin() + 1, Counted(i));
  EXPECT_LT(Counted::moves, 8L * n);
  EXPECT_EQ(array[1].Get(), n - 1);
}

}  // namespace
