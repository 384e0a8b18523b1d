// The COM frame beside dispatch: error objects per thread, connection
// points with their snapshot calls, and the class table with its factories
// and the module's lock count.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "platform/com/class_table.h"
#include "platform/com/connection_point.h"
#include "platform/com/error_info.h"

namespace cf::test {
namespace {

// ================================================================ error objects

TEST(ErrorInfo, EachThreadKeepsItsOwnAndGivesItUpOnce) {
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.Put()), S_OK);
  const GUID source = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  create->SetGUID(source);
  create->SetDescription(u"説明");
  create->SetHelpFile(u"help.chm");
  create->SetHelpContext(100);
  // The setters belong to ICreateErrorInfo and the getters to IErrorInfo, so the same object is
  // asked for its reading side before it is handed on.
  auto info = create.As<IErrorInfo>();
  ASSERT_TRUE(info);
  ASSERT_EQ(SetErrorInfo(0, info.Get()), S_OK);

  // Another thread sees none.
  HRESULT other = S_OK;
  // `other` starts as S_OK, so S_FALSE can only come from the call in the thread. The join ends
  // that write before the value is read.
  std::thread([&] {
    ComPtr<IErrorInfo> none;
    other = GetErrorInfo(0, none.Put());
  }).join();
  EXPECT_EQ(other, S_FALSE);

  ComPtr<IErrorInfo> taken;
  ASSERT_EQ(GetErrorInfo(0, taken.Put()), S_OK);
  GUID guid;
  taken->GetGUID(&guid);
  EXPECT_TRUE(guid == source);
  BSTR text = nullptr;
  taken->GetDescription(&text);
  EXPECT_EQ(BstrView(text), u"説明");
  // The getter hands over a string the caller must free, and the next getter overwrites `text`, so
  // each string is freed before the variable is used again.
  SysFreeString(text);
  taken->GetHelpFile(&text);
  EXPECT_EQ(BstrView(text), u"help.chm");
  SysFreeString(text);
  taken->GetSource(&text);
  // `text` still held the freed help file pointer, so null here shows that GetSource writes its
  // out parameter even when it has nothing to give.
  EXPECT_EQ(text, nullptr);  // never set
  DWORD context = 0;
  taken->GetHelpContext(&context);
  EXPECT_EQ(context, 100u);
  // Taken once: the thread has none left.
  ComPtr<IErrorInfo> again;
  EXPECT_EQ(GetErrorInfo(0, again.Put()), S_FALSE);
  EXPECT_FALSE(again);
  // A null one clears what was left.
  SetErrorInfo(0, taken.Get());
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(GetErrorInfo(0, again.Put()), S_FALSE);
}

// ============================================================= connection points

constexpr IID kEventsIid = {0x71C0A9E2, 0x0E0F, 0x4C61, {0xB2, 0x2B, 0x57, 0x9F, 0x61, 0x3A, 0x18, 0x44}};

// A sink of the test's event interface, called through a plain function.
struct IEvents : IUnknown {
  static constexpr GUID kIid = kEventsIid;
  virtual void Happened() = 0;
};

// Counts its calls, can run a callback on itself and reports its destruction through a flag. The
// flag belongs to the test and must outlive the sink.
class Sink : public RefCounted<IEvents> {
 public:
  explicit Sink(std::function<void(Sink&)> onCall = nullptr, bool* destroyed = nullptr)
      : m_onCall(std::move(onCall)), m_destroyed(destroyed) {}
  ~Sink() override {
    if (m_destroyed) *m_destroyed = true;
  }
  void Happened() override {
    ++calls;
    // The callback is a member of the sink, so destroying the sink during this call would also
    // destroy the function that is running. Whoever calls Happened must hold a reference until it
    // returns.
    if (m_onCall) m_onCall(*this);
  }
  int calls = 0;
  DWORD cookie = 0;

 private:
  std::function<void(Sink&)> m_onCall;
  bool* m_destroyed;
};

// An object with one connection point.
class Source : public RefCounted<IConnectionPointContainer> {
 public:
  HRESULT EnumConnectionPoints(void** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  // The out pointer is cleared before the identifier is compared, so a refused request leaves null
  // and not an old value.
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!(iid == kEventsIid)) return CONNECT_E_NOCONNECTION;
    // The caller gets a counted reference, although the point is a plain member and no object of
    // its own. The count therefore has to keep the whole Source alive.
    points.AddRef();
    *point = &points;
    return S_OK;
  }
  void Fire() {
    // The cast is unchecked. It relies on Advise having refused every sink that does not answer
    // kEventsIid.
    points.ForEachSink([](IUnknown* sink) { static_cast<IEvents*>(sink)->Happened(); });
  }
  ConnectionPoint points{*this, kEventsIid};
};

TEST(ConnectionPoint, SinksAreAttachedByCookie) {
  auto source = ComPtr<Source>::Attach(new Source());
  ComPtr<IConnectionPoint> point;
  EXPECT_EQ(source->FindConnectionPoint(IDispatch::kIid, point.Put()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(source->FindConnectionPoint(kEventsIid, point.Put()), S_OK);
  IID iid;
  point->GetConnectionInterface(&iid);
  EXPECT_TRUE(iid == kEventsIid);
  ComPtr<IConnectionPointContainer> back;
  point->GetConnectionPointContainer(back.Put());
  EXPECT_EQ(back.Get(), static_cast<IConnectionPointContainer*>(source.Get()));

  auto a = ComPtr<Sink>::Attach(new Sink());
  auto b = ComPtr<Sink>::Attach(new Sink());
  DWORD ca = 0, cb = 0;
  ASSERT_EQ(point->Advise(a.Get(), &ca), S_OK);
  ASSERT_EQ(point->Advise(b.Get(), &cb), S_OK);
  EXPECT_NE(ca, 0u);
  EXPECT_NE(ca, cb);
  source->Fire();
  EXPECT_EQ(a->calls, 1);
  EXPECT_EQ(b->calls, 1);

  // A sink that does not answer the interface cannot connect.
  class Other : public RefCounted<IConnectionPointContainer> {
    HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
    HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }
  };
  auto other = ComPtr<Other>::Attach(new Other());
  // Starts at a value other than 0, so the check below shows that a failed Advise clears the
  // cookie.
  DWORD co = 7;
  EXPECT_EQ(point->Advise(other.Get(), &co), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(co, 0u);
  EXPECT_EQ(point->Advise(nullptr, &co), E_POINTER);

  EXPECT_EQ(point->Unadvise(ca), S_OK);
  EXPECT_EQ(point->Unadvise(ca), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(12345), CONNECT_E_NOCONNECTION);
  source->Fire();
  EXPECT_EQ(a->calls, 1);  // never again once detached
  EXPECT_EQ(b->calls, 2);
  EXPECT_EQ(source->points.Count(), 1u);
  // A cookie is not given twice.
  DWORD again = 0;
  // The same sink comes back under a new cookie, so a stale copy of `ca` cannot detach the new
  // connection.
  point->Advise(a.Get(), &again);
  EXPECT_NE(again, ca);
}

TEST(ConnectionPoint, ASinkMayDetachItselfOrAnotherWhileCalled) {
  auto source = ComPtr<Source>::Attach(new Source());
  ConnectionPoint& point = source->points;
  bool selfGone = false;
  // The first sink detaches itself and drops the last reference held
  // outside the point: it must live until its call returns.
  Sink* self = new Sink(
      [&](Sink& s) {
        // The cookie is read when the call comes, not when the lambda is made, because Advise
        // fills it in only after the sink exists.
        point.Unadvise(s.cookie);
        // Unadvise has just dropped the point's reference, so only one held by the running
        // ForEachSink can keep the sink alive here. Without it the next line would write to freed
        // memory.
        EXPECT_FALSE(selfGone);
        s.calls += 100;  // still usable
      },
      &selfGone);
  ASSERT_EQ(point.Advise(self, &self->cookie), S_OK);
  self->Release();  // the point holds the only reference now

  // The second detaches the third, which is then not called this round.
  auto third = ComPtr<Sink>::Attach(new Sink());
  // `third` is created first because the lambda refers to it, but it is attached after `second`,
  // so its turn in the round comes later.
  auto second = ComPtr<Sink>::Attach(new Sink([&](Sink&) { point.Unadvise(third->cookie); }));
  ASSERT_EQ(point.Advise(second.Get(), &second->cookie), S_OK);
  ASSERT_EQ(point.Advise(third.Get(), &third->cookie), S_OK);

  source->Fire();
  EXPECT_TRUE(selfGone) << "the self-detached sink is released after its call";
  EXPECT_EQ(second->calls, 1);
  EXPECT_EQ(third->calls, 0);
  // Three were attached; the first removed itself and the second removed the third, which leaves
  // one.
  EXPECT_EQ(point.Count(), 1u);
  source->Fire();
  EXPECT_EQ(second->calls, 2);
  EXPECT_EQ(third->calls, 0);

  // The point's references are the container's.
  source->AddRef();
  // The source had one reference and AddRef made it two. Releasing through the point returns 1, so
  // both share one count.
  EXPECT_EQ(point.Release(), 1u);
  point.UnadviseAll();
  EXPECT_EQ(point.Count(), 0u);
}

// ================================================================ class table

constexpr CLSID kThingClsid = {0x0B6D7C1E, 0x5E2A, 0x4D4E, {0x8F, 0x3C, 0x21, 0x9A, 0x77, 0x10, 0x52, 0x6B}};

class Thing : public RefCounted<IConnectionPointContainer> {
 public:
  // The local pointer owns the first reference and QueryInterface adds the caller's. If the
  // interface is refused, the local one is the last and the new object is destroyed on return.
  static HRESULT Create(REFIID iid, void** out) {
    auto thing = ComPtr<Thing>::Attach(new Thing());
    return thing->QueryInterface(iid, out);
  }
  HRESULT EnumConnectionPoints(void**) override { return E_NOTIMPL; }
  HRESULT FindConnectionPoint(REFIID, IConnectionPoint**) override { return E_NOTIMPL; }

 private:
  // Ties the module's lock count to the life of each Thing: one more while it exists, one less
  // when it is gone.
  ModuleReference m_module;
};

class ClassTable : public ::testing::Test {
 protected:
  void SetUp() override { RegisterClassEntry({kThingClsid, u"Test.Thing.1", u"Test.Thing", &Thing::Create}); }
  // The result is ignored because a test may already have revoked the entry itself.
  void TearDown() override { RevokeClassEntry(kThingClsid); }
};

TEST_F(ClassTable, ObjectsAreMadeByClassIdentifierAndProgId) {
  // Counts are compared with this starting value, not with zero, since the counter belongs to the
  // whole module.
  const LONG before = ModuleLockCount();
  {
    ComPtr<IConnectionPointContainer> thing;
    ASSERT_EQ(CoCreateInstance(kThingClsid, nullptr, CLSCTX_INPROC_SERVER, IConnectionPointContainer::kIid,
                               reinterpret_cast<void**>(thing.Put())),
              S_OK);
    EXPECT_TRUE(thing);
    EXPECT_EQ(ModuleLockCount(), before + 1) << "a live object holds the module";
  }
  EXPECT_EQ(ModuleLockCount(), before);

  for (const char16_t* name : {u"Test.Thing.1", u"test.thing", u"TEST.THING.1"}) {
    // Fresh and zeroed for each name, so a match left by the previous name cannot pass.
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(name, &clsid), S_OK);
    EXPECT_TRUE(clsid == kThingClsid);
  }
  CLSID none{};
  EXPECT_EQ(CLSIDFromProgID(u"Test.Nothing", &none), CO_E_CLASSSTRING);

  void* out = reinterpret_cast<void*>(1);
  const CLSID unknown = {9, 9, 9, {9}};
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IUnknown::kIid, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  // The class is registered, but a context that asks only for a local server does not match it, so
  // the answer is the same as for an unknown class.
  EXPECT_EQ(CoCreateInstance(kThingClsid, nullptr, CLSCTX_LOCAL_SERVER, IUnknown::kIid, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoCreateInstance(kThingClsid, nullptr, CLSCTX_ALL, IDispatch::kIid, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ModuleLockCount(), before) << "the refused object went away";
}

TEST_F(ClassTable, FactoriesRefuseAggregationAndLockTheModule) {
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(GetClassObject(kThingClsid, IClassFactory::kIid, reinterpret_cast<void**>(factory.Put())), S_OK);
  void* out = nullptr;
  ComPtr<IConnectionPointContainer> someone;
  // Made before the count is taken, so the hold of this outer object is already part of `before`.
  Thing::Create(IConnectionPointContainer::kIid, reinterpret_cast<void**>(someone.Put()));
  const LONG before = ModuleLockCount();
  EXPECT_EQ(factory->CreateInstance(someone.Get(), IUnknown::kIid, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);

  factory->LockServer(1);
  EXPECT_EQ(ModuleLockCount(), before + 1);
  factory->LockServer(0);
  EXPECT_EQ(ModuleLockCount(), before);

  const CLSID unknown = {9, 9, 9, {9}};
  EXPECT_EQ(GetClassObject(unknown, IClassFactory::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_TRUE(RevokeClassEntry(kThingClsid));
  EXPECT_FALSE(RevokeClassEntry(kThingClsid));
  EXPECT_EQ(GetClassObject(kThingClsid, IClassFactory::kIid, &out), CLASS_E_CLASSNOTAVAILABLE);
}

}  // namespace
}  // namespace cf::test
