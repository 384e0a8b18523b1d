// One automation call through a dispatch table against the same call made
// straight through the interface's virtual function: a method of two
// integers, one of two doubles, and a property put. Every heap allocation
// made during the measured calls is counted (the aim is none).
//
// usage: bench_dispatch_invoke [Google Benchmark options]
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/com/dispatch_table.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

// Every allocation of the program goes through these. (GCC takes the
// malloc inside for a mismatch with the free of the delete; they match.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

struct IPair : IDispatch {
  static constexpr GUID kIid = {0x6D0A4E19, 0x3B7C, 0x4A2F, {0x81, 0x5E, 0x2C, 0x90, 0x1B, 0x6F, 0x44, 0xA7}};
  virtual HRESULT Add(LONG a, LONG b, LONG* result) = 0;
  virtual HRESULT Mul(double a, double b, double* result) = 0;
  virtual HRESULT put_Width(LONG width) = 0;
};

constexpr cf::DispatchParam kAddParams[] = {{u"a", VT_I4}, {u"b", VT_I4}};
constexpr cf::DispatchParam kMulParams[] = {{u"a", VT_R8}, {u"b", VT_R8}};
constexpr cf::DispatchParam kWidthParams[] = {{u"width", VT_I4}};
constexpr cf::DispatchMember kPairMembers[] = {
    cf::DispMethod<&IPair::Add>(u"Add", 1, kAddParams),
    cf::DispMethod<&IPair::Mul>(u"Mul", 2, kMulParams),
    cf::DispPut<&IPair::put_Width>(u"Width", 3, kWidthParams),
};
constinit const cf::DispatchInterface kPairInterface{u"IPair", IPair::kIid, kPairMembers};

// The members are kept out of line, so that the direct call stays a call
// (the compiler would otherwise fold the one implementation it can see).
class Pair final : public cf::DispatchObject<IPair, kPairInterface> {
 public:
  [[gnu::noinline]] HRESULT Add(LONG a, LONG b, LONG* result) override {
    *result = a + b;
    return S_OK;
  }
  [[gnu::noinline]] HRESULT Mul(double a, double b, double* result) override {
    *result = a * b;
    return S_OK;
  }
  [[gnu::noinline]] HRESULT put_Width(LONG width) override {
    m_width = width;
    return S_OK;
  }

 private:
  LONG m_width = 0;
};

IPair* MakePair() {
  static auto* pair = new Pair();
  return pair;
}

// The counted allocations per call, as a counter of the run.
void CountAllocations(benchmark::State& state, long before) {
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_DirectVirtualCallTwoIntegers(benchmark::State& state) {
  IPair* pair = MakePair();
  LONG result = 0, a = 1;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pair);
    pair->Add(a++, 3, &result);
    benchmark::DoNotOptimize(result);
  }
  CountAllocations(state, before);
}

void BM_InvokeTwoIntegers(benchmark::State& state) {
  IDispatch* object = MakePair();
  VARIANT args[2] = {};
  args[0].vt = args[1].vt = VT_I4;
  args[0].lVal = 3;
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result{};
  const long before = g_allocations.load();
  for (auto _ : state) {
    ++args[1].lVal;
    object->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.lVal);
  }
  CountAllocations(state, before);
}

void BM_DirectVirtualCallTwoDoubles(benchmark::State& state) {
  IPair* pair = MakePair();
  double result = 0, a = 1;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(pair);
    pair->Mul(a, 1.5, &result);
    a += 1;
    benchmark::DoNotOptimize(result);
  }
  CountAllocations(state, before);
}

void BM_InvokeTwoDoubles(benchmark::State& state) {
  IDispatch* object = MakePair();
  VARIANT args[2] = {};
  args[0].vt = args[1].vt = VT_R8;
  args[0].dblVal = 1.5;
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result{};
  const long before = g_allocations.load();
  for (auto _ : state) {
    args[1].dblVal += 1;
    object->Invoke(2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.dblVal);
  }
  CountAllocations(state, before);
}

// Integers that arrive as other types and are coerced (a script's I2 and R8).
void BM_InvokeTwoIntegersCoerced(benchmark::State& state) {
  IDispatch* object = MakePair();
  VARIANT args[2] = {};
  args[0].vt = VT_I2;
  args[0].iVal = 3;
  args[1].vt = VT_R8;
  args[1].dblVal = 2.0;
  DISPPARAMS params{args, nullptr, 2, 0};
  VARIANT result{};
  const long before = g_allocations.load();
  for (auto _ : state) {
    object->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.lVal);
  }
  CountAllocations(state, before);
}

void BM_InvokePropertyPut(benchmark::State& state) {
  IDispatch* object = MakePair();
  VARIANT value{};
  value.vt = VT_I4;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&value, &named, 1, 1};
  const long before = g_allocations.load();
  for (auto _ : state) {
    ++value.lVal;
    object->Invoke(3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
  }
  CountAllocations(state, before);
}

}  // namespace

BENCHMARK(BM_DirectVirtualCallTwoIntegers);
BENCHMARK(BM_InvokeTwoIntegers);
BENCHMARK(BM_DirectVirtualCallTwoDoubles);
BENCHMARK(BM_InvokeTwoDoubles);
BENCHMARK(BM_InvokeTwoIntegersCoerced);
BENCHMARK(BM_InvokePropertyPut);
BENCHMARK_MAIN();
