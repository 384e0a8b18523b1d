// A quick look at the bytes of an XML document without building its tree:
// whether Document::Load is sure to take them, and the root element's name
// and namespace. The package uses it to open large parts without a DOM.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cf::xml {

struct DocumentCheck {
  // Document::Load takes these bytes, for sure. False where they are not
  // well-formed, and also where the check cannot tell (UTF-16, a document
  // type, names beyond ASCII, a declaration of the "xml" prefix, a
  // processing instruction named like the XML declaration): then only Load
  // can say.
  bool wellFormed = false;
  // When well-formed: the root element's name as written ("x:worksheet")
  // and its namespace URI as the DOM resolves it (empty when none).
  std::u16string rootName;
  std::u16string rootNamespace;
  // When well-formed, the document's shape, for readers that bound what
  // they take: the number of elements, the deepest nesting (the root is
  // level 1) and the longest attribute value in bytes as written.
  uint64_t elements = 0;
  uint32_t depth = 0;
  uint64_t longestValue = 0;
};

// One pass over the bytes; nothing is allocated per element or attribute.
DocumentCheck CheckDocument(std::string_view bytes);

}  // namespace cf::xml
