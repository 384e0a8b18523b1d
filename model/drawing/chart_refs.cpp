// The chart formula rewrite and the search for chart parts.
#include "model/drawing/chart_refs.h"

#include "foundation/package.h"
#include "model/workbook/content_types.h"
#include "model/workbook/element_base.h"
#include "platform/win/text.h"

int CDirectChangeChart::SetRename(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetId,
                                  std::u16string_view newName) {
  m_mode = kRename;
  m_book = book;
  m_sheetA = sheetId;
  m_sheetB = -1;
  m_newName.assign(newName);
  return Run(part);
}

int CDirectChangeChart::SetShift(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetA, int32_t colPos,
                                 int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                                 int32_t rowOffset, int32_t moveAbsolute) {
  m_mode = kShift;
  m_book = book;
  m_sheetA = sheetA;
  m_sheetB = -1;
  const int32_t values[7] = {colPos, rowPos, colCount, rowCount, colOffset, rowOffset, moveAbsolute};
  for (int i = 0; i < 7; ++i) m_shift[i] = values[i];
  return Run(part);
}

int CDirectChangeChart::SetRenumber(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetA,
                                    int32_t sheetB) {
  m_mode = kRenumber;
  m_book = book;
  m_sheetA = sheetA;
  m_sheetB = sheetB;
  return Run(part);
}

int CDirectChangeChart::SetDelete(CXmlsEntry* part, const cf::ISheetNameLookup* book, int32_t sheetA) {
  m_mode = kDelete;
  m_book = book;
  m_sheetA = sheetA;
  m_sheetB = -1;
  return Run(part);
}

int CDirectChangeChart::SetRewrite(CXmlsEntry* part,
                                   const std::function<bool(const std::u16string&, std::u16string&)>& rewrite) {
  m_mode = kRewrite;
  m_book = nullptr;
  m_sheetA = m_sheetB = -1;
  m_rewrite = rewrite;
  return Run(part);
}

LONG CDirectChangeChart::OnElement(cf::xml::Node node, cf::xml::Node parent, LONG, const std::u16string&) {
  if (parent && node.Type() == cf::xml::NODE_ELEMENT && node.LocalName() == u"f" &&
      node.NamespaceUri() == kDrawingChartNamespaceUri)
    m_found.push_back(node);
  return 1;
}

bool CDirectChangeChart::Rewrite(const std::u16string& text, std::u16string& out) const {
  if (m_mode == kRewrite) return m_rewrite && m_rewrite(text, out);
  CXlsxFormula formula;
  if (m_mode == kRename || m_mode == kDelete) {
    const cf::SheetDeletion gone({m_sheetA}, 0, 1);
    const cf::PendingSheetNames names = m_mode == kRename ? cf::PendingSheetNames(m_book, m_sheetA, m_newName)
                                                          : cf::PendingSheetNames(m_book, gone);
    formula.Parse(text, &names, -1);
    formula.MarkSheetRefs(m_sheetA);
    if (!formula.IsModified()) return false;
    formula.BuildText(out);
    return true;
  }
  formula.Parse(text, m_book, -1);
  if (m_mode == kShift) {
    formula.ShiftRefs(m_sheetA, m_shift[0], m_shift[1], m_shift[2], m_shift[3], m_shift[4], m_shift[5],
                      m_shift[6] != 0);
  } else {
    formula.RenumberSheetRefs(m_sheetA, m_sheetB);
  }
  if (!formula.IsModified()) return false;
  formula.BuildText(out);
  return true;
}

int CDirectChangeChart::Run(CXmlsEntry* part) {
  m_changed = 0;
  m_found.clear();
  if (!part || !part->IsXml()) return 0;
  // The formulas are collected first and each rewritten once: a callback
  // that replaced nodes while the walk still lists their siblings could
  // reach one twice.
  Walk(part->GetRoot(), cf::xml::Node(), 0);
  cf::xml::Document document = part->GetDocument();
  // Every new formula element is made before the first goes in, and a
  // replacement that fails takes back those made before it: the chart
  // changes whole or not at all, and the caller hears which.
  struct Swap {
    cf::xml::Node parent, old, fresh;
  };
  std::vector<Swap> swaps;
  std::u16string out;
  bool made = true;
  for (const cf::xml::Node& old : m_found) {
    cf::xml::Node parent = old.Parent();
    if (!parent || !Rewrite(old.Text(), out)) continue;
    cf::xml::Node fresh = document.CreateElement(old.Name(), old.NamespaceUri());
    cf::xml::Node text = document.CreateTextNode(out);
    if (!fresh || !text || FAILED(fresh.AppendChild(text))) {
      made = false;
      break;
    }
    swaps.push_back({parent, old, fresh});
  }
  m_found.clear();
  if (!made) return 0;
  for (size_t i = 0; i < swaps.size(); ++i) {
    if (SUCCEEDED(swaps[i].parent.ReplaceChild(swaps[i].fresh, swaps[i].old))) continue;
    while (i-- > 0) swaps[i].parent.ReplaceChild(swaps[i].old, swaps[i].fresh);
    return 0;
  }
  m_changed = static_cast<int>(swaps.size());
  return 1;
}

bool IsChartPart(const CXmlsEntry& part) {
  // Told by the root's name, known without the part's DOM.
  return part.IsXml() && part.GetRootLocalName() == u"chartSpace" &&
         part.GetNamespace() == kDrawingChartNamespaceUri;
}

std::vector<CXmlsEntry*> FindChartParts(const CXlsxZip& package, const CT_Types* types) {
  static constexpr char16_t kChartContentType[] = u"application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
  std::vector<CXmlsEntry*> charts;
  // The package keeps its parts by the root's local name, in package order:
  // only the parts named like a chart's root are looked at, and the content
  // type (a walk over the overrides) only for those that are charts, so
  // that a book of many parts is not walked on every rename or row edit.
  for (CXmlsEntry* part : package.GetPartsByRoot(u"chartSpace")) {
    if (!IsChartPart(*part)) continue;
    if (types && !cf::EqualsNoCaseAscii(types->GetContentType(part->GetFullName()), kChartContentType)) continue;
    charts.push_back(part);
  }
  return charts;
}
