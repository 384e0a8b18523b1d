// Part names: splitting, relationships part names, target resolution and
// renumbering.
#include "model/workbook/part_names.h"

#include <vector>

#include "model/workbook/number_text.h"

// Takes part names apart and builds new ones as text alone, without looking into the package.
// Split keeps the folder with its closing slash, so GetRelsName and Resolve can simply join a name
// to it. Resolve turns a relationship's target into a name from the package root by way of
// Normalize, and MakeRelative goes the opposite way.
void CInternalFileName::Split(std::u16string_view name) {
  m_fullName.assign(name);
  const size_t slash = name.find_last_of(u"/\\");
  std::u16string_view folder = slash == std::u16string_view::npos ? std::u16string_view() : name.substr(0, slash + 1);
  const std::u16string_view file = slash == std::u16string_view::npos ? name : name.substr(slash + 1);
  if (folder.size() >= 2 && folder[1] == u':') folder.remove_prefix(2);
  m_folder.assign(folder);
  m_fileName.assign(file);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty name gives "_rels/.rels", the
// package's own relationships.
std::u16string CInternalFileName::GetRelsName() const { return m_folder + u"_rels/" + m_fileName + u".rels"; }

std::u16string CInternalFileName::Normalize(std::u16string_view path) {
  std::vector<std::u16string_view> segments;
  size_t start = 0;
  const bool trailingSlash = !path.empty() && (path.back() == u'/' || path.back() == u'\\');
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"/\\", start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view seg = path.substr(start, end - start);
    if (seg == u"..") {
      // A path that climbs above the root is refused whole, not cut off at the root: "a/../../b"
      // gives an empty text, not "b".
      if (segments.empty()) return {};
      segments.pop_back();
    } else if (!seg.empty() && seg != u".") {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::u16string out;
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i) out += u'/';
    out += segments[i];
  }
  if (trailingSlash && !out.empty()) out += u'/';
  return out;
}

std::u16string CInternalFileName::Resolve(std::u16string_view target) const {
  if (target.empty()) return {};
  // A scheme ("http:", "mailto:") or a drive ("C:") before any "/" is no
  // part of this package.
  const size_t colon = target.find(u':');
  // Without a slash the search gives npos, which is above any colon's position, so "mailto:x" is
  // refused too, while "a/b:c" passes.
  if (colon != std::u16string_view::npos && colon < target.find_first_of(u"/\\")) return {};
  std::u16string joined;
  if (target.front() == u'/' || target.front() == u'\\') {
    joined.assign(target.substr(1));
  } else {
    joined = m_folder;
    joined += target;
  }
  std::u16string resolved = Normalize(joined);
  // A folder is no part.
  if (!resolved.empty() && resolved.back() == u'/') return {};
  return resolved;
}

std::u16string CInternalFileName::ResolveTarget(std::u16string_view target) {
  std::u16string resolved = Resolve(target);
  // The object now stands for the target; one that does not resolve leaves its name and folder
  // empty.
  Split(resolved);
  return resolved;
}

std::u16string CInternalFileName::MakeRelative(std::u16string_view from, std::u16string_view to) {
  const size_t fromSlash = from.rfind(u'/');
  const std::u16string_view folder = fromSlash == std::u16string_view::npos ? std::u16string_view() : from.substr(0, fromSlash + 1);
  // The folders both names share, whole segments only.
  size_t common = 0;
  for (size_t i = 0; i < folder.size() && i < to.size() && folder[i] == to[i]; ++i) {
    // Moves on only past a slash, so a partly equal folder name does not count. From
    // "xl/drawings/drawing1.xml" to "xl/media/image2.png" the shared part is "xl/", and the one
    // folder left gives "../media/image2.png".
    if (folder[i] == u'/') common = i + 1;
  }
  std::u16string out;
  for (size_t i = common; i < folder.size(); ++i) {
    if (folder[i] == u'/') out.append(u"../");
  }
  out.append(to.substr(common));
  return out;
}

std::u16string RenumberPartName(std::u16string_view path, int32_t number) {
  const size_t slash = path.rfind('/');
  const size_t fileStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  const std::u16string_view folder = path.substr(0, fileStart);
  std::u16string_view file = path.substr(fileStart);
  const size_t dot = file.rfind('.');
  const std::u16string_view ext = dot == std::u16string_view::npos ? std::u16string_view() : file.substr(dot);
  std::u16string_view base = file.substr(0, file.size() - ext.size());
  while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.remove_suffix(1);
  std::u16string result(folder);
  result.append(base);
  // "xl/media/image12.png" becomes "xl/media/image3.png" for 3. A number below 1 gives the bare
  // prefix "xl/media/image", without extension, which FreePartNumber uses to ask for the next
  // number.
  if (number >= 1) {
    result.append(IntToString(number));
    result.append(ext);
  }
  return result;
}
