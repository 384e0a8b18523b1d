// Helpers of the worksheet tests: a worksheet part made from XML text, the
// tree read from it (streamed or from the DOM), both write-backs, and a
// comparison of two XML texts as trees.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/package.h"
#include "model/worksheet/sheet_data.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace cf::test {

// A package holding one worksheet part made from `xml`, and its tree.
struct WorksheetPart {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;
  std::unique_ptr<CT_worksheet> sheet;

  // With `stream` the sheet data comes from the part's parser.
  bool Load(std::string_view xml, bool stream = true) {
    zip.CreateNew();
    std::u16string wide;
    if (!cf::Utf8ToUtf16(xml, wide)) return false;
    part = zip.AddXmlEntry(u"xl/worksheets/sheet9.xml", wide);
    if (!part) return false;
    if (stream && !part->GetParser().Load(xml.data(), xml.size())) return false;
    sheet = std::make_unique<CT_worksheet>(part->GetRoot(), nullptr, stream ? &part->GetParser() : nullptr);
    return true;
  }

  // The text write-back's output ("" when nothing was written).
  std::string WriteText() {
    if (!sheet->WriteText(part, part->GetParser())) return "<failed>";
    CXlsTemporaryFile* file = part->GetParser().GetOutputFile();
    if (!file) return {};
    std::string out;
    cf::ReadWholeFile(file->GetName(), out);
    return out;
  }

  // The DOM write-back, then the document saved.
  std::string WriteDom() {
    if (!sheet->SetElementData(part, {})) return "<failed>";
    std::string out;
    part->GetDocument().Save(out);
    return out;
  }
};

// The fixture tests/data/worksheet/<name>; empty, with a test failure that
// names it, when it cannot be read.
inline std::string ReadFixture(const std::string& name) {
  const std::string path = TestDataDir() + "/worksheet/" + name;
  std::string text;
  if (!cf::ReadWholeFile(path, text) || text.empty()) ADD_FAILURE() << "cannot read the fixture " << path;
  return text;
}

// Does the sheet data hold a cell at each (column, row)? Says which one it
// misses, so that a changed fixture fails the test before a null is used:
// ASSERT_TRUE(HasCells(data, {{1, 1}, ...})).
inline ::testing::AssertionResult HasCells(const CT_sheetData* data,
                                           std::initializer_list<std::pair<int32_t, int32_t>> cells) {
  if (!data) return ::testing::AssertionFailure() << "no sheet data";
  for (const auto& [col, row] : cells) {
    if (!data->GetCell(col, row)) return ::testing::AssertionFailure() << "no cell at column " << col << ", row " << row;
  }
  return ::testing::AssertionSuccess();
}

// Compares two elements as trees: names (by namespace and local name),
// attributes (as sets; namespace declarations left out), direct text and
// element children in order. Empty when equal, else where they differ.
inline std::string CompareElements(const cf::xml::Node& a, const cf::xml::Node& b, const std::string& path) {
  const std::string here = path + "/" + cf::Utf16ToUtf8(a.Name());
  if (a.LocalName() != b.LocalName() || a.NamespaceUri() != b.NamespaceUri())
    return here + ": element " + cf::Utf16ToUtf8(b.Name());
  auto attributes = [](const cf::xml::Node& n) {
    std::vector<std::pair<std::u16string, std::u16string>> list;
    for (const cf::xml::Node& at : n.Attributes()) {
      const std::u16string name = at.Name();
      if (name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0) continue;
      list.emplace_back(at.NamespaceUri() + u"|" + at.LocalName(), at.Value());
    }
    std::sort(list.begin(), list.end());
    return list;
  };
  if (attributes(a) != attributes(b)) return here + ": attributes differ";
  auto parts = [](const cf::xml::Node& n, std::vector<cf::xml::Node>& elements) {
    std::u16string text;
    for (const cf::xml::Node& k : n.Children()) {
      if (k.Type() == cf::xml::NODE_ELEMENT) elements.push_back(k);
      if (k.Type() == cf::xml::NODE_TEXT || k.Type() == cf::xml::NODE_CDATA_SECTION) text += k.Value();
    }
    return text;
  };
  std::vector<cf::xml::Node> ea, eb;
  if (parts(a, ea) != parts(b, eb)) return here + ": text differs";
  if (ea.size() != eb.size()) return here + ": child count " + std::to_string(ea.size()) + " vs " + std::to_string(eb.size());
  for (size_t i = 0; i < ea.size(); ++i) {
    std::string d = CompareElements(ea[i], eb[i], here + "[" + std::to_string(i) + "]");
    if (!d.empty()) return d;
  }
  return {};
}

inline std::string CompareXml(std::string_view expected, std::string_view actual) {
  cf::xml::Document a = cf::xml::Document::Create();
  cf::xml::Document b = cf::xml::Document::Create();
  if (a.Load(expected.data(), expected.size()) != S_OK) return "expected does not parse";
  if (b.Load(actual.data(), actual.size()) != S_OK) return "actual does not parse: " + b.LastError();
  return CompareElements(a.DocumentElement(), b.DocumentElement(), "");
}

// The names of the worksheet root's element children, in order.
inline std::vector<std::string> ChildNames(std::string_view xml) {
  std::vector<std::string> names;
  cf::xml::Document d = cf::xml::Document::Create();
  if (d.Load(xml.data(), xml.size()) != S_OK) return names;
  for (const cf::xml::Node& k : d.DocumentElement().Children()) {
    if (k.Type() == cf::xml::NODE_ELEMENT) names.push_back(cf::Utf16ToUtf8(k.Name()));
  }
  return names;
}

}  // namespace cf::test
