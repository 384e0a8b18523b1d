// The drawing part holder: loading, relationships, records, new objects and
// the write-back of the drawing and its relationships.
#include "model/drawing/drawing_part.h"

#include <algorithm>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/drawing/drawing_builders.h"
#include "model/workbook/content_types.h"
#include "model/workbook/part_names.h"
#include "model/workbook/number_text.h"
#include "platform/win/text.h"

namespace {

constexpr char16_t kSpreadsheetDrawingNamespace[] =
    u"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr char16_t kRelationshipsContentType[] = u"application/vnd.openxmlformats-package.relationships+xml";
constexpr char16_t kMediaPrefix[] = u"xl/media/image";

// A part by name, compared without ASCII case as the package rules say.
CXmlsEntry* FindPartNoCase(const CXlsxZip& package, std::u16string_view name) {
  if (name.empty()) return nullptr;
  // An exact match wins, so of two entries that differ only in case the one named as written is
  // taken.
  if (CXmlsEntry* exact = package.FindEntry(nullptr, name)) return exact;
  return package.FindEntryNoCase(name);
}

}  // namespace

// ---------------------------------------------------------------- construction

CXlsxDrawing::CXlsxDrawing() = default;

CXlsxDrawing::CXlsxDrawing(const cf::xml::Node& root) : m_root(std::make_unique<CT_wsDr>(root, nullptr)) {}

CXlsxDrawing::~CXlsxDrawing() = default;

std::unique_ptr<CXlsxDrawing> CXlsxDrawing::Load(CXlsxZip& package, CT_Types* contentTypes, CXmlsEntry* part,
                                                 bool withShapes) {
  if (!part || !part->IsXml()) return nullptr;
  const cf::xml::Node& root = part->GetRoot();
  // The prefix is not compared, so a root bound to a prefix other than xdr is accepted too.
  if (!root || root.LocalName() != u"wsDr" || root.NamespaceUri() != kSpreadsheetDrawingNamespace) return nullptr;
  auto drawing = std::make_unique<CXlsxDrawing>(root);
  // The order matters: LoadRelations needs the package and the part, and LoadShapes hands the
  // resolved relationships to the record readers.
  drawing->SetBook(&package, contentTypes);
  drawing->SetPart(part);
  drawing->LoadRelations();
  if (withShapes) drawing->LoadShapes();
  return drawing;
}

void CXlsxDrawing::SetBook(CXlsxZip* package, CT_Types* contentTypes) {
  m_package = package;
  m_contentTypes = contentTypes;
}

// ---------------------------------------------------------------- relationships

void CXlsxDrawing::ResolveTargets() {
  if (!m_relations || !m_package || !m_part) return;
  // Targets are resolved against the drawing part, not its .rels part: from
  // xl/drawings/drawing1.xml, ../media/image1.png gives xl/media/image1.png.
  const CInternalFileName source(m_part->GetFullName());
  for (int i = 0; i < m_relations->GetRelationshipCount(); ++i) {
    CT_Relationship* relationship = m_relations->GetRelationship(i);
    int status = CT_Relationships::kTargetNotPart;
    relationship->m_part = CT_Relationships::FindTargetPart(*relationship, source, *m_package, &status);
    // A target reported missing gets a second lookup without regard to case. One that is no part
    // of the package keeps a null m_part.
    if (!relationship->m_part && status == CT_Relationships::kTargetMissing)
      relationship->m_part = FindPartNoCase(*m_package, source.Resolve(relationship->GetTarget()));
  }
}

int CXlsxDrawing::LoadRelations() {
  // Cleared before the checks: after a return of 0 the old m_relations may remain but belong to no
  // part, so Save skips them and CreateRelations does not take them as ready.
  m_relationsPart = nullptr;
  if (!m_package || !m_part) return 0;
  CXmlsEntry* part = FindPartNoCase(*m_package, CInternalFileName(m_part->GetFullName()).GetRelsName());
  if (!part || !part->IsXml()) return 0;
  m_relationsPart = part;
  m_relations = std::make_unique<CT_Relationships>(part->GetRoot(), nullptr);
  ResolveTargets();
  return 1;
}

CT_Relationships* CXlsxDrawing::CreateRelations() {
  if (m_relations && m_relationsPart) return m_relations.get();
  if (!m_package || !m_part) return nullptr;
  const std::u16string name = CInternalFileName(m_part->GetFullName()).GetRelsName();
  if (FindPartNoCase(*m_package, name)) {
    // A second entry of one name would make the package unreadable.
    return LoadRelations() ? m_relations.get() : nullptr;
  }
  CXmlsEntry* part = m_package->AddXmlEntry(name, GetEmptyRelationshipsXml());
  if (!part) return nullptr;
  m_relationsPart = part;
  m_relations = std::make_unique<CT_Relationships>(part->GetRoot(), nullptr);
  m_relations->SetDirty();
  return m_relations.get();
}

// ---------------------------------------------------------------- records

void CXlsxDrawing::ClearShapes() {
  m_shapes.clear();
  m_shapeAnchors.clear();
}

int CXlsxDrawing::LoadShapes() {
  ClearShapes();
  if (!m_root) return 0;
  for (CXlsxBase* item : m_root->GetItems()) {
    if (const auto* anchor = dynamic_cast<const CT_twoCellAnchor*>(item)) AddAnchor(*anchor);
  }
  // Taking the maximum keeps lastId from falling when the records are rebuilt, so an id already
  // given out is not used again.
  m_lastId = std::max(m_lastId, HighestObjectId(*m_root));
  m_shapesLoaded = true;
  return 1;
}

int CXlsxDrawing::AddAnchor(const CT_twoCellAnchor& anchor) {
  const int result = AddAnchorRecords(anchor, m_relations.get(), m_shapes);
  // Keeps the two lists parallel. One anchor can give several records or none, and resize fills
  // just the new slots: if the records grow from 3 to 5, slots 3 and 4 get this anchor. Its
  // address is kept, so the anchor must outlive the records.
  m_shapeAnchors.resize(m_shapes.size(), &anchor);
  return result;
}

int CXlsxDrawing::AddObject(const CXlsxBase& object, const AnchorPoint& from, const AnchorPoint& to, int32_t depth) {
  const int result = AddObjectRecords(object, from, to, depth, m_relations.get(), m_shapes);
  m_shapeAnchors.resize(m_shapes.size(), nullptr);
  return result;
}

const ShapeRecord* CXlsxDrawing::GetShape(int index) const {
  return index >= 0 && static_cast<size_t>(index) < m_shapes.size() ? m_shapes[index].get() : nullptr;
}

ShapeRecord* CXlsxDrawing::GetShapeToEdit(int index) {
  return index >= 0 && static_cast<size_t>(index) < m_shapes.size() ? m_shapes[index].get() : nullptr;
}

void CXlsxDrawing::ForgetPart(const CXmlsEntry* part) {
  if (!part) return;
  bool touched = false;
  if (part == m_relationsPart) {
    m_relations.reset();
    m_relationsPart = nullptr;
    touched = true;
  } else if (m_relations) {
    for (int i = 0; i < m_relations->GetRelationshipCount(); ++i) {
      CT_Relationship* relationship = m_relations->GetRelationship(i);
      // The loop does not stop at the first match, as several relationships may lead to the same
      // part.
      if (relationship->m_part != part) continue;
      relationship->m_part = nullptr;
      touched = true;
    }
  }
  if (part == m_part) {
    m_part = nullptr;
    touched = true;
  }
  // The records are made anew from the tree, so pointers from GetShape, edits made through
  // GetShapeToEdit and records added by AddObject alone do not survive this. Records not loaded
  // yet stay unloaded.
  if (touched && m_shapesLoaded) LoadShapes();
}

// ---------------------------------------------------------------- new objects

namespace {

// What an add has put into the package, taken away again unless the add
// completes.
struct AddUndo {
  CXlsxDrawing* drawing = nullptr;
  CXmlsEntry* relationsPart = nullptr;  // added by this add
  CXmlsEntry* media = nullptr;
  CT_Relationship* relationship = nullptr;
  bool done = false;

  ~AddUndo() {
    if (done) return;
    CXlsxZip* package = drawing->GetPackage();
    // The relationship goes first, while its tree still exists: ForgetPart on the relationships
    // part below destroys that tree and would leave this pointer dangling.
    if (relationship && drawing->GetRelations()) drawing->GetRelations()->RemoveRelationship(relationship);
    if (media) {
      drawing->ForgetPart(media);
      package->RemoveEntry(media);
    }
    if (relationsPart) {
      drawing->ForgetPart(relationsPart);
      package->RemoveEntry(relationsPart);
    }
  }
};

}  // namespace

int CXlsxDrawing::AddDrawingObject(const ShapeRecord& record, const PictureImage* picture) {
  if (!m_root || !m_root->IsReadComplete() || !m_part || !m_package) return 0;
  const bool isPicture = record.kind == kShapeKindPicture;
  if (isPicture && (!picture || !picture->type || picture->bytes.empty())) return 0;
  // Built before the package is touched, so a refused record can return with nothing to undo.
  std::unique_ptr<CT_twoCellAnchor> anchor = BuildTwoCellAnchor(u"xdr:twoCellAnchor", u"oneCell", record);
  if (!anchor) return 0;

  // With lastId 0 the first object gets 2, with lastId 7 the next gets 8. m_lastId itself is
  // raised only once the anchor is in the tree.
  const int32_t id = std::max(m_lastId + 1, int32_t(2));
  const std::u16string number = IntToString(m_root->GetItemCount() + 2);  // the anchors with the new one, plus one
  CXlsxBase* object = anchor->GetItem(0);
  CT_cNvPr* identity = nullptr;
  if (auto* pic = dynamic_cast<CT_pic*>(object)) identity = pic->nvPicPr ? pic->nvPicPr->cNvPr : nullptr;
  if (auto* sp = dynamic_cast<CT_sp*>(object)) identity = sp->nvSpPr ? sp->nvSpPr->cNvPr : nullptr;
  if (!identity) return 0;
  identity->id = cf::Bstr(IntToString(id));
  identity->name = cf::Bstr((isPicture ? u"図 " : u"図形 ") + number);

  AddUndo undo;
  undo.drawing = this;
  if (isPicture) {
    // CreateRelations may return loaded relationships, load an existing part or add a new one. A
    // grown entry count tells the last case, so the undo removes a part this call added and not
    // one that was there before.
    const size_t partsBefore = m_package->GetCount();
    CT_Relationships* relations = CreateRelations();
    if (!relations) return 0;
    if (m_package->GetCount() > partsBefore) undo.relationsPart = m_relationsPart;
    const std::u16string extension = picture->type->extension;
    // The extension carries its dot: number 3 and ".png" give image3.png, and substr(1) below
    // drops the dot for the content type.
    const std::u16string file = u"image" + IntToString(m_package->GetNextPartNumber(kMediaPrefix)) + extension;
    undo.media = m_package->AddBinaryEntry(u"xl/media/" + file, picture->bytes.data(),
                                           static_cast<uint32_t>(picture->bytes.size()));
    if (!undo.media) return 0;
    // The target as the drawing part sees it (absolute from a drawing kept
    // anywhere but xl/drawings/).
    const CInternalFileName drawingName(m_part->GetFullName());
    const std::u16string target = cf::EqualsNoCaseAscii(drawingName.GetFolder(), u"xl/drawings/")
                                      ? u"../media/" + file
                                      : u"/xl/media/" + file;
    undo.relationship = relations->AddRelationship(u"image", target);
    // Set by hand, since ResolveTargets is not run again here and AddAnchor below reads the
    // records through these relationships.
    undo.relationship->m_part = undo.media;
    identity->descr = cf::Bstr(CleanHostText(picture->description));
    // Relies on BuildTwoCellAnchor giving a picture record a CT_pic with both blipFill and blip
    // set; neither is tested here.
    auto* blip = static_cast<CT_pic*>(object)->blipFill->blip;
    blip->embed = cf::Bstr(undo.relationship->GetId());
    if (m_contentTypes) {
      m_contentTypes->SetDefault(extension.substr(1), picture->type->contentType, 0);
      if (undo.relationsPart) m_contentTypes->SetDefault(u"rels", kRelationshipsContentType, 0);
    }
  }

  // The tree takes ownership and the local anchor is empty from here on, so the remaining steps
  // use the returned pointer.
  auto* added = static_cast<CT_twoCellAnchor*>(AppendDrawingItem(*m_root, std::move(anchor)));
  added->SetDirty();
  m_lastId = id;
  AddAnchor(*added);
  undo.done = true;
  return 1;
}

// ---------------------------------------------------------------- save

int CXlsxDrawing::Save() {
  int ok = 1;
  // A null node means the part's own root element. A failure here does not keep the relationships
  // from being tried, but the result stays 0.
  if (m_root && m_part && m_root->SetElementData(m_part, cf::xml::Node()) != 1) ok = 0;
  if (m_relations && m_relationsPart && !m_relations->WritePart(m_relationsPart)) ok = 0;
  return ok;
}
