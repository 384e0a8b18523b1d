// What poppler's tools read of a PDF: the page sizes (pdfinfo), the words
// with their boxes per page (pdftotext -bbox) and the pictures
// (pdfimages -list). Sizes and boxes in points, y downward from the top.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace cf::test {

struct PdfWord {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::string text;
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
  // The words joined by single blanks, in reading order.
  std::string Text() const {
    std::string out;
    for (const PdfWord& w : words) out += (out.empty() ? "" : " ") + w.text;
    return out;
  }
  const PdfWord* Find(const std::string& text) const {
    for (const PdfWord& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

namespace pdf_detail {

inline double Attribute(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=\"");
  if (at == std::string::npos) return 0;
  return std::atof(line.c_str() + at + name.size() + 2);
}

inline std::string Unescape(std::string s) {
  const std::pair<const char*, const char*> entities[] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
  for (const auto& [from, to] : entities)
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, std::strlen(from), to);
  return s;
}

}  // namespace pdf_detail

// The pages of a PDF with their words; empty when pdftotext cannot read it.
inline std::vector<PdfPage> ReadPdfPages(const std::string& path) {
  std::string html;
  std::vector<PdfPage> pages;
  if (RunCommand("pdftotext -bbox " + Quote(path) + " - 2>/dev/null", &html) != 0) return pages;
  size_t start = 0;
  while (start < html.size()) {
    size_t end = html.find('\n', start);
    if (end == std::string::npos) end = html.size();
    const std::string line = html.substr(start, end - start);
    start = end + 1;
    if (line.find("<page ") != std::string::npos) {
      pages.push_back(PdfPage{pdf_detail::Attribute(line, "width"), pdf_detail::Attribute(line, "height"), {}});
    } else if (line.find("<word ") != std::string::npos && !pages.empty()) {
      PdfWord w{pdf_detail::Attribute(line, "xMin"), pdf_detail::Attribute(line, "yMin"),
                pdf_detail::Attribute(line, "xMax"), pdf_detail::Attribute(line, "yMax"), {}};
      const size_t open = line.find('>'), close = line.rfind("</word>");
      if (open != std::string::npos && close != std::string::npos && close > open)
        w.text = pdf_detail::Unescape(line.substr(open + 1, close - open - 1));
      pages.back().words.push_back(w);
    }
  }
  return pages;
}

// The number of pictures pdfimages lists; -1 when it cannot read the file.
inline int PdfImageCount(const std::string& path) {
  std::string list;
  if (RunCommand("pdfimages -list " + Quote(path) + " 2>/dev/null", &list) != 0) return -1;
  int lines = 0;
  for (char c : list) lines += c == '\n';
  return std::max(lines - 2, 0);  // two heading lines
}

}  // namespace cf::test
