// The sheet data's sorted arrays: the same contents as a vector under any
// mix of insertions and deletions, owned elements released, and insertions
// at either end (and, for the rows, in runs anywhere) costing a bounded
// number of moves each.
#include <gtest/gtest.h>

#include <algorithm>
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

template <class Array>
std::vector<int> Contents(const Array& a) {
  std::vector<int> out;
  for (const Counted& c : a) out.push_back(c.Get());
  return out;
}

template <class Array>
class SortedArrays : public ::testing::Test {};
using ArrayTypes = ::testing::Types<cf::SlotArray<Counted>, cf::GapArray<Counted>>;
TYPED_TEST_SUITE(SortedArrays, ArrayTypes);

TYPED_TEST(SortedArrays, MatchesAVectorUnderRandomInsertionsAndDeletions) {
  std::mt19937 random(7);
  TypeParam array;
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
  TypeParam moved = std::move(array);
  EXPECT_TRUE(array.empty());
  EXPECT_EQ(Contents(moved), expected);
  moved.push_back(Counted(-5));
  EXPECT_EQ(moved.back().Get(), -5);
  moved.clear();
  EXPECT_TRUE(moved.empty());
}

// A sheet filled from the bottom up inserts each row at the front: the
// moves must stay proportional to the rows, not to their square.
TYPED_TEST(SortedArrays, InsertionsAtEitherEndMoveAFewElementsEach) {
  const int n = 20000;
  for (const bool front : {true, false}) {
    TypeParam array;
    Counted::moves = 0;
    for (int i = 0; i < n; ++i) array.insert(front ? array.begin() : array.end(), Counted(i));
    EXPECT_LT(Counted::moves, 8L * n) << (front ? "front" : "back");
    ASSERT_EQ(array.size(), static_cast<size_t>(n));
    EXPECT_EQ(array[0].Get(), front ? n - 1 : 0);
    EXPECT_EQ(array[n - 1].Get(), front ? 0 : n - 1);
  }
  // Just after the first element (a fill below a header row) is as cheap.
  TypeParam array;
  array.push_back(Counted(-1));
  Counted::moves = 0;
  for (int i = 0; i < n; ++i) array.insert(array.begin() + 1, Counted(i));
  EXPECT_LT(Counted::moves, 8L * n);
  EXPECT_EQ(array[1].Get(), n - 1);
}

// Rows made in a band between rows that stay, in either direction.
TEST(GapArray, RunsOfInsertionsInsideMoveAFewElementsEach) {
  const int n = 20000;
  for (const bool bottomUp : {false, true}) {
    cf::GapArray<Counted> array;
    for (int i = 0; i < n; ++i) array.push_back(Counted(i < n / 2 ? i : i + n));
    Counted::moves = 0;
    for (int k = 0; k < n; ++k) {
      const int value = bottomUp ? n / 2 + n - 1 - k : n / 2 + k;
      const size_t at = bottomUp ? n / 2 : n / 2 + static_cast<size_t>(k);
      array.insert(array.begin() + static_cast<ptrdiff_t>(at), Counted(value));
    }
    EXPECT_LT(Counted::moves, 8L * n) << (bottomUp ? "bottom-up" : "top-down");
    for (int i = 0; i < 2 * n; ++i) ASSERT_EQ(array[static_cast<size_t>(i)].Get(), i) << i;
  }
}

// A walk over a range sees the elements in order wherever the gap stands:
// before, inside or after the range, and with no gap.
TEST(GapArray, WalksOverARangeSeeTheElementsInOrder) {
  for (const size_t gapAt : {size_t{0}, size_t{3}, size_t{5}, size_t{8}, size_t{10}, size_t{11}}) {
    cf::GapArray<Counted> array;
    for (int i = 0; i < 10; ++i) array.push_back(Counted(i < 5 ? i : i + 1));
    // The gap moves to where the element goes in.
    array.insert(array.begin() + 5, Counted(5));
    if (gapAt <= array.size()) {
      array.insert(array.begin() + static_cast<ptrdiff_t>(gapAt), Counted(-1));
      array.erase(array.begin() + static_cast<ptrdiff_t>(gapAt));
    }
    for (const auto& [a, b] : {std::pair<size_t, size_t>{0, 11}, {2, 9}, {5, 6}, {7, 7}, {10, 11}}) {
      std::vector<int> seen;
      array.ForEachIn(a, b, [&](Counted& c) { seen.push_back(c.Get()); });
      std::vector<int> expected;
      for (size_t i = a; i < b; ++i) expected.push_back(static_cast<int>(i));
      EXPECT_EQ(seen, expected) << "gap at " << gapAt << ", [" << a << ", " << b << ")";
    }
  }
}

// An element with a key that a shift adds to, counting the keys touched.
struct Keyed {
  static inline long touched = 0;
  int key = -1;
  std::unique_ptr<int> tag;  // move-only, as the rows are
};
struct KeyedShift {
  static void Add(Keyed& k, int64_t delta) {
    k.key += static_cast<int>(delta);
    ++Keyed::touched;
  }
};
using KeyedArray = cf::GapArray<Keyed, KeyedShift>;

Keyed MakeKeyed(int key) { return Keyed{key, std::make_unique<int>(key)}; }

// The true keys read without bringing the pending amount in.
std::vector<int> StoredKeys(const KeyedArray& a) {
  std::vector<int> out;
  for (size_t i = 0; i < a.size(); ++i) out.push_back(static_cast<int>(a.Stored(i).key + a.Pending(i)));
  return out;
}
std::vector<int> Keys(const KeyedArray& a) {
  std::vector<int> out;
  for (const Keyed& k : a) out.push_back(k.key);
  return out;
}

// Keys shifted from any index, with insertions and deletions at, before and
// after the gap, read through Stored and Pending or through the elements,
// are those of a vector shifted at once.
TEST(GapArrayKeys, ShiftedKeysMatchAVectorShiftedAtOnce) {
  std::mt19937 random(36);
  KeyedArray array;
  std::vector<int> expected;
  int last = 0;  // the index of the last edit, where the gap is
  for (int step = 0; step < 6000; ++step) {
    const int op = static_cast<int>(random() % 10);
    const size_t n = expected.size();
    // Mostly at or next to the last edit, as a report band grows.
    const auto near = [&](size_t size) {
      const int r = static_cast<int>(random() % 6);
      const int at = r < 2 ? last : r < 3 ? last + 1 : r < 4 ? last - 1 : static_cast<int>(random() % (size + 1));
      return static_cast<size_t>(std::clamp(at, 0, static_cast<int>(size)));
    };
    if (op < 4 || n == 0) {
      const size_t at = near(n);
      array.insert(array.begin() + static_cast<ptrdiff_t>(at), MakeKeyed(step));
      expected.insert(expected.begin() + static_cast<ptrdiff_t>(at), step);
      last = static_cast<int>(at);
    } else if (op < 5) {
      const size_t a = std::min(near(n), n - 1);
      const size_t b = std::min(n, a + 1 + random() % 3);
      array.erase(array.begin() + static_cast<ptrdiff_t>(a), array.begin() + static_cast<ptrdiff_t>(b));
      expected.erase(expected.begin() + static_cast<ptrdiff_t>(a), expected.begin() + static_cast<ptrdiff_t>(b));
      last = static_cast<int>(a);
    } else if (op < 9) {
      const size_t from = near(n);
      const int delta = static_cast<int>(random() % 7) - 3;
      array.ShiftKeysFrom(from, delta);
      for (size_t i = from; i < n; ++i) expected[i] += delta;
      last = static_cast<int>(from);
    } else {
      // A read through the elements: the amount is brought in.
      const size_t i = random() % n;
      ASSERT_EQ(array[i].key, expected[i]);
    }
    ASSERT_EQ(StoredKeys(array), expected) << "step " << step;
  }
  EXPECT_EQ(Keys(array), expected);
  // Moves, regrowth and shrinking keep the keys, pending or not.
  array.ShiftKeysFrom(array.size() / 2, 5);
  for (size_t i = array.size() / 2; i < expected.size(); ++i) expected[i] += 5;
  KeyedArray moved = std::move(array);
  EXPECT_EQ(StoredKeys(moved), expected);
  moved.reserve(moved.size() * 3);
  EXPECT_EQ(StoredKeys(moved), expected);
  moved.ShiftKeysFrom(1, -2);
  for (size_t i = 1; i < expected.size(); ++i) expected[i] -= 2;
  moved.shrink_to_fit();
  EXPECT_EQ(StoredKeys(moved), expected);
  EXPECT_EQ(Keys(moved), expected);
}

// A reference taken to an element stays valid when a read of another
// element brings the pending amount in (no element moves for it).
TEST(GapArrayKeys, ReadsBringTheAmountInWithoutMovingElements) {
  KeyedArray array;
  for (int i = 0; i < 10; ++i) array.push_back(MakeKeyed(i));
  array.ShiftKeysFrom(4, 10);
  const Keyed& seventh = array.Stored(7);
  EXPECT_EQ(seventh.key + array.Pending(7), 17);
  EXPECT_EQ(array[8].key, 18);
  EXPECT_EQ(&array.Stored(7), &seventh);
  EXPECT_EQ(seventh.key, 17);
  EXPECT_EQ(array.Pending(7), 0);
  EXPECT_EQ(array.back().key, 19);
  EXPECT_EQ(array[0].key, 0);
}

// Shifting every key from a place just below the one before, or from the
// same place each time, with an element inserted there each time and the
// element after it read (rows inserted into a report band, a total below
// it), touches a few keys and moves a few elements each, however many
// elements follow.
TEST(GapArrayKeys, ShiftsAtTheLastEditTouchAFewKeysEach) {
  const int n = 50000, inserts = 2000;
  for (const bool sameIndex : {false, true}) {
    KeyedArray array;
    for (int i = 0; i < n; ++i) array.push_back(MakeKeyed(i));
    array.shrink_to_fit();
    array.reserve(n + inserts);
    Keyed::touched = 0;
    for (int k = 0; k < inserts; ++k) {
      const size_t at = sameIndex ? 2 : 2 + static_cast<size_t>(k);
      array.ShiftKeysFrom(at, 1);
      array.insert(array.begin() + static_cast<ptrdiff_t>(at), MakeKeyed(static_cast<int>(at)));
      ASSERT_EQ(array[at + 1].key, static_cast<int>(at) + 1);
    }
    EXPECT_LT(Keyed::touched, 4L * inserts) << (sameIndex ? "same index" : "each below");
    const std::vector<int> keys = StoredKeys(array);
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(keys[i], static_cast<int>(i)) << i;
  }
}

}  // namespace
