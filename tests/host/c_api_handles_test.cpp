// The C API's handle tables: a value names one entry of one generation, so
// a reused slot never answers to an old handle, and pictures go when
// neither the host nor a slot holds them.
#include "host/c_api_handles.h"

#include <gtest/gtest.h>

namespace cf::test {
namespace {

using host::HandleSlots;
using host::PictureTable;

TEST(HandleSlots, AReusedSlotAnswersOnlyToItsNewValue) {
  HandleSlots<int> slots;
  const uintptr_t first = slots.Add(7);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(*slots.Find(first), 7);
  EXPECT_EQ(slots.Remove(first), 7);
  EXPECT_EQ(slots.Find(first), nullptr);
  EXPECT_EQ(slots.Remove(first), 0) << "a second removal finds nothing";
  const uintptr_t second = slots.Add(8);
  EXPECT_NE(second, first);
  EXPECT_EQ(second & 0xFFFFFFFFu, first & 0xFFFFFFFFu) << "the slot is reused";
  EXPECT_EQ(slots.Find(first), nullptr);
  EXPECT_EQ(*slots.Find(second), 8);
  for (const uintptr_t made_up : {uintptr_t{0}, uintptr_t{1}, second & 0xFFFFFFFFu, second + 1, ~uintptr_t{0}})
    EXPECT_EQ(slots.Find(made_up), nullptr) << made_up;
}

// A picture object that says when it goes.
class Counted final : public RefCounted<IUnknown> {
 public:
  explicit Counted(int& gone) : m_gone(gone) {}
  ~Counted() override { ++m_gone; }

 private:
  int& m_gone;
};

TEST(PictureTable, APictureGoesWhenNeitherTheHostNorASlotHoldsIt) {
  PictureTable& table = PictureTable::Instance();
  int gone = 0;
  const uintptr_t handle = 0x100000001;  // any value: the table does not look it up
  const uintptr_t drawn = table.Add(ComPtr<IUnknown>::Attach(new Counted(gone)), 1);
  table.PutInSlot(handle, drawn);
  EXPECT_EQ(table.SlotOf(handle), drawn);
  const uintptr_t next = table.Add(ComPtr<IUnknown>::Attach(new Counted(gone)), 0);
  table.PutInSlot(handle, next);
  EXPECT_EQ(gone, 0) << "the host still holds the first";
  table.Release(drawn);
  EXPECT_EQ(gone, 1);
  table.Release(drawn);
  EXPECT_EQ(gone, 1) << "a stale picture is passed over";
  EXPECT_TRUE(table.Object(next));
  table.ClearSlot(handle);
  EXPECT_EQ(gone, 2);
  EXPECT_EQ(table.SlotOf(handle), 0u);
  EXPECT_FALSE(table.Object(next));
}

}  // namespace
}  // namespace cf::test
