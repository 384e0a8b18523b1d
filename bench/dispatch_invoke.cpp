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

// Runs `call` (which changes its arguments a little each time, so that
// nothing is folded away) for the benchmark's iterations and counts the
// allocations made meanwhile, per call.
template <class Call>
void Measure(benchmark::State& state, Call call) {
  const long before = g_allocations.load();
  for (auto _ : state) call();
  state.counters["allocs/call"] =
      benchmark::Counter(static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// Invoke of member `id` with `args` (reversed, as Invoke takes them).
template <class Step>
void MeasureInvoke(benchmark::State& state, DISPID id, WORD flags, DISPPARAMS params, Step step) {
  IDispatch* object = MakePair();
  VARIANT result{};
  VARIANT* resultSlot = flags == DISPATCH_PROPERTYPUT ? nullptr : &result;
  Measure(state, [&] {
    step();
    object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, resultSlot, nullptr, nullptr);
    benchmark::DoNotOptimize(result.llVal);
  });
}

VARIANT Of(VARTYPE vt) {
  VARIANT v{};
  v.vt = vt;
  return v;
}

void BM_DirectVirtualCallTwoIntegers(benchmark::State& state) {
  IPair* pair = MakePair();
  LONG result = 0, a = 1;
  Measure(state, [&] {
    benchmark::DoNotOptimize(pair);
    pair->Add(a++, 3, &result);
    benchmark::DoNotOptimize(result);
  });
}

void BM_InvokeTwoIntegers(benchmark::State& state) {
  VARIANT args[2] = {Of(VT_I4), Of(VT_I4)};
  args[0].lVal = 3;
  MeasureInvoke(state, 1, DISPATCH_METHOD, {args, nullptr, 2, 0}, [&] { ++args[1].lVal; });
}

void BM_DirectVirtualCallTwoDoubles(benchmark::State& state) {
  IPair* pair = MakePair();
  double result = 0, a = 1;
  Measure(state, [&] {
    benchmark::DoNotOptimize(pair);
    pair->Mul(a, 1.5, &result);
    a += 1;
    benchmark::DoNotOptimize(result);
  });
}

void BM_InvokeTwoDoubles(benchmark::State& state) {
  VARIANT args[2] = {Of(VT_R8), Of(VT_R8)};
  args[0].dblVal = 1.5;
  MeasureInvoke(state, 2, DISPATCH_METHOD, {args, nullptr, 2, 0}, [&] { args[1].dblVal += 1; });
}

// Integers that arrive as other types and are coerced (a script's I2 and R8).
void BM_InvokeTwoIntegersCoerced(benchmark::State& state) {
  VARIANT args[2] = {Of(VT_I2), Of(VT_R8)};
  args[0].iVal = 3;
  args[1].dblVal = 2.0;
  MeasureInvoke(state, 1, DISPATCH_METHOD, {args, nullptr, 2, 0}, [&] { args[1].dblVal += 1; });
}

void BM_InvokePropertyPut(benchmark::State& state) {
  VARIANT value = Of(VT_I4);
  DISPID named = DISPID_PROPERTYPUT;
  MeasureInvoke(state, 3, DISPATCH_PROPERTYPUT, {&value, &named, 1, 1}, [&] { ++value.lVal; });
}

}  // namespace

BENCHMARK(BM_DirectVirtualCallTwoIntegers);
BENCHMARK(BM_InvokeTwoIntegers);
BENCHMARK(BM_DirectVirtualCallTwoDoubles);
BENCHMARK(BM_InvokeTwoDoubles);
BENCHMARK(BM_InvokeTwoIntegersCoerced);
BENCHMARK(BM_InvokePropertyPut);
BENCHMARK_MAIN();
