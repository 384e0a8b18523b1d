#include "tests/excel/run_site.h"

#include "platform/win/files.h"
#include "platform/gdi/clipboard.h"
#include "platform/win/text.h"
#include "excelapp/test_kit.h"

namespace cf::test {

size_t ServerCallsOf(std::u16string_view member) {
  size_t n = 0;
  for (const auto& c : excelapp::Calls()) n += EqualsNoCaseAscii(c.member, member) ? 1 : 0;
  return n;
}

bool TestRunSite::PutOnClipboard(const std::vector<uint8_t>& bytes) {
  // A bitmap as the print document hands a canvas over; its pixels do not
  // matter to the paste, only that it is one.
  if (bytes.empty()) return false;
  gdi::Picture picture;
  picture.type = gdi::PICTYPE_BITMAP;
  picture.bitmap = std::make_shared<gdi::Bitmap>(40, 20, 24);
  picture.width = 40 * 2540 / 96;
  picture.height = 20 * 2540 / 96;
  gdi::CopyPictureToClipboard(&picture);
  return true;
}

}  // namespace cf::test
