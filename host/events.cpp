// Firing the control's events: the arguments in reverse order, references
// for what the sinks may change.
#include "host/events.h"

namespace cf::host {

void FireErrorEvent(const ConnectionPoint& events, LONG& err) {
  VARIANT arg{};
  arg.vt = VT_BYREF | VT_I4;
  arg.plVal = &err;
  DISPPARAMS params;
  params.rgvarg = &arg;
  params.cArgs = 1;
  events.FireDispatch(kDispidErrorEvent, params);
}

void FireProgressEvent(const ConnectionPoint& events, LONG kind, LONG count, LONG total, VARIANT_BOOL& stop) {
  VARIANT args[4] = {};
  args[3].vt = VT_I4;
  args[3].lVal = kind;
  args[2].vt = VT_I4;
  args[2].lVal = count;
  args[1].vt = VT_I4;
  args[1].lVal = total;
  args[0].vt = VT_BYREF | VT_BOOL;
  args[0].pboolVal = &stop;
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = 4;
  events.FireDispatch(kDispidProgressEvent, params);
}

}  // namespace cf::host
