// The theme part, read without an element tree: the book takes its scheme
// colours when it opens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/dom_wrappers.h"

class CXmlsEntry;

// Reads the theme's scheme colours into a colour array indexed like the
// scheme colour table (0xRRGGBB). Slots given as system colours, and the
// slots a theme does not list, keep what the array holds.
class CDirectImportTheme : public CDirectElementChange {
 public:
  // Walks the theme part; 1, or 0 without a part or array.
  int Run(const CXmlsEntry* part, std::vector<uint32_t>* colors);
  LONG OnElement(cf::xml::Node node, cf::xml::Node parent, LONG depth, const std::u16string& name) override;

 private:
  std::vector<uint32_t>* m_colors = nullptr;
};
