// The theme colour walk.
#include "model/workbook/theme_import.h"

#include "foundation/package.h"
#include "model/workbook/element_base.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/format.h"

// Walks the theme part once and stores each RGB value found under a clrScheme slot at the index
// its slot name maps to. Run lends the caller's array to OnElement through m_colors for the walk
// only, and its 1 does not promise that a colour was found.
int CDirectImportTheme::Run(const CXmlsEntry* part, std::vector<uint32_t>* colors) {
  if (!part || !part->IsXml() || !colors) return 0;
  m_colors = colors;
  Walk(part->GetRoot(), cf::xml::Node(), 0);
  m_colors = nullptr;
  return 1;
}

LONG CDirectImportTheme::OnElement(cf::xml::Node node, cf::xml::Node parent, LONG depth, const std::u16string&) {
  // theme / themeElements / clrScheme / the slot (dk1, accent1, ...) / srgbClr,
  // matched by namespace whatever prefix the theme uses.
  if (!parent || depth != 4 || node.Type() != cf::xml::NODE_ELEMENT) return 1;
  if (node.LocalName() != u"srgbClr" || node.NamespaceUri() != kDrawingMainNamespaceUri) return 1;
  const cf::xml::Node scheme = parent.Parent();
  if (!scheme || scheme.LocalName() != u"clrScheme") return 1;
  const std::u16string slot = parent.LocalName();
  const int index = ParseSchemeColor(slot.c_str());
  if (index <= 0 || !m_colors || static_cast<size_t>(index) >= m_colors->size()) return 1;
  std::u16string value;
  uint32_t rgb = 0;
  // A val of "4F81BD" stores 0x4F81BD. A missing or unparsable one, or one above 0xFFFFFF, leaves
  // the entry as it was.
  if (node.GetAttribute(u"val", value) == S_OK && cf::HexToInt(value, rgb) && rgb <= 0xFFFFFF) (*m_colors)[index] = rgb;
  return 1;
}
