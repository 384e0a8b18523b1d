// The external links a sheet copy needs: found among the book's links, made,
// copied from the source book, filled with cached values and written.
#include "model/worksheet/external_links.h"

#include <algorithm>

#include "foundation/package.h"
#include "model/formula/cell_ref.h"
#include "model/workbook/book.h"
#include "model/workbook/content_types.h"
#include "model/workbook/part_copy.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "model/worksheet/sheet.h"
#include "platform/win/text.h"

namespace {

// Keeps a numbered list of a workbook's external links and adds to it. ReadLinks loads the list
// once, before LinkTo or CopyOfLink searches or appends to it, and a new link gets its part,
// relationship and workbook reference at once. SheetOf and Cache take the number returned by
// LinkTo, and SheetOf gives the sheet index that Cache needs. Cache only notes ranges; Write later
// has Fill read their cells and LinkText rebuild the XML. Only links flagged both `ours` and
// `changed` are rewritten, so copied links and links of another shape keep their parts.
constexpr char16_t kLinkName[] = u"xl/externalLinks/externalLink1.xml";
// ReadLinkPart demands this type and MakeLinkPart writes it, so a link made here passes that test
// when the book is read again.
constexpr char16_t kLinkPathType[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath";
constexpr char16_t kRelsContentType[] = u"application/vnd.openxmlformats-package.relationships+xml";
// The workbook's children that follow externalReferences.
constexpr std::u16string_view kAfterReferences[] = {
    u"definedNames", u"calcPr",         u"oleSize",         u"customWorkbookViews", u"pivotCaches", u"smartTagPr",
    u"smartTagTypes", u"webPublishing", u"fileRecoveryPr",  u"webPublishObjects",   u"extLst"};

// One pass over the input, so the ampersand of an entity just added is not escaped again: `a<b&c`
// gives `a&lt;b&amp;c`. Quotes are escaped because the result also goes into double-quoted
// attributes.
std::u16string Escaped(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The local part of a qualified name (a copy: node names are temporaries).
std::u16string Local(std::u16string_view name) {
  // `r:id` gives `id`; a name without a colon is returned whole.
  const size_t colon = name.find(u':');
  return std::u16string(colon == std::u16string_view::npos ? name : name.substr(colon + 1));
}

// Text and comments between elements are dropped, so counts and positions taken from the result
// concern elements only.
std::vector<cf::xml::Node> ElementChildren(const cf::xml::Node& node) {
  std::vector<cf::xml::Node> out;
  for (const cf::xml::Node& c : node.Children()) {
    if (c.Type() == cf::xml::NODE_ELEMENT) out.push_back(c);
  }
  return out;
}

// Matching the local name finds `r:id` whatever prefix the file uses. Namespace declarations are
// passed over because `xmlns:id` would match `id` too. A missing attribute and an empty one both
// give an empty string.
std::u16string AttributeOf(const cf::xml::Node& node, std::u16string_view local) {
  for (const cf::xml::Node& a : node.Attributes()) {
    if (Local(a.Name()) == local && a.Name().rfind(u"xmlns", 0) != 0) return a.Value();
  }
  return {};
}

// The prefix the element (or an ancestor) binds to the namespace; empty
// when none does.
std::u16string PrefixFor(const cf::xml::Node& root, std::u16string_view uri) {
  for (const cf::xml::Node& a : root.Attributes()) {
    const std::u16string name = a.Name();
    // `xmlns:r` gives `r`. A default `xmlns` declaration does not count: it never applies to
    // attributes, and the prefix is wanted for an `id` attribute.
    if (name.rfind(u"xmlns:", 0) == 0 && a.Value() == uri) return name.substr(6);
  }
  return {};
}

}  // namespace

// Only a reference is kept, so the book must outlive this object.
CExternalLinks::CExternalLinks(CXlsxBookData& book) : m_book(book) {}
CExternalLinks::~CExternalLinks() = default;

std::u16string CExternalLinks::TargetOfPath(std::u16string_view path) {
  std::u16string slashed(path);
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  const bool absolute = !slashed.empty() && slashed.front() == u'/';
  // A URI: what is not plain goes as its UTF-8 bytes in %XX form.
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string out = absolute ? u"file://" : u"";
  // The unsigned type keeps `byte >> 4` within 0..15 for bytes from 0x80 up, as the index into
  // kHex needs. An e with acute accent is the bytes C3 A9 and becomes `%C3%A9`.
  for (const unsigned char byte : cf::U8(slashed)) {
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       byte == '/' || byte == '.' || byte == '-' || byte == '_' || byte == '~';
    if (plain) {
      out.push_back(byte);
    } else {
      out.push_back(u'%');
      out.push_back(static_cast<char16_t>(kHex[byte >> 4]));
      out.push_back(static_cast<char16_t>(kHex[byte & 15]));
    }
  }
  return out;
}

// ------------------------------------------------------------ The book's links

void CExternalLinks::ReadLinks() {
  if (m_read) return;
  // Set before the early return, so a book without the needed parts simply has an empty list. A
  // second read would append every link again under new numbers.
  m_read = true;
  CXmlsEntry* workbook = m_book.GetWorkbookPart();
  CT_Relationships* relations = m_book.GetWorkbookRelations();
  CXlsxZip* package = m_book.GetPackage();
  if (!workbook || !relations || !package || !workbook->IsXml()) return;
  for (const cf::xml::Node& child : ElementChildren(workbook->GetRoot())) {
    if (Local(child.Name()) != u"externalReferences") continue;
    for (const cf::xml::Node& reference : ElementChildren(child)) {
      auto link = std::make_unique<Link>();
      // A reference whose part cannot be found still takes a number. Formulas name links by
      // position, as in `[2]Sheet1!A1`, so leaving one out would renumber those behind it.
      link->number = static_cast<int32_t>(m_links.size()) + 1;
      const CT_Relationship* relationship = relations->FindById(AttributeOf(reference, u"id"));
      if (relationship && !relationship->IsExternal()) {
        link->part = relationship->m_part ? relationship->m_part
                                          : CT_Relationships::FindTargetPart(
                                                *relationship, CInternalFileName(workbook->GetFullName()), *package);
      }
      // When this is false, LinkTo does not match the link and Write does not touch it, but its
      // number stays taken.
      link->ours = link->part && ReadLinkPart(*link);
      m_links.push_back(std::move(link));
    }
    break;
  }
}

// A link of the simple shape (a book's sheet names and cached cells) is
// read so that it can be added to; any other keeps its part as it is.
bool CExternalLinks::ReadLinkPart(Link& link) const {
  CXlsxZip* package = m_book.GetPackage();
  const CXmlsEntry* rels = package->FindEntry(nullptr, CInternalFileName(link.part->GetFullName()).GetRelsName());
  if (!rels || !rels->IsXml() || !link.part->IsXml()) return false;
  const CT_Relationships relations(rels->GetRoot(), nullptr);
  // The tests from here on are strict because LinkText writes the part anew from the Link's fields
  // alone: whatever the Link cannot hold would be lost on writing.
  if (relations.GetRelationshipCount() != 1 || !relations.GetRelationship(0)->IsExternal() ||
      relations.GetRelationship(0)->GetType() != kLinkPathType)
    return false;
  // Kept as written in the relationship. LinkTo compares targets character by character, so two
  // spellings of one path count as two links.
  link.target.assign(relations.GetRelationship(0)->GetTarget());
  link.relationshipId.assign(relations.GetRelationship(0)->GetId());
  const std::vector<cf::xml::Node> top = ElementChildren(link.part->GetRoot());
  if (top.size() != 1 || Local(top[0].Name()) != u"externalBook") return false;
  // The id must name the one relationship found above. A further attribute would not be written
  // back, so it rules the link out.
  if (AttributeOf(top[0], u"id") != relations.GetRelationship(0)->GetId() || top[0].Attributes().size() != 1)
    return false;
  for (const cf::xml::Node& section : ElementChildren(top[0])) {
    const std::u16string name = Local(section.Name());
    if (name == u"sheetNames") {
      for (const cf::xml::Node& sheet : ElementChildren(section)) {
        // `sheets`, `cells` and `pending` grow together: one index means the same sheet in all
        // three.
        link.sheets.push_back(AttributeOf(sheet, u"val"));
        link.cells.emplace_back();
        link.pending.emplace_back();
      }
    } else if (name == u"sheetDataSet") {
      for (const cf::xml::Node& data : ElementChildren(section)) {
        int32_t sheet = -1;
        // The id is an index into the sheet names read so far: with two names, 0 and 1 pass and 2
        // fails. Sheet data placed ahead of the names therefore fails as well.
        if (!cf::ParseBoundedInt(AttributeOf(data, u"sheetId"), 0, INT32_MAX, sheet) ||
            static_cast<size_t>(sheet) >= link.cells.size() || data.Attributes().size() != 1)
          return false;
        for (const cf::xml::Node& row : ElementChildren(data)) {
          for (const cf::xml::Node& cell : ElementChildren(row)) {
            int32_t col = 0, r = 0;
            if (!ParseCellRef(AttributeOf(cell, u"r"), col, r)) return false;
            Cached value;
            value.type = AttributeOf(cell, u"t");
            for (const cf::xml::Node& v : ElementChildren(cell)) value.value = v.Text();
            // The key has the row first, so the map runs row by row, as LinkText needs. A cell
            // listed twice keeps its last value.
            link.cells[static_cast<size_t>(sheet)][{r, col}] = value;
          }
        }
      }
    } else {
      return false;
    }
  }
  return true;
}

int32_t CExternalLinks::LinkTo(std::u16string_view target) {
  ReadLinks();
  for (const auto& link : m_links) {
    // A link that is not `ours` is passed over even if it points to the same file, and a second
    // link is then made.
    if (link->ours && link->target == target) return link->number;
  }
  // The part is made now, so that the links keep the order of their
  // numbers; its content is written by Write.
  auto link = std::make_unique<Link>();
  link->number = static_cast<int32_t>(m_links.size()) + 1;
  link->target.assign(target);
  link->ours = true;
  // Marks the link for Write even if no sheet is added, and the part made below starts without
  // sheet names.
  link->changed = true;
  // On failure the link is dropped before it enters the list, so no number is used up for it here.
  if (!MakeLinkPart(*link)) return -1;
  m_links.push_back(std::move(link));
  return m_links.back()->number;
}

int32_t CExternalLinks::CopyOfLink(CXlsxBookData& source, int32_t number) {
  ReadLinks();
  // A temporary reader numbers the source's links by the same rule. It goes at the end of the
  // call, while the parts it found belong to the source book.
  CExternalLinks from(source);
  from.ReadLinks();
  if (number < 1 || static_cast<size_t>(number) > from.m_links.size()) return -1;
  const CXmlsEntry* part = from.m_links[static_cast<size_t>(number) - 1]->part;
  if (!part) return -1;
  // Keyed by the source part rather than by number, so link 1 of two different source books gives
  // two copies, while asking again for the same one returns the first copy's number.
  if (const auto it = m_copied.find(part); it != m_copied.end()) return it->second;
  CXlsxZip* package = m_book.GetPackage();
  CT_Relationships* relations = m_book.GetWorkbookRelations();
  CXmlsEntry* workbook = m_book.GetWorkbookPart();
  if (!package || !relations || !workbook || !source.GetPackage()) return -1;
  CPartCopy copier(*source.GetPackage(), source.GetContentTypes(), *package, m_book.GetContentTypes());
  CXmlsEntry* copy = copier.CopyAs(part, FreePartName(*package, kLinkName));
  if (!copy) return -1;
  CT_Relationship* relationship =
      relations->AddRelationship(u"externalLink", CInternalFileName::MakeRelative(workbook->GetFullName(), copy->GetFullName()));
  relationship->m_part = copy;
  if (!AddReference(std::u16string(relationship->GetId()))) return -1;
  // `ours` stays false, so LinkTo never adds sheets to the copy and Write leaves its content as
  // copied.
  auto link = std::make_unique<Link>();
  link->number = static_cast<int32_t>(m_links.size()) + 1;
  link->part = copy;
  m_links.push_back(std::move(link));
  m_copied.emplace(part, m_links.back()->number);
  return m_links.back()->number;
}

int32_t CExternalLinks::SheetOf(int32_t number, std::u16string_view name) {
  // The number is not checked: it must come from a successful LinkTo, never the -1 of a failure.
  Link& link = *m_links[static_cast<size_t>(number) - 1];
  for (size_t i = 0; i < link.sheets.size(); ++i) {
    if (cf::SheetNamesEqual(link.sheets[i], name)) return static_cast<int32_t>(i);
  }
  link.sheets.emplace_back(name);
  link.cells.emplace_back();
  link.pending.emplace_back();
  link.changed = true;
  return static_cast<int32_t>(link.sheets.size()) - 1;
}

void CExternalLinks::Cache(int32_t number, int32_t index, const CXlsxSheetData& sheet, int32_t col1, int32_t row1,
                           int32_t col2, int32_t row2) {
  Link& link = *m_links[static_cast<size_t>(number) - 1];
  // One negative column is enough to widen the range to all columns; rows work alike. Row 5 as a
  // whole arrives as columns -1, -1 and rows 4, 4 and becomes columns 0 to kLastColumn of row 4.
  if (col1 < 0 || col2 < 0) {
    col1 = 0;
    col2 = cf::kLastColumn;
  }
  if (row1 < 0 || row2 < 0) {
    row1 = 0;
    row2 = cf::kLastRow;
  }
  // The corners are put in order, so C5:A1 is stored as columns 0..2 and rows 0..4, which Fill's
  // comparisons rely on.
  link.pending[static_cast<size_t>(index)].push_back({&sheet, std::min(col1, col2), std::min(row1, row2),
                                                     std::max(col1, col2), std::max(row1, row2)});
  link.changed = true;
}

// ------------------------------------------------------------ Cached values

void CExternalLinks::Fill(Link& link) {
  for (size_t s = 0; s < link.pending.size(); ++s) {
    std::vector<Range>& ranges = link.pending[s];
    // One walk over each sheet's cells, whatever the number of ranges.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.sheet < b.sheet; });
    // [first, last) is the run of ranges on one sheet: sheets A, A, B give the runs [0, 2) and [2,
    // 3). The sort only has to bring equal pointers together; their order has no meaning.
    for (size_t first = 0; first < ranges.size();) {
      size_t last = first;
      while (last < ranges.size() && ranges[last].sheet == ranges[first].sheet) ++last;
      const CXlsxSheetData& sheet = *ranges[first].sheet;
      const CT_sheetData* data = sheet.GetSheetData();
      const CXlsxBookData* book = sheet.GetBook();
      if (data) {
        data->ForEachCell([&](const SheetCellView& view) {
          bool inside = false;
          // Stops at the first range that holds the cell, so overlapping ranges store it once.
          for (size_t r = first; r < last && !inside; ++r) {
            const Range& range = ranges[r];
            inside = view.col >= range.col1 && view.col <= range.col2 && view.row >= range.row1 && view.row <= range.row2;
          }
          if (!inside) return true;
          Cached value;
          const std::u16string type = cf::U16(view.type);
          // A direct cell carries its value as an integer. It is turned into text so that a shared
          // string's index is parsed below in the same way from either form.
          const std::u16string text = view.direct ? IntToString(view.directValue) : cf::U16(view.value);
          if (view.inlineString) {
            CellValueRecord record;
            if (!sheet.GetValue(view.col, view.row, &record)) return true;
            value = {u"str", record.text};
          } else if (!view.hasValue) {
            return true;
          } else if (type == u"s") {
            int32_t index = -1;
            std::u16string shown;
            // The index counts in the source book's string table, which the link part does not
            // have, so the text itself is stored. An index that does not resolve leaves the cell
            // uncached.
            if (!cf::ParseBoundedInt(text, 0, INT32_MAX, index) || !book || !book->GetSharedString(index, shown))
              return true;
            value = {u"str", shown};
          } else if (type == u"str" || type == u"b" || type == u"e") {
            value = {type, text};
          } else {
            value = {u"", text};  // a number
          }
          // Replaces a value read earlier from the part; cells outside the ranges keep theirs.
          link.cells[s][{view.row, view.col}] = value;
          return true;
        });
      }
      first = last;
    }
    // The sheet pointers are not used after this, and a later Write does not read these ranges
    // again.
    ranges.clear();
  }
}

std::string CExternalLinks::LinkText(const Link& link) const {
  std::u16string out =
      u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      u"<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      u"<externalBook r:id=\"" + Escaped(link.relationshipId) + u"\"><sheetNames>";
  for (const std::u16string& name : link.sheets) out += u"<sheetName val=\"" + Escaped(name) + u"\"/>";
  out += u"</sheetNames><sheetDataSet>";
  // The position in `cells` is written as the sheetId, matching the order of the names above. A
  // sheet without values still gets an empty element.
  for (size_t s = 0; s < link.cells.size(); ++s) {
    const auto& cells = link.cells[s];
    out += u"<sheetData sheetId=\"" + IntToString(static_cast<int32_t>(s)) + u"\"";
    if (cells.empty()) {
      out += u"/>";
      continue;
    }
    out += u">";
    int32_t row = -1;
    for (const auto& [at, value] : cells) {
      // A new row opens whenever the row number changes, which works because the map is sorted by
      // row. Cells (0,0), (0,2) and (4,1) give row 1 with A1 and C1, then row 5 with B5.
      if (at.first != row) {
        if (row >= 0) out += u"</row>";
        row = at.first;
        out += u"<row r=\"" + IntToString(row + 1) + u"\">";
      }
      out += u"<cell r=\"" + CellRefText(at.second, at.first).Wide() + u"\"";
      // A number has an empty type and gets no `t`, since a number is the default.
      if (!value.type.empty()) out += u" t=\"" + value.type + u"\"";
      out += u"><v>" + Escaped(value.value) + u"</v></cell>";
    }
    out += u"</row></sheetData>";
  }
  out += u"</sheetDataSet></externalBook></externalLink>";
  return cf::U8(out);
}

// ------------------------------------------------------------ Writing

bool CExternalLinks::AddReference(const std::u16string& relationshipId) {
  CXmlsEntry* workbook = m_book.GetWorkbookPart();
  if (!workbook || !workbook->IsXml()) return false;
  cf::xml::Document doc = workbook->GetDocument();
  cf::xml::Node root = workbook->GetRoot();
  const std::u16string ns = root.NamespaceUri();
  const std::u16string prefix = root.Prefix();
  // New elements take the root's prefix, so a workbook written as `x:workbook` gets
  // `x:externalReference`.
  const std::u16string qualify = prefix.empty() ? std::u16string() : prefix + u":";
  cf::xml::Node references;
  cf::xml::Node before;
  for (const cf::xml::Node& child : ElementChildren(root)) {
    const std::u16string local = Local(child.Name());
    if (local == u"externalReferences" && !references) references = child;
    // The schema fixes the order of the workbook's children. With `sheets`, `definedNames`,
    // `calcPr`, a new externalReferences goes in front of `definedNames`; `before` stays null when
    // nothing has to follow.
    if (!before && std::find(std::begin(kAfterReferences), std::end(kAfterReferences), local) !=
                       std::end(kAfterReferences))
      before = child;
  }
  if (!references) {
    references = doc.CreateElement(qualify + u"externalReferences", ns);
    if (!references || FAILED(root.InsertBefore(references, before))) return false;
  }
  std::u16string r = PrefixFor(root, kRelationshipsNamespace);
  if (r.empty()) {
    r = u"r";
    // "r" may be taken by another namespace: a name of our own then.
    std::u16string taken;
    if (SUCCEEDED(root.GetAttribute(u"xmlns:r", taken)) && !taken.empty()) r = u"cfr";
    // Declared on the root, so the next call finds it through PrefixFor and adds no further
    // declaration.
    if (FAILED(root.SetAttribute(u"xmlns:" + r, kRelationshipsNamespace))) return false;
  }
  cf::xml::Node reference = doc.CreateElement(qualify + u"externalReference", ns);
  // Appended last, because both callers give the new link the number after the current last one.
  return reference && SUCCEEDED(reference.SetAttribute(r + u":id", relationshipId)) &&
         SUCCEEDED(references.AppendChild(reference));
}

bool CExternalLinks::MakeLinkPart(Link& link) {
  CXlsxZip* package = m_book.GetPackage();
  CT_Relationships* relations = m_book.GetWorkbookRelations();
  CXmlsEntry* workbook = m_book.GetWorkbookPart();
  CT_Types* types = m_book.GetContentTypes();
  if (!package || !relations || !workbook) return false;
  const std::u16string name = FreePartName(*package, kLinkName);
  if (name.empty()) return false;
  CXmlsEntry* part = package->AddXmlBytes(name, LinkText(link));
  if (!part) return false;
  // The id here and the `r:id` that LinkText writes both come from `link.relationshipId`; the part
  // finds its file only while they agree.
  const std::u16string rels =
      u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      u"<Relationship Id=\"" + link.relationshipId + u"\" Type=\"" +
      std::u16string(kLinkPathType) + u"\" Target=\"" + Escaped(link.target) +
      u"\" TargetMode=\"External\"/></Relationships>";
  // Without its relationships the part would point nowhere, so it is taken out of the package
  // again.
  if (!m_book.AddXmlPart(CInternalFileName(name).GetRelsName(), rels)) {
    package->RemoveEntry(part);
    return false;
  }
  if (types) {
    types->AddOverrideBySuffix(u"/" + name, u".spreadsheetml.externalLink+xml");
    types->SetDefault(u"rels", kRelsContentType, 0);
  }
  CT_Relationship* relationship =
      relations->AddRelationship(u"externalLink", CInternalFileName::MakeRelative(workbook->GetFullName(), name));
  relationship->m_part = part;
  link.part = part;
  return AddReference(std::u16string(relationship->GetId()));
}

int CExternalLinks::WriteLink(Link& link) {
  // Must come before LinkText, which sees only `cells` and not the pending ranges.
  Fill(link);
  if (!link.part) return 0;
  // The link's content in place: the part keeps its name and relationships.
  cf::xml::Node fresh = cf::ImportElementText(link.part->GetDocument(), LinkText(link), {});
  return fresh && cf::ReplaceElementContent(link.part->GetRoot(), fresh) ? 1 : 0;
}

int CExternalLinks::Write() {
  int ok = 1;
  for (const auto& link : m_links) {
    if (!link->ours || !link->changed) continue;
    // A failure is remembered, but the remaining links are still written.
    if (!WriteLink(*link)) ok = 0;
    link->changed = false;
  }
  return ok;
}
