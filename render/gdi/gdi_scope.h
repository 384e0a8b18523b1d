// The renderers' bookkeeping of drawing objects: every object they make is
// registered when made and deleted when its scope ends, and every object
// they select is put back, before the object goes.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"

namespace cf::render {

// An object made by a renderer.
template <typename H>
class MadeObject {
 public:
  MadeObject() = default;
  explicit MadeObject(H object) : m_object(std::move(object)) { cf::gdi::RegisterGdiObject(m_object.get()); }
  ~MadeObject() { cf::gdi::DeleteGdiObject(m_object); }
  MadeObject(const MadeObject&) = delete;
  MadeObject& operator=(const MadeObject&) = delete;
  const H& Get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }
  // Takes an object that was registered when it was made.
  void Adopt(H object) {
    cf::gdi::DeleteGdiObject(m_object);
    m_object = std::move(object);
  }

 private:
  H m_object;
};

// An object selected into a context for the scope; what was selected
// before comes back at its end.
template <typename H>
class Selected {
 public:
  Selected(cf::gdi::DeviceContext& dc, const H& object) : m_dc(dc), m_previous(dc.SelectObject(object)) {}
  ~Selected() {
    if (m_previous) m_dc.SelectObject(m_previous);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  cf::gdi::DeviceContext& m_dc;
  H m_previous;
};

// A coordinate rounded half up: the same shape wherever it is drawn, also
// left of or above the origin.
inline int32_t RoundCoord(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// Integer division and remainder that round toward minus infinity, so that
// grids of tiles and lines continue left of and above the origin.
inline int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
inline int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace cf::render
