// IUnknown, GUIDs, a reference-counting base and ComPtr: the COM object model
// our automation objects and the DOM stand-in rest on.
#pragma once

#include <atomic>
#include <utility>

#include "platform/com/guid.h"
#include "platform/win/types.h"

// Interfaces declare their identifier as a static member `kIid`.
struct IUnknown {
  static constexpr GUID kIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

namespace cf {

// Reference counting for one implementation class; QueryInterface answers
// IUnknown and whatever the derived class adds through QueryOther.
template <class Base>
class RefCounted : public Base {
 public:
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IUnknown::kIid || iid == Base::kIid) {
      *out = static_cast<Base*>(this);
    } else {
      *out = QueryOther(iid);
    }
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

 protected:
  RefCounted() = default;
  virtual void* QueryOther(REFIID) { return nullptr; }

 private:
  std::atomic<ULONG> m_refs{1};  // the creator holds the first reference
};

// An owning interface pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already holds.
  static ComPtr Attach(T* p) {
    ComPtr c;
    c.m_p = p;
    return c;
  }
  // Adds a reference of its own.
  explicit ComPtr(T* p) : m_p(p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(const ComPtr& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept {
    std::swap(m_p, o.m_p);
    return *this;
  }
  void Reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->Release();
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // Gives up the reference to the caller.
  T* Detach() { return std::exchange(m_p, nullptr); }
  // For out-parameters: releases what is held and returns the slot.
  T** Put() {
    Reset();
    return &m_p;
  }

  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> r;
    if (m_p) m_p->QueryInterface(U::kIid, reinterpret_cast<void**>(r.Put()));
    return r;
  }

 private:
  T* m_p = nullptr;
};

}  // namespace cf
