// Golden pictures of the renderers.
#include "tests/render/gdi/canvas_fixture.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace cf::test {

// Turns a drawn image into a pass or a readable failure text by loading the stored PNG and
// counting unequal pixels. Each failure returns early with its own message, so a test that expects
// an empty string prints the cause.
std::string CompareWithGolden(gdi::DeviceContext& dc, const std::string& name, int tolerance) {
  const std::string path = GoldenDir() + "/" + name + ".png";
  // Only the variable's presence counts, so even a value of 0 rewrites the picture and compares
  // nothing.
  if (std::getenv("CELLFORGE_UPDATE_GOLDENS")) {
    std::filesystem::create_directories(GoldenDir());
    return dc.WritePng(path) ? std::string() : "cannot write " + path;
  }
  if (!std::filesystem::exists(path)) return "the golden picture " + path + " is missing";
  cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a failed load through the surface's status, not a null pointer.
  if (cairo_surface_status(golden) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(golden);
    return "the golden picture " + path + " cannot be read";
  }
  const Pixels want(golden);
  cairo_surface_destroy(golden);
  const Pixels got(dc);
  // The loop below indexes both images by got's bounds, so the sizes must match first.
  if (want.Width() != got.Width() || want.Height() != got.Height()) {
    std::ostringstream s;
    s << name << ": size " << got.Width() << "x" << got.Height() << ", golden " << want.Width() << "x"
      << want.Height();
    return s.str();
  }
  int differ = 0;
  std::ostringstream where;
  for (int y = 0; y < got.Height(); ++y)
    for (int x = 0; x < got.Width(); ++x)
      if (got.At(x, y) != want.At(x, y)) {
        // Counting goes on past the five listed positions: seven differences report 7 and five
        // places.
        if (++differ <= 5) where << " (" << x << "," << y << ")";
      }
  if (differ <= tolerance) return {};
  std::ostringstream s;
  s << name << ": " << differ << " pixels differ from the golden picture, first at" << where.str()
    << " (CELLFORGE_UPDATE_GOLDENS=1 rewrites it)";
  return s.str();
}

}  // namespace cf::test
