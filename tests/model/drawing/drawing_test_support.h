// Helpers of the drawing tests: drawing parts read straight from workbooks or
// from the fixtures, checked steps into their trees, and a comparison of two
// XML texts as trees.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/package.h"
#include "model/drawing/drawing_elements.h"
#include "model/drawing/shape_record.h"

namespace cf::drawingtest {

// The whole file, or empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// The fixture tests/data/drawing/<name>; empty, with a test failure that
// names it, when it cannot be read.
std::string DrawingFixture(const std::string& name);

// The drawing parts (xl/drawings/*.xml, not their relationships) of a
// workbook: part name and bytes, in archive order.
std::vector<std::pair<std::string, std::string>> ReadDrawingParts(const std::string& workbook);

// Empty when the two XML texts parse to equal trees: the same qualified
// names in the same namespaces, the same attributes in the same order, the
// same texts (whitespace-only texts are left out, as the DOM loads them).
// Otherwise where they first differ.
std::string CompareXmlTrees(const std::string& expected, const std::string& actual);

// A drawing part loaded into a package of its own, with its element tree.
struct LoadedDrawing {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;
  std::unique_ptr<CT_wsDr> root;
};
// Null when the text does not parse.
std::unique_ptr<LoadedDrawing> LoadDrawing(const std::string& xml);

// Item `index` of a drawing element as a T: null when `element` is null or
// no drawing element, when there is no such item, or when it is no T. A
// chain of these stays safe; check its end with ASSERT_NE, so that a changed
// fixture fails the test instead of crashing the binary.
template <class T>
T* ItemAs(const CXlsxBase* element, int index) {
  const auto* drawing = dynamic_cast<const CDrawingElement*>(element);
  return drawing ? dynamic_cast<T*>(drawing->GetItem(index)) : nullptr;
}
// The object in the first anchor of a drawing root as a T (the first shape of
// most fixtures), or null.
template <class T = CT_sp>
T* FirstObject(const CXlsxBase* root) {
  return ItemAs<T>(ItemAs<CT_twoCellAnchor>(root, 0), 0);
}
inline CT_sp* FirstShape(const CXlsxBase* root) { return FirstObject<CT_sp>(root); }
inline CT_sp* FirstShape(const LoadedDrawing* drawing) { return drawing ? FirstShape(drawing->root.get()) : nullptr; }

// A drawing part around `anchors` (the xdr, a and r prefixes declared on the root).
std::string WrapDrawing(const std::string& anchors);
// A bar chart part of one series whose categories and values are these
// formulas.
std::string BarChartXml(const std::string& categories, const std::string& values);
// A drawing part holding the chart of its relationship rId1.
std::string ChartDrawingXml();
// A two-cell anchor from A1 to C5 around one drawing object.
std::string WrapAnchor(const std::string& object);

// A record of `kind` with the preset geometry at column B from `row`, three
// rows high and two columns wide, no fill, a black line, 11-point text.
ShapeRecord& Placed(ShapeRecord& r, int32_t kind, const char16_t* preset, int32_t row);

// The names of an element's ordered entries ("#text" for a text entry).
std::vector<std::string> EntryNames(const CXlsxBase& element);
// The first element named `name` below `element` (depth first, typed and
// generic alike), or null.
CXlsxBase* FindElement(const CXlsxBase& element, std::u16string_view name);
// How often `needle` occurs in `text`.
size_t CountOf(const std::string& text, const std::string& needle);

// The part's DOM after the dirty tree was written back into it (empty when
// the write-back failed).
std::string WriteBackDom(LoadedDrawing& drawing);
// The tree written by the text writer (empty when the write failed).
std::string WriteBackText(LoadedDrawing& drawing);

}  // namespace cf::drawingtest
