// The print document serving the control: CXlsView behind IReportView. The
// printout and the preview's logic are the view's own; the preview's
// windows come from the window layer set on the view (without one,
// ViewWindow and ViewDialog answer 206), and the preview window never
// closed until the layer says so.
#pragma once

#include <memory>

#include "engine/xls_interface.h"
#include "render/view/view_owner.h"
#include "render/view/view_services.h"

class CXlsView;

namespace cf::render {

// A print document over the engine (borrowed) for its owner (borrowed;
// null: the defaults), choosing among the process's printers.
std::unique_ptr<IReportView> MakeReportView(IXlsObject* engine, IViewOwner* owner);

// The CXlsView behind a view made by MakeReportView, or null for any other view.
CXlsView* XlsViewOf(IReportView& view);

}  // namespace cf::render
