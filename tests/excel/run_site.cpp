#include "tests/excel/run_site.h"

namespace cf::test {

bool TestRunSite::PutOnClipboard(const std::vector<uint8_t>&) { return false; }

}  // namespace cf::test
