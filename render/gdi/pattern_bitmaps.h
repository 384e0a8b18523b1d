// The renderer's bitmap resources: the cell gray patterns (4300 to 4308),
// the 48 shape and line fill patterns (4400 to 4447) and the 24 textures
// (4500 to 4523). They are device-independent bitmaps with a 40-byte
// header and bottom-up rows, drawn here and put into the renderer's module
// the first time it is asked for; in the two-colour ones the clear bits
// (colour table entry 0) are ink and the set bits ground.
#pragma once

#include "platform/win/resources.h"

namespace cf::render {

inline constexpr int kResourceBitmap = 2;  // the resource type of bitmaps
inline constexpr int kFirstGrayPattern = 4300;
inline constexpr int kFirstFillPattern = 4400;  // pattern n (1 to 48) is 4399 + n
inline constexpr int kFirstTexture = 4500;      // texture n (1 to 24) is 4499 + n

// The module holding the bitmaps, with the patterns in it.
HMODULE RendererModule();
// The same, with the textures in it too (they take longer to draw).
HMODULE RendererModuleWithTextures();

}  // namespace cf::render
