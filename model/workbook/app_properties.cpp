// The worksheet names of docProps/app.xml kept in step with the book.
#include "model/workbook/app_properties.h"

#include <algorithm>
#include <cstdint>

#include "foundation/package.h"
#include "model/workbook/number_text.h"
#include "platform/win/text.h"
#include "platform/xml/dom.h"

namespace cf {

namespace {

// The headings spreadsheet programs give the worksheet group.
constexpr std::u16string_view kWorksheetHeadings[] = {u"Worksheets", u"ワークシート"};

// The list counts elements alone, so white space and comments between them never shift an index.
// SyncSheetTitles relies on that when it pairs variants and addresses titles by position.
std::vector<xml::Node> ElementChildren(const xml::Node& node) {
  std::vector<xml::Node> out;
  for (const xml::Node& child : node.Children())
    if (child.Type() == xml::NODE_ELEMENT) out.push_back(child);
  return out;
}

// Matches by local name alone, whatever the prefix or namespace, and takes the first match.
// Without one it gives an empty node, which callers test as false.
xml::Node ChildNamed(const xml::Node& node, std::u16string_view local) {
  for (const xml::Node& child : ElementChildren(node))
    if (child.LocalName() == local) return child;
  return {};
}

// The vector inside a property ("HeadingPairs" holds one vt:vector).
xml::Node VectorOf(const xml::Node& root, std::u16string_view property) {
  const xml::Node holder = ChildNamed(root, property);
  return holder ? ChildNamed(holder, u"vector") : xml::Node();
}

// Replaces an element's content by one text.
bool SetText(xml::Node& element, std::u16string_view text) {
  for (const xml::Node& child : element.Children())
    if (FAILED(element.RemoveChild(child))) return false;
  xml::Node node = element.OwnerDocument().CreateTextNode(text);
  // False can leave the element emptied: the old content is gone before the new text goes in.
  return node && SUCCEEDED(element.AppendChild(node));
}

// A heading pair with its slice of the title list. The slices follow one another: with counts 3
// and 2, the second group has first 3 and size 2.
struct Group {
  std::u16string heading;
  xml::Node count;  // the vt:i4 (or other integer) element
  size_t first = 0, size = 0;
};

}  // namespace

bool SyncSheetTitles(const CXmlsEntry& part, const std::vector<std::u16string>& loaded,
                     const std::vector<std::u16string>& current) {
  if (!part.IsXml()) return true;
  const xml::Node root = part.GetRoot();
  xml::Node headings = VectorOf(root, u"HeadingPairs");
  xml::Node titlesVector = VectorOf(root, u"TitlesOfParts");
  if (!headings || !titlesVector) return true;

  // The groups: pairs of variants, a heading text and a count.
  const std::vector<xml::Node> variants = ElementChildren(headings);
  // An odd variant has no partner. Like the other mismatches below, this returns true, because a
  // list left alone is no failure.
  if (variants.size() % 2) return true;
  std::vector<Group> groups;
  size_t listed = 0;
  for (size_t i = 0; i < variants.size(); i += 2) {
    const std::vector<xml::Node> heading = ElementChildren(variants[i]);
    const std::vector<xml::Node> count = ElementChildren(variants[i + 1]);
    int32_t n = 0;
    if (heading.size() != 1 || count.size() != 1 || !ParseBoundedInt(count[0].Text(), 0, INT32_MAX, n)) return true;
    groups.push_back({heading[0].Text(), count[0], listed, static_cast<size_t>(n)});
    listed += static_cast<size_t>(n);
  }
  std::vector<xml::Node> titles = ElementChildren(titlesVector);
  // The counts must add up to the titles present; this keeps each group's slice inside `titles`
  // when it is indexed below.
  if (listed != titles.size()) return true;

  const auto titlesOf = [&](const Group& g) {
    std::vector<std::u16string> out;
    for (size_t i = g.first; i < g.first + g.size; ++i) out.push_back(titles[i].Text());
    return out;
  };
  // The old names must match in full and in the same order. This finds the group whatever language
  // its heading is in; the headings are asked only when no group matches.
  auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return titlesOf(g) == loaded; });
  if (group == groups.end()) {
    group = std::find_if(groups.begin(), groups.end(), [](const Group& g) {
      return std::find(std::begin(kWorksheetHeadings), std::end(kWorksheetHeadings), g.heading) !=
             std::end(kWorksheetHeadings);
    });
  }
  if (group == groups.end() || titlesOf(*group) == current) return true;

  // The group's titles give way to the book's names, written as the first
  // title was (or as "vt:lpstr" in the vector's namespace).
  const xml::Node model = group->size ? titles[group->first] : titles.empty() ? xml::Node() : titles.front();
  const std::u16string name = model ? model.Name() : titlesVector.Prefix().empty() ? u"lpstr" : titlesVector.Prefix() + u":lpstr";
  const std::u16string uri = model ? model.NamespaceUri() : titlesVector.NamespaceUri();
  // The first title of the next group marks the place, and a null node means the end of the
  // vector. For titles A, B, N with a sheet group of 2 and new names A, C, D, `after` is N and the
  // vector becomes A, C, D, N.
  const xml::Node after = group->first + group->size < titles.size() ? titles[group->first + group->size] : xml::Node();
  for (size_t i = group->first; i < group->first + group->size; ++i)
    if (FAILED(titlesVector.RemoveChild(titles[i]))) return false;
  xml::Document doc = titlesVector.OwnerDocument();
  for (const std::u16string& sheet : current) {
    xml::Node title = doc.CreateElement(name, uri);
    if (!title || !SetText(title, sheet) || FAILED(titlesVector.InsertBefore(title, after))) return false;
  }
  // The vector's size covers the titles of all groups: in the example above, 3 - 2 + 3 = 4, while
  // the sheet group's own count becomes 3.
  const size_t total = listed - group->size + current.size();
  xml::Node count = group->count;
  return SetText(count, U16(std::to_string(current.size()))) &&
         SUCCEEDED(titlesVector.SetAttribute(u"size", U16(std::to_string(total))));
}

}  // namespace cf
