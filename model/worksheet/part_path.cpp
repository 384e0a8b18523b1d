// Part names of a sheet's relationship targets and renumbered part names.
#include "model/worksheet/part_path.h"

#include <vector>

#include "model/workbook/number_text.h"

std::u16string MakeXlPartPath(std::u16string_view target, bool absolute) {
  if (target.empty()) return {};
  std::vector<std::u16string_view> segments;
  if (target.front() == '/') {
    target.remove_prefix(1);
  } else {
    segments = {u"xl", u"worksheets"};
  }
  size_t start = 0;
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
  if (number >= 1) {
    result.append(IntToString(number));
    result.append(ext);
  }
  return result;
}
