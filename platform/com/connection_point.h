// Connection points: how an object's callers attach event sinks (Advise,
// with a cookie to detach them by) and how the object calls them. A call
// goes over a snapshot of the sinks that holds a reference on each, so a
// sink may detach itself, or another one, while it is being called; a
// detached sink is never called again.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = static_cast<HRESULT>(0x80040202u);

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
  static constexpr GUID kIid = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  // Attaches a sink, which must answer the connection's interface; its cookie goes to *cookie.
  virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
  // Detaches the sink of that cookie: CONNECT_E_NOCONNECTION when there is none.
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  // The sinks are not listed to callers: E_NOTIMPL.
  virtual HRESULT EnumConnections(void** enumerator) = 0;
};

struct IConnectionPointContainer : IUnknown {
  static constexpr GUID kIid = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
  // The points are not listed to callers: E_NOTIMPL.
  virtual HRESULT EnumConnectionPoints(void** enumerator) = 0;
  // The point of the event interface `iid`; CONNECT_E_NOCONNECTION when the object has none.
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

namespace cf {

// One connection point, a part of the object (its container) that fires
// through it: its references are the container's.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer& container, const IID& iid) : m_container(container), m_iid(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint() override = default;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return m_container.AddRef(); }
  ULONG Release() override { return m_container.Release(); }
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(void** enumerator) override;

  const IID& Iid() const { return m_iid; }
  // The number of sinks attached.
  size_t Count() const;
  // Calls `call` with each sink attached now, in the order they were
  // attached, skipping any that is detached meanwhile. The sinks are the
  // pointers Advise got for the connection's interface.
  void ForEachSink(const std::function<void(IUnknown* sink)>& call) const;
  // Calls Invoke of each sink (a dispatch interface), for events: DISPATCH_METHOD,
  // IID_NULL, the user's locale; results and failures are ignored.
  void FireDispatch(DISPID id, DISPPARAMS& params) const;
  // Detaches every sink (the object is going away).
  void UnadviseAll();

 private:
  struct Connection {
    DWORD cookie;
    ComPtr<IUnknown> sink;
  };
  bool IsAdvised(DWORD cookie) const;

  IConnectionPointContainer& m_container;
  IID m_iid;
  mutable std::mutex m_lock;
  std::vector<Connection> m_connections;
  DWORD m_nextCookie = 1;
};

}  // namespace cf
