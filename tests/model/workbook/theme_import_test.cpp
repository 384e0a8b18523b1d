// The theme colour walk.
#include "model/workbook/theme_import.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/package.h"

namespace {

TEST(ThemeColours, SchemeSlotsGivenAsRgbOverwriteTheirDefaults) {
  CXlsxZip zip;
  zip.CreateNew();
  CXmlsEntry* theme = zip.FindEntry(nullptr, u"xl/theme/theme1.xml");
  ASSERT_NE(theme, nullptr);
  std::vector<uint32_t> colors(19, 0);
  EXPECT_EQ(CDirectImportTheme().Run(theme, &colors), 1);
  EXPECT_EQ(colors[4], 0x1F497Du);  // dk2
  EXPECT_EQ(colors[5], 0x4F81BDu);  // accent1
  EXPECT_EQ(colors[1], 0u);         // lt1 is a system colour: untouched
  EXPECT_EQ(CDirectImportTheme().Run(nullptr, &colors), 0);
}

}  // namespace
