// Drawing parts read into element trees and written back, through the DOM
// and through the text writer: fixtures and every drawing part of the corpus.
#include <gtest/gtest.h>

#include "tests/model/drawing/drawing_test_support.h"
#include "tests/support/test_support.h"

using namespace cf::drawingtest;

TEST(DrawingRoundTripTest, FixturesComeBackEqualThroughBothWriters) {
  for (const char* name : {"mixed.xml", "duplicates.xml"}) {
    SCOPED_TRACE(name);
    const std::string original = DrawingFixture(name);
    ASSERT_FALSE(original.empty());
    auto viaText = LoadDrawing(original);
    ASSERT_TRUE(viaText);
    const std::string text = WriteBackText(*viaText);
    ASSERT_FALSE(text.empty());
    // CompareXmlTrees returns an empty string when the trees match, so a failure prints the
    // returned text.
    EXPECT_EQ(CompareXmlTrees(original, text), "");
    // The second writer gets a freshly loaded tree, so nothing the text writer did to the first
    // tree can affect this result.
    auto viaDom = LoadDrawing(original);
    ASSERT_TRUE(viaDom);
    const std::string dom = WriteBackDom(*viaDom);
    ASSERT_FALSE(dom.empty());
    EXPECT_EQ(CompareXmlTrees(original, dom), "");
  }
}

TEST(DrawingRoundTripTest, EveryCorpusDrawingPartComesBackEqual) {
  CF_REQUIRE_SHARED();
  int parts = 0;
  for (const std::string& workbook : cf::test::CorpusFiles("excel")) {
    for (const auto& [name, original] : ReadDrawingParts(workbook)) {
      SCOPED_TRACE(workbook + " " + name);
      ++parts;
      auto viaText = LoadDrawing(original);
      ASSERT_TRUE(viaText);
      // Checked before writing, so an element left partly read is reported as a reading failure
      // and not just as a difference in the output.
      EXPECT_TRUE(viaText->root->IsReadComplete());
      EXPECT_EQ(CompareXmlTrees(original, WriteBackText(*viaText)), "");
      auto viaDom = LoadDrawing(original);
      ASSERT_TRUE(viaDom);
      EXPECT_EQ(CompareXmlTrees(original, WriteBackDom(*viaDom)), "");
    }
  }
  // Without this the test would pass having compared nothing when no drawing part is found.
  EXPECT_GT(parts, 0);
}
