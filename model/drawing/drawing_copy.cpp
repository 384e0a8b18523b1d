// The drawing of a copied sheet: its part made from the source's tree as it
// stands, and the parts its objects lead to (charts, pictures) copied so
// that the copy owns them, the charts naming the copied sheet.
#include <map>
#include <set>

#include "foundation/package.h"
#include "foundation/pull_parser.h"
#include "model/drawing/chart_refs.h"
#include "model/drawing/drawing_part.h"
#include "model/workbook/content_types.h"
#include "model/workbook/element_base.h"
#include "model/workbook/part_copy.h"
#include "platform/win/text.h"

namespace {

constexpr char16_t kRelationshipsContentType[] = u"application/vnd.openxmlformats-package.relationships+xml";

// The namespace of every prefix the tree uses; a prefix bound to two
// namespaces in different places is left out.
void CollectPrefixes(const CXlsxBase& e, std::map<std::u16string, std::u16string>& found,
                     std::set<std::u16string>& conflicting) {
  const auto note = [&](std::u16string_view prefix) {
    std::u16string uri;
    if (prefix.empty() || prefix == u"xml" || prefix == u"xmlns" || !e.FindNamespace(prefix, uri)) return;
    const auto [at, added] = found.emplace(prefix, uri);
    if (!added && at->second != uri) conflicting.emplace(prefix);
  };
  note(e.GetName().Prefix());
  for (int i = 0; i < e.GetAttributeCount(); ++i) {
    const ElementAttribute* record = e.GetAttributeRecord(i);
    if (record && !record->name.IsNamespaceDeclaration()) note(record->name.Prefix());
  }
  for (int i = 0; i < e.GetChildEntryCount(); ++i) {
    const CXlsxBase* child = e.GetChildEntry(i);
    if (child && child->IsElement()) CollectPrefixes(*child, found, conflicting);
  }
}

}  // namespace

CXmlsEntry* CXlsxDrawing::AddTreeCopy(CXlsxZip& target, std::u16string_view name) const {
  if (name.empty()) return nullptr;
  if (!m_root || !m_root->IsReadComplete()) {
    // What the package will save for the source is its part as it is.
    return m_part ? target.CopyEntry(name, m_part) : nullptr;
  }
  // The tree as text, read back into the new part as the bytes it is.
  CQorXml scratch;
  std::string text;
  if (!m_root->WriteXmlText(scratch, text)) return nullptr;
  CXmlsEntry* part = target.AddXmlBytes(name, text);
  if (!part) return nullptr;
  cf::xml::Node root = part->GetRoot();
  // The root declares every prefix the drawing uses, so that a reader
  // finds them all in one place (Excel declares "r" on each picture).
  std::map<std::u16string, std::u16string> found;
  std::set<std::u16string> conflicting;
  CollectPrefixes(*m_root, found, conflicting);
  for (const auto& [prefix, uri] : found) {
    std::u16string declared;
    if (conflicting.count(prefix) || m_root->FindNamespace(prefix, declared)) continue;
    if (FAILED(root.SetAttribute(u"xmlns:" + prefix, uri))) {
      target.RemoveEntry(part);
      return nullptr;
    }
  }
  return part;
}

int CXlsxDrawing::CopyCharts(const CXlsxDrawing& source, const std::function<void(CXmlsEntry* chart)>& retarget,
                             CPartCopy& copier) {
  if (!source.m_relations || !m_part || !m_package) return 0;
  CT_Relationships* relations = CreateRelations();
  if (!relations) return 0;
  if (m_contentTypes) m_contentTypes->SetDefault(u"rels", kRelationshipsContentType, 0);
  const size_t first = copier.GetCopies().size();
  const std::u16string& name = m_part->GetFullName();
  for (int i = 0; i < source.m_relations->GetRelationshipCount(); ++i) {
    const CT_Relationship& from = *source.m_relations->GetRelationship(i);
    std::u16string target;
    CXmlsEntry* part = nullptr;
    if (!copier.CopyTarget(from, from.m_part, name, target, part)) {
      // In another package the part is not there to be named.
      if (copier.IsAcrossPackages()) continue;
      // A part that cannot be copied stays shared rather than unnamed: every
      // r:embed and r:id of the copied tree keeps its relationship.
      target = TargetInFormOf(from.GetTarget(), name, from.m_part->GetFullName());
      part = from.m_part;
    }
    // The part is new, so the source's Ids are free and the tree's
    // references hold as they are.
    relations->AddCopy(from, target)->m_part = part;
  }
  const auto& copies = copier.GetCopies();
  for (size_t i = first; i < copies.size(); ++i) {
    CXmlsEntry* copy = copies[i].second;
    if (!copy->IsXml() || !IsChartPart(*copy)) continue;
    if (m_contentTypes && !m_contentTypes->FindOverride(copy->GetFullName()))
      m_contentTypes->AddOverrideBySuffix(u"/" + copy->GetFullName(), u".drawingml.chart+xml");
    if (retarget) retarget(copy);
  }
  return 1;
}
