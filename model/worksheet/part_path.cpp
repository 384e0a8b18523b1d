// Part names of a sheet's relationship targets.
#include "model/worksheet/part_path.h"

#include <vector>

// Splits the target at its slashes, applies "." and ".." to a list of segments and joins what is
// left, so "../media/a.png" becomes "xl/media/a.png".
std::u16string MakeXlPartPath(std::u16string_view target, bool absolute) {
  if (target.empty()) return {};
  std::vector<std::u16string_view> segments;
  if (target.front() == '/') {
    target.remove_prefix(1);
  } else {
    segments = {u"xl", u"worksheets"};
  }
  size_t start = 0;
  // The bound is inclusive, so a trailing slash yields one last empty segment, which is skipped
  // like the one in a doubled slash.
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::u16string_view::npos) end = target.size();
    const std::u16string_view segment = target.substr(start, end - start);
    if (segment == u"..") {
      if (segments.empty()) return {};  // above the package root
      segments.pop_back();
    } else if (!segment.empty() && segment != u".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  if (segments.empty()) return {};
  std::u16string path = absolute ? u"/" : u"";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) path.push_back('/');
    path.append(segments[i]);
  }
  return path;
}
