// Connection points: sinks attached by cookie and called over a counted snapshot.
#include "platform/com/connection_point.h"

#include <algorithm>

namespace cf {

// Answers for the point's own two interfaces and not for the container's; a caller gets back to
// the object through GetConnectionPointContainer. The reference added here counts on the
// container, so holding the point keeps the whole object alive.
HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IUnknown::kIid || iid == IConnectionPoint::kIid) {
    *out = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = m_iid;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  // The pointer handed out carries its own reference, which the caller releases.
  m_container.AddRef();
  *container = &m_container;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  // The sink is asked before the lock is taken, since QueryInterface runs the sink's code and
  // m_lock is not recursive. The answered pointer is stored, not `sink`, which is what lets
  // FireDispatch cast it later.
  void* answered = nullptr;
  if (FAILED(sink->QueryInterface(m_iid, &answered)) || !answered) return CONNECT_E_CANNOTCONNECT;
  auto held = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(answered));
  std::lock_guard<std::mutex> lock(m_lock);
  // Cookies are never 0 and not reused while the point lives.
  if (m_nextCookie == 0) ++m_nextCookie;
  const DWORD given = m_nextCookie++;
  m_connections.push_back({given, std::move(held)});
  *cookie = given;
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  ComPtr<IUnknown> released;  // let go after the lock, the sink may call back
  {
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_connections.begin(), m_connections.end(),
                           [cookie](const Connection& c) { return c.cookie == cookie; });
    if (it == m_connections.end()) return CONNECT_E_NOCONNECTION;
    released = std::move(it->sink);
    m_connections.erase(it);
  }
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(void** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return E_NOTIMPL;
}

size_t ConnectionPoint::Count() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_connections.size();
}

bool ConnectionPoint::IsAdvised(DWORD cookie) const {
  std::lock_guard<std::mutex> lock(m_lock);
  return std::any_of(m_connections.begin(), m_connections.end(),
                     [cookie](const Connection& c) { return c.cookie == cookie; });
}

// The lock is held for the copy and for each IsAdvised check but not during `call`, so a sink may
// use Advise or Unadvise from inside it. A sink attached during the round is not in the snapshot
// and is first called in the next one.
void ConnectionPoint::ForEachSink(const std::function<void(IUnknown* sink)>& call) const {
  std::vector<Connection> snapshot;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    snapshot = m_connections;  // a reference on each sink
  }
  for (const Connection& c : snapshot) {
    if (!IsAdvised(c.cookie)) continue;  // detached by an earlier sink of this round
    call(c.sink.Get());
  }
}

void ConnectionPoint::FireDispatch(DISPID id, DISPPARAMS& params) const {
  ForEachSink([&](IUnknown* sink) {
    // Valid only for a point whose m_iid is a dispatch interface, as the stored pointer is the one
    // the sink answered for m_iid.
    auto* dispatch = static_cast<IDispatch*>(sink);
    EXCEPINFO excep;
    UINT argErr = 0;
    if (dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, &excep, &argErr) ==
        DISP_E_EXCEPTION)
      ClearExcepInfo(excep);
  });
}

void ConnectionPoint::UnadviseAll() {
  // Swapping into a local lets the references go after the inner block has unlocked, as a sink's
  // last Release may call back into this point.
  std::vector<Connection> released;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    released.swap(m_connections);
  }
}

}  // namespace cf
