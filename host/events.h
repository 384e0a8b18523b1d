// The control's event interface _SheetcastEvents (Error, Progress): its
// table, which gives its type information and lets a sink be written as an
// ordinary object, and the firing of both events through the control's
// connection point. Sinks are called through IDispatch::Invoke, so any
// automation object of that interface (a script host's) can be one.
#pragma once

#include "host/guids.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_table.h"

namespace cf::host {

constexpr DISPID kDispidErrorEvent = 150;
constexpr DISPID kDispidProgressEvent = 151;

// The events as C++ members, for sinks written here; a sink's Invoke is
// answered from kSheetcastEventsInterface.
struct ISheetcastEventsSink : IDispatch {
  static constexpr GUID kIid = kDiidSheetcastEvents;
  // The error number by reference: the sink may change it (0 cancels the error).
  virtual HRESULT Error(LONG* err) = 0;
  // A progress step; setting *stop (a VARIANT_BOOL) asks for a stop.
  virtual HRESULT Progress(LONG kind, LONG count, LONG total, VARIANT_BOOL* stop) = 0;
};

inline constexpr DispatchParam kErrorEventParams[] = {OutParam(u"err", VT_I4)};
inline constexpr DispatchParam kProgressEventParams[] = {
    {u"pgType", VT_I4}, {u"nCount", VT_I4}, {u"nTotal", VT_I4}, OutParam(u"bStop", VT_BOOL)};
inline constexpr DispatchMember kSheetcastEventsMembers[] = {
    DispMethod<&ISheetcastEventsSink::Error>(u"Error", kDispidErrorEvent, kErrorEventParams),
    DispMethod<&ISheetcastEventsSink::Progress>(u"Progress", kDispidProgressEvent, kProgressEventParams),
};
// A pure dispatch interface: its members have no virtual slots a caller uses.
inline constinit const DispatchInterface kSheetcastEventsInterface{u"_SheetcastEvents", kDiidSheetcastEvents,
                                                                  kSheetcastEventsMembers, false};

// The base of sinks written here.
using SheetcastEventsSink = DispatchObject<ISheetcastEventsSink, kSheetcastEventsInterface>;

// Fires Error to every sink in turn, each seeing the number as the one
// before left it.
void FireErrorEvent(const ConnectionPoint& events, LONG& err);
// Fires Progress; `stop` is what the sinks left in the flag (0 on entry).
void FireProgressEvent(const ConnectionPoint& events, LONG kind, LONG count, LONG total, VARIANT_BOOL& stop);

}  // namespace cf::host
