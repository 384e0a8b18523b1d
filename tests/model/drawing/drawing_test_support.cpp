// Helpers of the drawing tests (see drawing_test_support.h).
#include "tests/model/drawing/drawing_test_support.h"

#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include "foundation/package.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/text.h"
#include "tests/support/test_support.h"

namespace cf::drawingtest {

// Loads drawing XML into a small package, writes it back through one of two writers and compares
// XML texts as trees. The text comes from fixture files, workbooks or the builders here, which
// wrap a fragment in the markup a drawing part needs. LoadDrawing gives the tree to inspect or
// change, WriteBackDom or WriteBackText turns it into bytes again, and CompareXmlTrees names the
// first difference. A failed write gives an empty string, which CompareXmlTrees reports as text
// that does not parse, so it cannot pass for equal.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string DrawingFixture(const std::string& name) {
  const std::string path = cf::test::TestDataDir() + "/drawing/" + name;
  std::string bytes = ReadFileBytes(path);
  // An empty file counts as unreadable too. ADD_FAILURE does not stop the test, so the caller goes
  // on with an empty string.
  if (bytes.empty()) ADD_FAILURE() << "cannot read the fixture " << path;
  return bytes;
}

std::vector<std::pair<std::string, std::string>> ReadDrawingParts(const std::string& workbook) {
  std::vector<std::pair<std::string, std::string>> parts;
  CXlsxZip zip;
  // A workbook that does not open gives an empty list and no test failure, so the caller has to
  // check the result.
  if (!zip.Open(cf::U16(workbook))) return parts;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    const CXmlsEntry* part = zip.GetEntry(i);
    const std::string name = cf::Utf16ToUtf8(part->GetFullName());
    const std::string prefix = "xl/drawings/";
    // The name xl/drawings/drawing1.xml passes. The name xl/drawings/_rels/drawing1.xml.rels is
    // dropped at the slash after the prefix, and a .vml part at its ending.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.find('/', prefix.size()) != std::string::npos ||
        name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0 || !part->IsXml())
      continue;
    std::string bytes;
    // The bytes are the part's DOM saved again, not the raw archive content. A part that cannot be
    // saved is left out silently.
    if (part->GetDocument().Save(bytes) != S_OK) continue;
    parts.emplace_back(name, std::move(bytes));
  }
  return parts;
}

namespace {

// Walks from the node towards the root, so the nearest declaration wins: "xdr:sp" looks for
// xmlns:xdr, "sst" for xmlns. An undeclared prefix gives "(unbound)" and a missing default
// namespace gives "", so the two never compare equal.
std::string NamespaceOf(pugi::xml_node node, const std::string& qualified) {
  const size_t colon = qualified.find(':');
  const std::string declaration = colon == std::string::npos ? "xmlns" : "xmlns:" + qualified.substr(0, colon);
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (pugi::xml_attribute a = n.attribute(declaration.c_str())) return a.value();
  }
  return colon == std::string::npos ? "" : "(unbound)";
}

// An empty text is blank. A no-break space is not, as just the four XML whitespace characters
// count.
bool IsBlank(const char* text) {
  for (; *text; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  }
  return true;
}

// Elements and non-blank texts, in order.
std::vector<pugi::xml_node> Content(pugi::xml_node node) {
  std::vector<pugi::xml_node> content;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      content.push_back(c);
    } else if ((c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) && !IsBlank(c.value())) {
      content.push_back(c);
    }
  }
  return content;
}

// Builds the path from the leaf upwards, for example /xdr:wsDr/xdr:twoCellAnchor/xdr:sp, and stops
// at the document node, which is no element. Siblings of one name get the same path.
std::string PathOf(pugi::xml_node node) {
  std::string path;
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
    path = "/" + std::string(n.name()) + path;
  }
  return path;
}

// Returns the first difference in document order, or an empty string. The path in a message is
// that of the expected node.
std::string Compare(pugi::xml_node e, pugi::xml_node a) {
  // The name includes its prefix, so the same namespace under another prefix is already a
  // difference.
  if (std::string(e.name()) != a.name()) return PathOf(e) + ": element " + a.name() + " instead";
  if (NamespaceOf(e, e.name()) != NamespaceOf(a, a.name()))
    return PathOf(e) + ": namespace " + NamespaceOf(a, a.name()) + " instead of " + NamespaceOf(e, e.name());
  // Attributes are paired by position: a="1" b="2" against b="2" a="1" differs at the first pair.
  // Namespace declarations are attributes to pugixml and take part as well.
  pugi::xml_attribute ea = e.first_attribute();
  pugi::xml_attribute aa = a.first_attribute();
  for (; ea && aa; ea = ea.next_attribute(), aa = aa.next_attribute()) {
    if (std::string(ea.name()) != aa.name() || std::string(ea.value()) != aa.value())
      return PathOf(e) + ": attribute " + ea.name() + "=\"" + ea.value() + "\" but " + aa.name() + "=\"" +
             aa.value() + "\"";
  }
  // The loop ends when either side runs out, so at most one of the two is still set here.
  if (ea) return PathOf(e) + ": attribute " + ea.name() + " missing";
  if (aa) return PathOf(e) + ": extra attribute " + aa.name();
  const auto ec = Content(e);
  const auto ac = Content(a);
  for (size_t i = 0; i < ec.size() || i < ac.size(); ++i) {
    // The loop runs to the longer list: with three expected children and two actual ones, index 2
    // is reported as missing. Name and value can be joined because an element has no value and a
    // text no name.
    if (i >= ac.size()) return PathOf(e) + ": missing child " + std::to_string(i) + " " + ec[i].name() + ec[i].value();
    if (i >= ec.size()) return PathOf(e) + ": extra child " + std::to_string(i) + " " + ac[i].name() + ac[i].value();
    const bool eText = ec[i].type() != pugi::node_element;
    const bool aText = ac[i].type() != pugi::node_element;
    if (eText != aText) return PathOf(e) + ": child " + std::to_string(i) + " differs in kind";
    if (eText) {
      if (std::string(ec[i].value()) != ac[i].value())
        return PathOf(e) + ": text \"" + ec[i].value() + "\" but \"" + ac[i].value() + "\"";
      continue;
    }
    std::string difference = Compare(ec[i], ac[i]);
    if (!difference.empty()) return difference;
  }
  return {};
}

}  // namespace

std::string CompareXmlTrees(const std::string& expected, const std::string& actual) {
  pugi::xml_document e;
  pugi::xml_document a;
  if (!e.load_buffer(expected.data(), expected.size())) return "expected text does not parse";
  pugi::xml_parse_result r = a.load_buffer(actual.data(), actual.size());
  if (!r) return std::string("actual text does not parse: ") + r.description();
  // Starting at the root elements leaves the XML declaration out of the comparison.
  return Compare(e.document_element(), a.document_element());
}

std::string WrapDrawing(const std::string& anchors) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
         anchors + "</xdr:wsDr>";
}

std::string WrapAnchor(const std::string& object) {
  return WrapDrawing(
      "<xdr:twoCellAnchor><xdr:from><xdr:col>0</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>0</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff>"
      "<xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>" +
      object + "<xdr:clientData/></xdr:twoCellAnchor>");
}

// Columns and rows count from 0, so column 1 is B, and row 5 gives an anchor from row 5 to row 8.
// The extents cx and cy are fixed and do not follow from the anchor. Fields not set here keep
// their values, and the same record is returned.
ShapeRecord& Placed(ShapeRecord& r, int32_t kind, const char16_t* preset, int32_t row) {
  r.kind = kind;
  r.from = AnchorPoint{1, 0, row, 0};
  r.to = AnchorPoint{3, 0, row + 3, 0};
  r.presetShape = ParsePresetShape(preset);
  r.cx = 1219200;
  r.cy = 571500;
  r.noFill = 1;
  r.line.color.rgb = u"000000";
  r.textBody.defaultRun.size = 1100;
  return r;
}

// Lists direct children only, with their prefixes.
std::vector<std::string> EntryNames(const CXlsxBase& element) {
  std::vector<std::string> names;
  for (int i = 0; i < element.GetChildEntryCount(); ++i) {
    const CXlsxBase* child = element.GetChildEntry(i);
    names.push_back(child->IsElement() ? cf::Utf16ToUtf8(child->GetNameText()) : std::string("#text"));
  }
  return names;
}

// Tests a child before its descendants, and those before the next sibling. The starting element
// itself is not tested, and the name must match with its prefix.
CXlsxBase* FindElement(const CXlsxBase& element, std::u16string_view name) {
  for (int i = 0; i < element.GetChildEntryCount(); ++i) {
    CXlsxBase* child = element.GetChildEntry(i);
    if (!child->IsElement()) continue;
    if (child->GetNameText() == name) return child;
    if (CXlsxBase* found = FindElement(*child, name)) return found;
  }
  return nullptr;
}

// Matches do not overlap: "aa" is found once in "aaa", as the search resumes behind the match. The
// needle must not be empty, since its length moves the search on.
size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++count;
  return count;
}

std::unique_ptr<LoadedDrawing> LoadDrawing(const std::string& xml) {
  auto drawing = std::make_unique<LoadedDrawing>();
  drawing->part = drawing->zip.AddXmlEntry(u"xl/drawings/drawing1.xml", cf::U16(xml));
  if (!drawing->part) return nullptr;
  // The root is declared after the package in LoadedDrawing, so it is destroyed first.
  drawing->root = std::make_unique<CT_wsDr>(drawing->part->GetRoot(), nullptr);
  return drawing;
}

std::string WriteBackDom(LoadedDrawing& drawing) {
  // Marks the tree dirty itself, so a test has to check IsDirty before this call.
  drawing.root->SetDirty();
  if (drawing.root->SetElementData(drawing.part, cf::xml::Node()) != 1) return {};
  std::string bytes;
  if (drawing.part->GetDocument().Save(bytes) != S_OK) return {};
  return bytes;
}

std::string WriteBackText(LoadedDrawing& drawing) {
  // This writer's output goes to a temporary file, which is read back below. Unlike WriteBackDom,
  // the function does not mark the tree dirty.
  if (drawing.root->WriteXmlTempFile(*drawing.part) != 1) return {};
  const CXlsTemporaryFile* file = drawing.part->GetParser().GetOutputFile();
  return file ? ReadFileBytes(file->GetName()) : std::string();
}

namespace {
constexpr char kChartNs[] = "http://schemas.openxmlformats.org/drawingml/2006/chart";
}  // namespace

// The formulas are inserted as they are, so a caller has to escape & and < first. The series holds
// no cached values, and the two axes name each other through the ids 1 and 2.
std::string BarChartXml(const std::string& categories, const std::string& values) {
  return std::string("<c:chartSpace xmlns:c=\"") + kChartNs +
         "\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea><c:layout/>"
         "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/><c:ser>"
         "<c:idx val=\"0\"/><c:order val=\"0\"/><c:cat><c:strRef><c:f>" +
         categories + "</c:f></c:strRef></c:cat><c:val><c:numRef><c:f>" + values +
         "</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart><c:catAx>"
         "<c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
         "<c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling>"
         "<c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:crossAx val=\"1\"/>"
         "</c:valAx></c:plotArea></c:chart></c:chartSpace>";
}

// The anchor runs from I2 to O16. The c prefix is declared on the chart element because
// WrapDrawing's root does not bind it. The chart part and its relationship have to come from the
// caller.
std::string ChartDrawingXml() {
  return WrapDrawing(
      "<xdr:twoCellAnchor><xdr:from><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
      "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>14</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>15"
      "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr "
      "id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart xmlns:c=\"" +
      std::string(kChartNs) + "\" r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
                              "</xdr:twoCellAnchor>");
}

}  // namespace cf::drawingtest
