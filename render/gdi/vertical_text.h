// Vertical stacked text, the Japanese vertical manner: characters stand
// upright one below the other, a column wraps to a new column on its
// left, brackets, dashes and the long-vowel sign turn by 90 degrees, and
// the ideographic comma and full stop and the small kana move to the upper
// right of their cell. The same three passes as horizontal text, with
// columns in place of lines.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_objects.h"
#include "render/document/render_context.h"

// The offset of a glyph from its cell's top left, for a character of a
// size (width, height).
cf::gdi::POINT GetVerticalGlyphOffset(char32_t character, cf::gdi::SIZE size);
// 90 for the characters that turn in vertical text, else 0.
int32_t GetVerticalGlyphRotation(char32_t character);

// Draws a run stream as vertical text: the arguments of DrawCellText but
// the escapement; the indent is not used.
void DrawVerticalText(const RenderContext& context, const char16_t* text, int32_t byteLength, const RECT& layout,
                      const RECT& draw, int32_t rotation, int32_t vertical, int32_t wrap, int32_t horizontal,
                      int32_t shrink, int32_t indent, const RECT& clip);
