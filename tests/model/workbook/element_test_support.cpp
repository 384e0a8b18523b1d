// Helpers of the element tests.
#include "tests/model/workbook/element_test_support.h"

#include "foundation/pull_parser.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::test {

// Turns XML text into package parts, and XML trees into text that tests can compare. AddPart
// converts the UTF-8 name and content to UTF-16, and ReadPart builds on it to fill an element
// object from the new part's root. Canonical and CanonicalOf share one recursive walk, so a tree
// built in memory and a parsed text come out in the same form. The StartParser overload with text
// loads it first and then goes on as the other does.
CXmlsEntry* AddPart(CXlsxZip& zip, std::string_view name, std::string_view xml) {
  return zip.AddXmlEntry(cf::U16(name), cf::U16(xml));
}

::testing::AssertionResult ReadPart(CXlsxZip& zip, std::string_view name, std::string_view xml, CXlsxBase& root,
                                    CXmlsEntry*& part) {
  // Assigned before the checks, so the caller still has the part when only the reading fails.
  part = AddPart(zip, name, xml);
  if (!part) return ::testing::AssertionFailure() << "the part " << name << " was not added";
  if (root.GetElementData(part->GetRoot()) != 1) return ::testing::AssertionFailure() << "the part " << name << " did not read";
  return ::testing::AssertionSuccess();
}

namespace {

void CanonicalInto(const cf::xml::Node& node, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  out.append(indent).append("<").append(cf::U8(node.Name()));
  out.append(" {").append(cf::U8(node.NamespaceUri())).append("}");
  for (const cf::xml::Node& a : node.Attributes()) {
    out.append(" ").append(cf::U8(a.Name())).append("=\"").append(cf::U8(a.Value())).append("\"");
  }
  out += "\n";
  // Text is gathered here and not written at once, so that a text node "a" followed by a CDATA
  // section "b" gives the single line T:ab.
  std::u16string text;
  // An empty run writes no line, but a run of white space does.
  auto flush = [&] {
    if (!text.empty()) out.append(indent).append("  T:").append(cf::U8(text)).append("\n");
    text.clear();
  };
  for (const cf::xml::Node& c : node.Children()) {
    switch (c.Type()) {
      case cf::xml::NODE_TEXT:
      case cf::xml::NODE_CDATA_SECTION:
        text += c.Value();
        break;
      case cf::xml::NODE_ELEMENT:
        // Text before the child must be written first, or it would merge with the text after the
        // child and lose its place.
        flush();
        CanonicalInto(c, depth + 1, out);
        break;
      case cf::xml::NODE_COMMENT:
        flush();
        out.append(indent).append("  C:").append(cf::U8(c.Value())).append("\n");
        break;
      case cf::xml::NODE_PROCESSING_INSTRUCTION:
        flush();
        out.append(indent).append("  P:").append(cf::U8(c.Name())).append(" ").append(cf::U8(c.Value())).append("\n");
        break;
      // Other node types are skipped without a flush, so text on both sides of one joins into a
      // single line.
      default:
        break;
    }
  }
  // Writes the text that follows the last child.
  flush();
}

}  // namespace

std::string Canonical(const cf::xml::Node& element) {
  std::string out;
  if (element) CanonicalInto(element, 0, out);
  return out;
}

std::string CanonicalOf(std::string_view bytes) {
  cf::xml::Document doc = cf::xml::Document::Create();
  // The message takes the place of the canonical form, so a failed comparison shows why the parse
  // failed. S_FALSE counts as a failure too.
  if (doc.Load(bytes.data(), bytes.size()) != S_OK) return "PARSE ERROR: " + doc.LastError();
  return Canonical(doc.DocumentElement());
}

std::string Serialized(const CXmlsEntry& part) {
  std::string out;
  part.GetDocument().Save(out);
  return out;
}

std::string WrittenText(const CQorXml& parser) {
  const CXlsTemporaryFile* file = parser.GetOutputFile();
  std::string out;
  // No file, no name and a failed read give the same empty string as an empty file.
  if (!file || file->GetName().empty() || !cf::ReadWholeFile(file->GetName(), out)) return {};
  return out;
}

::testing::AssertionResult StartParser(CQorXml& parser) {
  if (!parser.BeginParse()) return ::testing::AssertionFailure() << "the parser holds no text";
  if (!parser.ReadNext(1)) return ::testing::AssertionFailure() << "no root element to read";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartParser(CQorXml& parser, std::string_view xml) {
  if (parser.Load(xml.data(), xml.size()) != 1) return ::testing::AssertionFailure() << "the text does not load";
  return StartParser(parser);
}

}  // namespace cf::test
