// Where Resume shows the preview: the placement and zoom remembered in the
// settings file, each kept within what the screen can show.
#pragma once

#include <optional>

#include "host/control_site.h"

namespace cf::host {

struct PreviewPlacement {
  LONG x = 0, y = 0, width = 0, height = 0, zoom = 0;
};

// The placement from remembered values (missing ones take the defaults:
// 660 x 480 centred, zoom 100): width and height within 100 and the
// screen's, the window wholly on the screen, the zoom a fit (-1 to -3) or
// 20 to 400.
PreviewPlacement ClampPreviewPlacement(std::optional<LONG> x, std::optional<LONG> y, std::optional<LONG> width,
                                       std::optional<LONG> height, std::optional<LONG> zoom, SizeL screen);
// The same from section "PreView" of the settings file "Cellforge.ini"; a
// value that is not a whole number counts as missing.
PreviewPlacement ReadPreviewPlacement(SizeL screen);

}  // namespace cf::host
