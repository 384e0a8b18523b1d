// Helpers of the workbook model tests.
#include "tests/model/workbook/book_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/builtin_parts.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace cf::test {

namespace {

std::u16string Wide(const std::string& text) {
  std::u16string wide;
  cf::Utf8ToUtf16(text, wide);
  return wide;
}

// Puts a part under a name whether or not one is there already. Text that AddXmlEntry refuses,
// such as the "PNG" given for a picture, goes in as raw bytes instead.
void PutPart(CXlsxZip& zip, const std::string& name, const std::string& content) {
  if (CXmlsEntry* old = zip.FindEntry(nullptr, Wide(name))) zip.RemoveEntry(old);
  if (!zip.AddXmlEntry(Wide(name), Wide(content)))
    zip.AddBinaryEntry(Wide(name), content.data(), static_cast<uint32_t>(content.size()));
}

}  // namespace

std::string Narrow(std::u16string_view text) { return cf::Utf16ToUtf8(text); }

std::string RelsXml(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

// type is the last segment of the Transitional relationship type, such as "worksheet". A type from
// another namespace, such as Strict, has to be written out by the caller. Nothing is escaped, here
// or in the other builders, so arguments must already be valid XML text.
std::string RelXml(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"/>";
}

// after is for elements that follow sheetData in the schema, such as drawing. The r prefix is
// declared on the root so that they can carry an r:id.
std::string WorksheetXml(const std::string& sheetData, const std::string& after) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") + kMainNs +
         "\" xmlns:r=\"" + kRelNs + "\"><sheetData>" + sheetData + "</sheetData>" + after + "</worksheet>";
}

bool WriteBook(const std::string& path, const PartList& sheets, const PartList& parts,
               const std::vector<std::string>& removed, const std::string& workbookExtra) {
  CXlsxZip zip;
  return BuildBook(zip, sheets, parts, removed, workbookExtra) && zip.Save(Wide(path)) == 1;
}

// Composes content types, workbook and workbook relationships as text and then lays the package
// down in layers: what CreateNew made, these three parts, the sheets, the caller's parts, and last
// the removals. Each layer wins over the ones before it, so a test can replace or drop a part by
// its name. Styles, theme and document properties are not written here; they are left to
// CreateNew.
bool BuildBook(CXlsxZip& zip, const PartList& sheets, const PartList& parts, const std::vector<std::string>& removed,
               const std::string& workbookExtra) {
  if (!zip.CreateNew()) return false;
  std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/theme/theme1.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
      "<Override PartName=\"/docProps/core.xml\" "
      "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      "<Override PartName=\"/docProps/app.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>";
  std::string book = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"") +
                     kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><bookViews><workbookView/></bookViews><sheets>";
  // Theme and styles use rId101 and rId102 because the sheets take rId1 upwards. That leaves room
  // for 100 sheets before an id would occur twice.
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId101\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" "
      "Target=\"theme/theme1.xml\"/>"
      "<Relationship Id=\"rId102\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
      "Target=\"styles.xml\"/>";
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    types += "<Override PartName=\"/xl/worksheets/sheet" + n +
             ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    book += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet" +
            n + ".xml\"/>";
  }
  // Parts the tests add get the content type of their folder.
  static const std::pair<const char*, const char*> kTypes[] = {
      {"xl/charts/", "application/vnd.openxmlformats-officedocument.drawingml.chart+xml"},
      {"xl/drawings/drawing", "application/vnd.openxmlformats-officedocument.drawing+xml"},
      {"xl/tables/", "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml"},
      {"xl/comments", "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml"},
      {"xl/calcChain.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"},
      {"xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"},
      {"xl/pivotCache/pivotCacheDefinition",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml"},
  };
  for (const auto& [name, content] : parts) {
    // The length test comes first because size() - 4 would wrap round for a very short name, and
    // compare would then throw. Relationship parts end in .rels, so they fall out here and use
    // their Default.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
    // Registers a worksheet that comes in through parts. "xl/worksheets/" is 14 characters long,
    // so the search from 14 looks for a further folder after it. The look into types leaves out a
    // sheet already registered by the loop above, since two Overrides for one part are not
    // allowed.
    if (name.rfind("xl/worksheets/sheet", 0) == 0 && name.find('/', 14) == std::string::npos &&
        types.find("/" + name + "\"") == std::string::npos)
      types += "<Override PartName=\"/" + name +
               "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    // Matched by the start of the name, and no entry is the start of another, so a part gets at
    // most one Override from this table. A part that matches none falls under the Default for xml.
    for (const auto& [folder, type] : kTypes) {
      if (name.rfind(folder, 0) == 0)
        types += "<Override PartName=\"/" + name + "\" ContentType=\"" + std::string(type) + "\"/>";
    }
  }
  types += "<Default Extension=\"png\" ContentType=\"image/png\"/></Types>";
  // A part left out has no Override either.
  for (const std::string& name : removed) {
    // The closing quote makes the match cover the whole name. Parts without an Override, such as
    // _rels/.rels, are not found and skipped.
    const std::string override = "<Override PartName=\"/" + name + "\"";
    const size_t at = types.find(override);
    if (at != std::string::npos) types.erase(at, types.find("/>", at) + 2 - at);
  }
  book += "</sheets>" + workbookExtra + "</workbook>";
  rels += "</Relationships>";
  PutPart(zip, "[Content_Types].xml", types);
  PutPart(zip, "xl/workbook.xml", book);
  PutPart(zip, "xl/_rels/workbook.xml.rels", rels);
  for (size_t i = 0; i < sheets.size(); ++i)
    PutPart(zip, "xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", sheets[i].second);
  for (const auto& [name, content] : parts) PutPart(zip, name, content);
  for (const std::string& name : removed) {
    if (CXmlsEntry* part = zip.FindEntry(nullptr, Wide(name))) zip.RemoveEntry(part);
  }
  return true;
}

// A text's position in the list is the index that a cell of type s refers to, so equal texts each
// keep an entry of their own.
std::string SharedStringsXml(const std::vector<std::string>& texts) {
  std::string sst = std::string("<sst xmlns=\"") + kMainNs + "\">";
  for (const std::string& t : texts) sst += "<si><t>" + t + "</t></si>";
  return sst + "</sst>";
}

// The outer list holds paragraphs and the inner ones their runs, so {{"a", "b"}, {"c"}} gives two
// paragraphs, the first split into two runs. DrawingML wants at least one paragraph in a text
// body. The prefixes xdr and a are left for DrawingXml to declare.
std::string TextBoxAnchorXml(int id, const std::vector<std::vector<std::string>>& paragraphs) {
  std::string body;
  for (const auto& runs : paragraphs) {
    body += "<a:p>";
    for (const std::string& r : runs) body += "<a:r><a:rPr lang=\"en-US\"/><a:t>" + r + "</a:t></a:r>";
    body += "</a:p>";
  }
  // Anchor positions count from zero: column 1, row 1 to column 3, row 4 is B2 to D5. Boxes made
  // here share that place and differ by id and text.
  return "<xdr:twoCellAnchor><xdr:from><xdr:col>1</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
         "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>4"
         "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:sp macro=\"\" textlink=\"\"><xdr:nvSpPr><xdr:cNvPr id=\"" +
         std::to_string(id) + "\" name=\"TextBox " + std::to_string(id) +
         "\"/><xdr:cNvSpPr txBox=\"1\"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"100\" "
         "cy=\"100\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/>"
         "<a:lstStyle/>" +
         body + "</xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>";
}

std::string DrawingXml(const std::string& anchors) {
  return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">" +
         anchors + "</xdr:wsDr>";
}

bool WriteVariableBook(const std::string& path, const std::string& rows, const std::vector<std::string>& strings,
                       const std::string& anchors) {
  // These relationships replace those BuildBook composes, so styles has to be listed again beside
  // sharedStrings. rId1 must stay with the worksheet, because the sheet element of the workbook
  // refers to it.
  PartList parts = {{"xl/sharedStrings.xml", SharedStringsXml(strings)},
                    {"xl/_rels/workbook.xml.rels",
                     RelsXml(RelXml("rId1", "worksheet", "worksheets/sheet1.xml") +
                             RelXml("rId2", "styles", "styles.xml") +
                             RelXml("rId3", "sharedStrings", "sharedStrings.xml"))}};
  std::string after;
  // A drawing needs three things that agree: the part, the relationship from sheet1, and the
  // drawing element with the same rId1. The id does not clash with the workbook's rId1, since ids
  // count per source part. Without anchors none of the three is written.
  if (!anchors.empty()) {
    parts.push_back({"xl/drawings/drawing1.xml", DrawingXml(anchors)});
    parts.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                     RelsXml(RelXml("rId1", "drawing", "../drawings/drawing1.xml"))});
    after = "<drawing r:id=\"rId1\"/>";
  }
  return WriteBook(path, {{"Vars", WorksheetXml(rows, after)}}, parts);
}

// Changes one XML part and keeps the rest of the package. A part that is absent or not XML gives
// false. A from that does not occur is no error: the copy is then made without a change.
bool CopyWithReplacement(const std::string& source, const std::string& target, const std::string& part,
                         const std::string& from, const std::string& to) {
  CXlsxZip zip;
  if (!zip.Open(Wide(source))) return false;
  CXmlsEntry* entry = zip.FindEntry(nullptr, Wide(part));
  std::string text;
  if (!entry || !entry->IsXml() || entry->GetDocument().Save(text) != S_OK) return false;
  // The search goes on behind the inserted text, so a replacement that contains from is not
  // matched again: with "1" to "11", "1 1" becomes "11 11". from must not be empty, as an empty
  // text is found at each position and the loop would not end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  PutPart(zip, part, text);
  return zip.Save(Wide(target)) == 1;
}

bool OpenedBook::Open(const std::string& path) {
  zip.SetOptions(CXlsxZip::kOptionStreamParts | CXlsxZip::kOptionSaveWritten);
  return zip.Open(Wide(path)) && book.Load(zip);
}

// book.Save must come first: it brings the model's changes into the package that zip.Save writes.
// If it fails, no file is written.
bool OpenedBook::SaveTo(const std::string& path) { return book.Save() && zip.Save(Wide(path)); }

CXlsxSheetData* OpenedBook::Sheet(const std::string& name) { return book.GetSheetByName(Wide(name)); }

// Goes by way of a real file, so the sheet has been through a save and a load before a test
// touches it. False covers a failed write, a failed load and a sheet not found by its name.
bool OneSheetBook::Open(const std::string& name, const std::string& worksheet, const PartList& parts) {
  const std::string path = scratch.File("in.xlsx");
  if (!WriteBook(path, {{name, worksheet}}, parts) || !opened.Open(path)) return false;
  sheet = opened.Sheet(name);
  return sheet != nullptr;
}

std::string OneSheetBook::Save(const std::string& file) {
  const std::string out = scratch.File(file);
  return opened.SaveTo(out) ? out : std::string();
}

// Opens the file anew, so it sees what was saved and not what a model holds. "<missing>" answers
// for an unreadable file as well as for an absent part.
std::string PartOf(const std::string& path, const std::string& part) {
  CXlsxZip zip;
  if (!zip.Open(Wide(path))) return "<missing>";
  const CXmlsEntry* entry = zip.FindEntry(nullptr, Wide(part));
  if (!entry) return "<missing>";
  if (entry->IsXml()) {
    std::string out;
    entry->GetDocument().Save(out);
    return out;
  }
  const uint8_t* bytes = entry->GetRawBytes();
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), entry->GetRawCount()) : std::string();
}

std::vector<std::string> PartNames(const std::string& path) {
  std::vector<std::string> names;
  CXlsxZip zip;
  if (!zip.Open(Wide(path))) return names;
  for (size_t i = 0; i < zip.GetCount(); ++i) names.push_back(Narrow(zip.GetEntry(i)->GetFullName()));
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Every part's content: an XML part as its document saves (the bytes read,
// for a part that was not changed), any other part's bytes.
bool ReadParts(const std::string& path, std::map<std::string, std::string>& parts) {
  CXlsxZip zip;
  if (!zip.Open(Wide(path))) return false;
  for (size_t i = 0; i < zip.GetCount(); ++i) {
    const CXmlsEntry* entry = zip.GetEntry(i);
    std::string content;
    if (entry->IsXml()) {
      entry->GetDocument().Save(content);
    } else if (const uint8_t* bytes = entry->GetRawBytes()) {
      content.assign(reinterpret_cast<const char*>(bytes), entry->GetRawCount());
    }
    parts[Narrow(entry->GetFullName())] = std::move(content);
  }
  return true;
}

}  // namespace

std::vector<std::string> DifferingParts(const std::string& a, const std::string& b) {
  std::map<std::string, std::string> pa, pb;
  // A marker and not an empty list, because empty means that the two packages agree.
  if (!ReadParts(a, pa) || !ReadParts(b, pb)) return {"<unreadable>"};
  std::vector<std::string> out;
  for (const auto& [name, content] : pa) {
    const auto it = pb.find(name);
    if (it == pb.end() || it->second != content) out.push_back(name);
  }
  for (const auto& [name, content] : pb) {
    if (!pa.count(name)) out.push_back(name);
  }
  return out;
}

namespace {

// book_cells.py with `option` (none, or "--tables") over the files: its
// lines by file.
std::map<std::string, std::string> RunBookScript(const std::string& option, const std::vector<std::string>& paths) {
  std::map<std::string, std::string> lines;
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "book_cells.py").string();
  std::string command = std::string(CELLFORGE_PYTHON) + " " + Quote(script);
  if (!option.empty()) command += " " + option;
  for (const std::string& p : paths) command += " " + Quote(p);
  std::string output;
  if (RunCommand(command, &output) != 0) {
    // Each path gets the reason as its text, so a lookup by path still works and the failed
    // comparison shows why.
    for (const std::string& p : paths) lines[p] = "!! openpyxl did not run: " + output;
    return lines;
  }
  return LinesByFile(output);
}

}  // namespace

// Splits the output at its "== path" headers: "== a", "x", "y" puts x and y, each with its line
// end, under a. Lines before the first header are dropped.
std::map<std::string, std::string> LinesByFile(const std::string& output) {
  std::map<std::string, std::string> lines;
  std::istringstream in(output);
  std::string line;
  // Points into the map and stays valid while other files are added, because std::map does not
  // move its elements.
  std::string* current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("== ", 0) == 0) {
      current = &lines[line.substr(3)];
      continue;
    }
    if (current) *current += line + "\n";
  }
  return lines;
}

std::map<std::string, std::string> OpenpyxlCells(const std::vector<std::string>& paths) {
  return RunBookScript("", paths);
}

std::map<std::string, std::string> OpenpyxlTables(const std::vector<std::string>& paths) {
  return RunBookScript("--tables", paths);
}

std::string OpenpyxlRun(const std::string& path, const std::string& lines) {
  const std::string script =
      "import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1])\nws=wb.worksheets[0]\n" + lines + "\n";
  std::string out;
  RunCommand(std::string(CELLFORGE_PYTHON) + " -c " + Quote(script) + " " + Quote(path), &out);
  return out;
}

std::map<std::string, std::multiset<std::string>> CheckerProblems(const std::string& output) {
  std::map<std::string, std::multiset<std::string>> problems;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    const size_t colon = line.find(": ");
    if (colon == std::string::npos || line.rfind("ooxml-check:", 0) == 0) continue;
    // The key is the bare file name, so reports on files from different folders can be compared,
    // and a problem met twice counts twice. In "/tmp/in.xlsx: bad: x" the first ": " ends the
    // path, giving in.xlsx and "bad: x".
    problems[std::filesystem::path(line.substr(0, colon)).filename().string()].insert(line.substr(colon + 2));
  }
  return problems;
}

namespace {

// Runs LibreOffice once over the files, converting each with `filter` into
// `outDir`, with a profile of its own that recalculates every formula when
// a file loads.
Conversion LibreOfficeConvert(const std::vector<std::string>& files, const std::string& scratch,
                              const std::string& filter, const std::filesystem::path& outDir, std::string& output,
                              std::string* message) {
  namespace fs = std::filesystem;
  if (LibreOfficeMissing(message) != Conversion::kDone) return Conversion::kNoLibreOffice;
  // A separate profile keeps the user's own settings out of the results and lets soffice run
  // beside one that is open.
  const fs::path profile = fs::path(scratch) / "lo-profile";
  fs::create_directories(profile / "user");
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // soffice starts. Without this setting a stale cached result could pass for a calculated one.
  std::ofstream(profile / "user" / "registrymodifications.xcu")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
         "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\" "
         "oor:op=\"fuse\"><value>0</value></prop></item>\n</oor:items>\n";
  fs::create_directories(outDir);
  std::string command = "soffice -env:UserInstallation=file://" + profile.string() + " --headless --convert-to " +
                        Quote(filter) + " --outdir " + Quote(outDir.string());
  for (const std::string& f : files) command += " " + Quote(f);
  if (RunCommand(command, &output) != 0) {
    if (message) *message = output;
    return Conversion::kFailed;
  }
  return Conversion::kDone;
}

}  // namespace

Conversion LibreOfficeSheets(const std::vector<std::string>& files, const std::string& scratch,
                             std::map<std::string, std::map<std::string, std::string>>& out, std::string* message) {
  namespace fs = std::filesystem;
  const fs::path outDir = fs::path(scratch) / "lo-out";
  std::string output;
  const Conversion converted = LibreOfficeConvert(
      files, scratch, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1", outDir, output,
      message);
  if (converted != Conversion::kDone) return converted;
  for (const std::string& f : files) {
    // One csv comes out per sheet, named by stem, hyphen and sheet. The stems of the input files
    // must differ, since their output shares outDir.
    const std::string stem = fs::path(f).stem().string();
    auto& sheets = out[f];
    for (const auto& entry : fs::directory_iterator(outDir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(stem + "-", 0) != 0 || entry.path().extension() != ".csv") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      // The sheet name lies between the hyphen and ".csv": for new-Sheet1.csv, 14 characters with
      // the stem new, substr(4, 6) gives Sheet1. The 5 is the hyphen plus the four characters of
      // ".csv".
      sheets[name.substr(stem.size() + 1, name.size() - stem.size() - 5)] = text.str();
    }
    // soffice answers 0 even when a file did not convert.
    if (sheets.empty()) {
      if (message) *message = "LibreOffice wrote no sheet of " + f + ": " + output;
      return Conversion::kFailed;
    }
  }
  return Conversion::kDone;
}

Conversion LibreOfficeResaved(const std::vector<std::string>& files, const std::string& scratch,
                              std::map<std::string, std::string>& out, std::string* message) {
  namespace fs = std::filesystem;
  const fs::path outDir = fs::path(scratch) / "lo-xlsx";
  std::string output;
  const Conversion converted =
      LibreOfficeConvert(files, scratch, "xlsx:Calc MS Excel 2007 XML", outDir, output, message);
  if (converted != Conversion::kDone) return converted;
  for (const std::string& f : files) {
    const fs::path saved = outDir / (fs::path(f).stem().string() + ".xlsx");
    // An exit status of 0 does not show that this file was saved, so the result itself is looked
    // for.
    if (!fs::exists(saved)) {
      if (message) *message = "LibreOffice did not save " + f + ": " + output;
      return Conversion::kFailed;
    }
    out[f] = saved.string();
  }
  return Conversion::kDone;
}

}  // namespace cf::test
