// Namespace lookups at scale: 100,000 prefixed attributes on one element,
// and 100,000 nested elements each declaring a prefix, through the DOM (load,
// and save after an edit) and the element readers (a workbook's sheet read
// from the DOM, a worksheet with such a page setup). Each case is timed beside
// its floor: the same count of plain attributes or plain nested elements.
//
// usage: bench_namespace_scopes [--count N]   (default 100000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "foundation/package.h"
#include "model/workbook/workbook_part.h"
#include "model/worksheet/worksheet_elements.h"
#include "platform/xml/dom.h"

namespace {

using Clock = std::chrono::steady_clock;
using cf::bench::Seconds;

constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// " p0:a="0" p1:a="1" ..." with their declarations on `declarations`, or
// plain " a0="0" ..." without any.
void ManyAttributes(int count, bool prefixed, std::string& declarations, std::string& attributes) {
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    if (prefixed) {
      declarations += " xmlns:p" + n + "=\"urn:" + n + "\"";
      attributes += " p" + n + ":a=\"" + n + "\"";
    } else {
      attributes += " a" + n + "=\"" + n + "\"";
    }
  }
}

// A chain of `depth` elements; when `prefixed` each declares a prefix of its
// own and is named with the outermost one's, which every lookup must find
// far up.
std::string DeepChain(int depth, bool prefixed) {
  std::string text;
  for (int i = 0; i < depth; ++i) {
    text += prefixed ? "<p0:e xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\">" : "<e>";
  }
  text += prefixed ? "<p0:leaf/>" : "<leaf/>";
  for (int i = 0; i < depth; ++i) text += prefixed ? "</p0:e>" : "</e>";
  return text;
}

// DOM load, then save after one edit of the root; false when either fails.
bool TimeDom(const char* label, const std::string& text) {
  auto start = Clock::now();
  cf::xml::Document doc = cf::xml::Document::Create();
  if (doc.Load(text.data(), text.size()) != S_OK) {
    std::fprintf(stderr, "%s: load failed: %s\n", label, doc.LastError().c_str());
    return false;
  }
  const double load = Seconds(start);
  doc.DocumentElement().SetAttribute(u"edited", u"1");
  start = Clock::now();
  std::string saved;
  if (doc.Save(saved) != S_OK) {
    std::fprintf(stderr, "%s: save failed\n", label);
    return false;
  }
  std::printf("  %-34s DOM load %7.3f s, save %7.3f s (%.1f MB)\n", label, load, Seconds(start), text.size() / 1e6);
  return true;
}

// A part text: the root `root` declares the prefixes, and the element
// `element` (inside `before` ... `after`) carries the attributes and an r:id.
std::string PartText(const char* root, const char* before, const char* element, const char* after, int count,
                     bool prefixed) {
  std::string declarations, attributes;
  ManyAttributes(count, prefixed, declarations, attributes);
  return std::string("<") + root + " xmlns=\"" + kMain + "\"" + declarations + " xmlns:r=\"" + kRel + "\">" +
         before + "<" + element + attributes + " r:id=\"rId1\"/>" + after + "</" + root + ">";
}

// A workbook part whose one sheet carries the attributes: read into CT_sheets
// from the DOM (the sheet's r:id is bound by namespace).
bool TimeWorkbookRead(const char* label, int count, bool prefixed) {
  const std::string text = PartText("workbook", "<sheets>", "sheet name=\"S\" sheetId=\"1\"", "</sheets>", count, prefixed);
  CXlsxZip zip;
  zip.CreateNew();
  CXmlsEntry* part = zip.AddXmlEntry(u"xl/workbook.xml", cf::U16(text));
  if (!part) return false;
  auto start = Clock::now();
  CT_sheets sheets;
  if (!sheets.GetElementData(part->GetRoot().FirstChild()) || sheets.GetChildCount() != 1 ||
      static_cast<CT_sheet*>(sheets.GetChild(0))->m_rid.View() != u"rId1") {
    std::fprintf(stderr, "%s: the sheet did not read\n", label);
    return false;
  }
  std::printf("  %-34s sheet read from the DOM %7.3f s\n", label, Seconds(start));
  return true;
}

// A worksheet whose page setup carries the attributes, read whole through
// its parser.
bool TimeWorksheetRead(const char* label, int count, bool prefixed) {
  const std::string text =
      PartText("worksheet", "<sheetData/>", "pageSetup orientation=\"landscape\"", "", count, prefixed);
  CXlsxZip zip;
  zip.CreateNew();
  CXmlsEntry* part = zip.AddXmlEntry(u"xl/worksheets/sheet1.xml", cf::U16(text));
  if (!part || !part->GetParser().Load(text.data(), text.size())) return false;
  auto start = Clock::now();
  CT_worksheet sheet(part->GetRoot(), nullptr, &part->GetParser());
  if (!sheet.m_pageSetup || sheet.m_pageSetup->m_rid.View() != u"rId1") {
    std::fprintf(stderr, "%s: the page setup did not read\n", label);
    return false;
  }
  std::printf("  %-34s worksheet read %7.3f s\n", label, Seconds(start));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long countArg = 100000;
  std::vector<std::string> none;
  if (!cf::bench::ParseArgs(argc, argv, "bench_namespace_scopes [--count N]", {{"--count", &countArg}}, 0, none))
    return 2;
  const int count = static_cast<int>(std::min<long>(countArg, 10000000));
  std::printf("%d attributes on one element:\n", count);
  for (bool prefixed : {false, true}) {
    const char* label = prefixed ? "prefixed, each its own prefix" : "plain (floor)";
    std::string declarations, attributes;
    ManyAttributes(count, prefixed, declarations, attributes);
    if (!TimeDom(label, "<r" + declarations + "><e" + attributes + "/></r>")) return 1;
    if (!TimeWorkbookRead(label, count, prefixed)) return 1;
    if (!TimeWorksheetRead(label, count, prefixed)) return 1;
  }
  std::printf("%d nested elements:\n", count);
  for (bool prefixed : {false, true}) {
    if (!TimeDom(prefixed ? "a prefix per level, the outer one used" : "plain (floor)", DeepChain(count, prefixed)))
      return 1;
  }
  std::printf("peak %ld MiB\n", cf::bench::PeakMiB());
  return 0;
}
