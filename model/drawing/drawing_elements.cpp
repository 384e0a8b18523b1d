// Element classes of the shape tree: read tables, the drawing objects' kinds,
// the marker's numbers and the drawing root's write-back.
#include "model/drawing/drawing_elements.h"

#include "foundation/package.h"
#include "model/workbook/number_text.h"
#include "model/workbook/text_writer.h"

// Describes, for each element class of a drawing, which attributes and children are read into
// which members, and guards how the drawing root is written back. Reading goes down from the root
// through the tables: anchors, then the objects in them, then their properties. A DrawingChild
// entry sets one typed member, while a DrawingItem entry names a child that may repeat. The root
// remembers whether its read succeeded, and both ways of writing depend on that flag. The template
// members that use the tables are instantiated at the end, after the last table.
const CXlsxField CT_wsDr::kFields[] = {
    DrawingItem<CT_twoCellAnchor, CT_wsDr>(u"xdr:twoCellAnchor"),
    DrawingItem<CT_twoCellAnchor, CT_wsDr>(u"xdr:oneCellAnchor"),
};

// Replaces the generated reader only to record the outcome. A failed read leaves the flag false,
// so a tree that holds part of the drawing cannot later overwrite the full one.
int CT_wsDr::GetElementData(const cf::xml::Node& node) {
  const int result = ReadElement(node, kFields);
  m_readComplete = result != 0;
  return result;
}

int CT_wsDr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  // This test comes first on purpose: an unchanged drawing is a success with nothing to do, even
  // if its read failed. Only a changed one needs a complete read and a part to write to.
  if (!IsDirty()) return 1;
  if (!m_readComplete || !part) return 0;
  // A null element means the root of the part.
  cf::xml::Node root = element ? element : part->GetRoot();
  if (!root || root.Type() != cf::xml::NODE_ELEMENT) return 0;
  // The new content is built beside the root and takes its place only when
  // whole: a write that fails halfway leaves the part as it was.
  cf::xml::Document document = part->GetDocument();
  // The new element takes the root's name and namespace and comes from the part's own document, so
  // that its content can move into the root.
  cf::xml::Node fresh = document.CreateElement(root.Name(), root.NamespaceUri());
  if (!fresh || !WriteDrawingDom(*this, part, fresh)) return 0;
  return cf::ReplaceElementContent(root, fresh);
}

int CT_wsDr::WriteElementText(CXlsxTextWriter& out, int level) {
  // The failure is raised on the writer itself, so the text being produced is marked as failed and
  // not just this element.
  if (!m_readComplete) return out.Fail();
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_twoCellAnchor::kFields[] = {
    CXlsxField::Attribute<&CT_twoCellAnchor::editAs>(u"editAs"),
    DrawingChild<&CT_twoCellAnchor::from>(u"xdr:from"),
    DrawingChild<&CT_twoCellAnchor::to>(u"xdr:to"),
    DrawingItem<CT_graphicFrame, CT_twoCellAnchor>(u"xdr:graphicFrame"),
    DrawingItem<CT_grpSp, CT_twoCellAnchor>(u"xdr:grpSp"),
    DrawingItem<CT_pic, CT_twoCellAnchor>(u"xdr:pic"),
    DrawingItem<CT_sp, CT_twoCellAnchor>(u"xdr:sp"),
    DrawingItem<CT_cxnSp, CT_twoCellAnchor>(u"xdr:cxnSp"),
    DrawingItem<CT_clientData, CT_twoCellAnchor>(u"xdr:clientData"),
};

const CXlsxField CT_from::kFields[] = {
    DrawingChild<&CT_from::col>(u"xdr:col"),
    DrawingChild<&CT_from::colOff>(u"xdr:colOff"),
    DrawingChild<&CT_from::row>(u"xdr:row"),
    DrawingChild<&CT_from::rowOff>(u"xdr:rowOff"),
};

// Reads the four children first, then turns their texts into numbers, because the generated reader
// only links the children. With the texts "3", "9525", "7" and "0" the values become column 3,
// offset 9525, row 7 and offset 0. A missing child counts as 0. If the read fails the numbers are
// not touched. They are a snapshot: this method does not follow later changes to the children's
// text.
int CT_from::GetElementData(const cf::xml::Node& node) {
  if (!ReadElement(node, kFields)) return 0;
  auto value = [](const CT_COMMON_has_int_only* child) {
    return child ? ParseLeadingInt32(child->GetTextContent()) : 0;
  };
  colValue = value(col);
  colOffValue = value(colOff);
  rowValue = value(row);
  rowOffValue = value(rowOff);
  return 1;
}

const CXlsxField CT_clientData::kFields[] = {
    CXlsxField::Attribute<&CT_clientData::fLocksWithSheet>(u"fLocksWithSheet"),
    CXlsxField::Attribute<&CT_clientData::fPrintsWithSheet>(u"fPrintsWithSheet"),
};

const CXlsxField CT_sp::kFields[] = {
    CXlsxField::Attribute<&CT_sp::fLocksText>(u"fLocksText"),
    CXlsxField::Attribute<&CT_sp::fPublished>(u"fPublished"),
    CXlsxField::Attribute<&CT_sp::macro>(u"macro"),
    CXlsxField::Attribute<&CT_sp::textlink>(u"textlink"),
    DrawingChild<&CT_sp::nvSpPr>(u"xdr:nvSpPr"),
    DrawingChild<&CT_sp::spPr>(u"xdr:spPr"),
    DrawingChild<&CT_sp::style>(u"xdr:style"),
    DrawingChild<&CT_sp::txBody>(u"xdr:txBody"),
};

// The base runs first so that nothing it sets up can replace the kind assigned here. The other
// object classes keep the same order, each with its own number, and the numbers must stay
// distinct. For shapes and pictures they match the kinds a ShapeRecord uses, 2 and 1.
void CT_sp::Init() {
  CDrawingClass::Init();
  kind = 2;
}

// The order of a table is not the order in the document: xdr:nvPicPr comes first in a picture's
// XML, as Picture in the builders appends it, yet stands second here.
const CXlsxField CT_pic::kFields[] = {
    DrawingChild<&CT_pic::blipFill>(u"xdr:blipFill"),
    DrawingChild<&CT_pic::nvPicPr>(u"xdr:nvPicPr"),
    DrawingChild<&CT_pic::spPr>(u"xdr:spPr"),
};

void CT_pic::Init() {
  CDrawingClass::Init();
  kind = 1;
}

const CXlsxField CT_cxnSp::kFields[] = {
    CXlsxField::Attribute<&CT_cxnSp::fPublished>(u"fPublished"),
    CXlsxField::Attribute<&CT_cxnSp::macro>(u"macro"),
    DrawingChild<&CT_cxnSp::nvCxnSpPr>(u"xdr:nvCxnSpPr"),
    DrawingChild<&CT_cxnSp::spPr>(u"xdr:spPr"),
    DrawingChild<&CT_cxnSp::style>(u"xdr:style"),
};

void CT_cxnSp::Init() {
  CDrawingClass::Init();
  kind = 3;
}

// A group can hold further groups, so the tree has no fixed depth and code that walks it has to
// recurse.
const CXlsxField CT_grpSp::kFields[] = {
    DrawingChild<&CT_grpSp::grpSpPr>(u"xdr:grpSpPr"),
    DrawingChild<&CT_grpSp::nvGrpSpPr>(u"xdr:nvGrpSpPr"),
    DrawingItem<CT_graphicFrame, CT_grpSp>(u"xdr:graphicFrame"),
    DrawingItem<CT_grpSp, CT_grpSp>(u"xdr:grpSp"),
    DrawingItem<CT_pic, CT_grpSp>(u"xdr:pic"),
    DrawingItem<CT_sp, CT_grpSp>(u"xdr:sp"),
    DrawingItem<CT_cxnSp, CT_grpSp>(u"xdr:cxnSp"),
};

void CT_grpSp::Init() {
  CDrawingClass::Init();
  kind = 4;
}

const CXlsxField CT_graphicFrame::kFields[] = {
    CXlsxField::Attribute<&CT_graphicFrame::macro>(u"macro"),
    DrawingChild<&CT_graphicFrame::graphic>(u"a:graphic"),
    DrawingChild<&CT_graphicFrame::nvGraphicFramePr>(u"xdr:nvGraphicFramePr"),
    DrawingChild<&CT_graphicFrame::xfrm>(u"xdr:xfrm"),
};

void CT_graphicFrame::Init() {
  CDrawingClass::Init();
  kind = 5;
}

// A chart is reached through a chain of elements: the frame's a:graphic, its a:graphicData, and in
// that the c:chart with the relationship id.
const CXlsxField CT_graphic::kFields[] = {
    DrawingItem<CT_graphicData, CT_graphic>(u"a:graphicData"),
};

const CXlsxField CT_graphicData::kFields[] = {
    CXlsxField::Attribute<&CT_graphicData::uri>(u"uri"),
    DrawingItem<CT_chart, CT_graphicData>(u"c:chart"),
};

const CXlsxField CT_chart::kFields[] = {
    CXlsxField::Attribute<&CT_chart::id>(u"id", kRelationshipsNamespace),
};

const CXlsxField CT_nvSpPr::kFields[] = {
    DrawingChild<&CT_nvSpPr::cNvPr>(u"xdr:cNvPr"),
    DrawingChild<&CT_nvSpPr::cNvSpPr>(u"xdr:cNvSpPr"),
};

const CXlsxField CT_nvPicPr::kFields[] = {
    DrawingChild<&CT_nvPicPr::cNvPicPr>(u"xdr:cNvPicPr"),
    DrawingChild<&CT_nvPicPr::cNvPr>(u"xdr:cNvPr"),
};

const CXlsxField CT_nvCxnSpPr::kFields[] = {
    DrawingChild<&CT_nvCxnSpPr::cNvCxnSpPr>(u"xdr:cNvCxnSpPr"),
    DrawingChild<&CT_nvCxnSpPr::cNvPr>(u"xdr:cNvPr"),
};

const CXlsxField CT_nvGraphicFramePr::kFields[] = {
    DrawingChild<&CT_nvGraphicFramePr::cNvGraphicFramePr>(u"xdr:cNvGraphicFramePr"),
    DrawingChild<&CT_nvGraphicFramePr::cNvPr>(u"xdr:cNvPr"),
};

const CXlsxField CT_nvGrpSpPr::kFields[] = {
    DrawingChild<&CT_nvGrpSpPr::cNvPr>(u"xdr:cNvPr"),
};

// New objects get id, name and descr from Identity in the builders, which does not set `hidden`.
const CXlsxField CT_cNvPr::kFields[] = {
    CXlsxField::Attribute<&CT_cNvPr::descr>(u"descr"),
    CXlsxField::Attribute<&CT_cNvPr::hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_cNvPr::id>(u"id"),
    CXlsxField::Attribute<&CT_cNvPr::name>(u"name"),
};

const CXlsxField CT_cNvSpPr::kFields[] = {
    CXlsxField::Attribute<&CT_cNvSpPr::txBox>(u"txBox"),
    DrawingChild<&CT_cNvSpPr::ext>(u"a:ext"),
    DrawingChild<&CT_cNvSpPr::spLocks>(u"a:spLocks"),
};

const CXlsxField CT_spLocks::kFields[] = {
    CXlsxField::Attribute<&CT_spLocks::noAdjustHandles>(u"noAdjustHandles"),
    CXlsxField::Attribute<&CT_spLocks::noChangeArrowheads>(u"noChangeArrowheads"),
    CXlsxField::Attribute<&CT_spLocks::noChangeAspect>(u"noChangeAspect"),
    CXlsxField::Attribute<&CT_spLocks::noChangeShapeType>(u"noChangeShapeType"),
    CXlsxField::Attribute<&CT_spLocks::noEditPoints>(u"noEditPoints"),
    CXlsxField::Attribute<&CT_spLocks::noGrp>(u"noGrp"),
    CXlsxField::Attribute<&CT_spLocks::noMove>(u"noMove"),
    CXlsxField::Attribute<&CT_spLocks::noResize>(u"noResize"),
    CXlsxField::Attribute<&CT_spLocks::noRot>(u"noRot"),
    CXlsxField::Attribute<&CT_spLocks::noSelect>(u"noSelect"),
    CXlsxField::Attribute<&CT_spLocks::noTextEdit>(u"noTextEdit"),
    DrawingChild<&CT_spLocks::ext>(u"a:ext"),
};

const CXlsxField CT_cNvPicPr::kFields[] = {
    DrawingChild<&CT_cNvPicPr::picLocks>(u"a:picLocks"),
};

const CXlsxField CT_picLocks::kFields[] = {
    CXlsxField::Attribute<&CT_picLocks::noAdjustHandles>(u"noAdjustHandles"),
    CXlsxField::Attribute<&CT_picLocks::noChangeArrowheads>(u"noChangeArrowheads"),
    CXlsxField::Attribute<&CT_picLocks::noChangeAspect>(u"noChangeAspect"),
    CXlsxField::Attribute<&CT_picLocks::noChangeShapeType>(u"noChangeShapeType"),
    CXlsxField::Attribute<&CT_picLocks::noCrop>(u"noCrop"),
    CXlsxField::Attribute<&CT_picLocks::noEditPoints>(u"noEditPoints"),
    CXlsxField::Attribute<&CT_picLocks::noGrp>(u"noGrp"),
    CXlsxField::Attribute<&CT_picLocks::noMove>(u"noMove"),
    CXlsxField::Attribute<&CT_picLocks::noResize>(u"noResize"),
    CXlsxField::Attribute<&CT_picLocks::noSelect>(u"noSelect"),
    CXlsxField::Attribute<&CT_picLocks::noRot>(u"noRot"),
};

// The fill entries here and in CT_spPr are alternatives: DrawingML allows one fill per element, so
// in a valid file at most one of these members is set.
const CXlsxField CT_grpSpPr::kFields[] = {
    CXlsxField::Attribute<&CT_grpSpPr::bwMode>(u"bwMode"),
    DrawingChild<&CT_grpSpPr::noFill>(u"a:noFill"),
    DrawingChild<&CT_grpSpPr::solidFill>(u"a:solidFill"),
    DrawingChild<&CT_grpSpPr::xfrm>(u"a:xfrm"),
    DrawingChild<&CT_grpSpPr::blipFill>(u"a:blipFill"),
};

const CXlsxField CT_spPr::kFields[] = {
    CXlsxField::Attribute<&CT_spPr::bwMode>(u"bwMode"),
    DrawingChild<&CT_spPr::xfrm>(u"a:xfrm"),
    DrawingChild<&CT_spPr::prstGeom>(u"a:prstGeom"),
    DrawingChild<&CT_spPr::ext>(u"a:ext"),
    DrawingChild<&CT_spPr::ln>(u"a:ln"),
    DrawingChild<&CT_spPr::solidFill>(u"a:solidFill"),
    DrawingChild<&CT_spPr::noFill>(u"a:noFill"),
    DrawingChild<&CT_spPr::gradFill>(u"a:gradFill"),
    DrawingChild<&CT_spPr::blipFill>(u"a:blipFill"),
    DrawingChild<&CT_spPr::scene3d>(u"a:scene3d"),
    DrawingChild<&CT_spPr::sp3d>(u"a:sp3d"),
};

const CXlsxField CT_xfrm::kFields[] = {
    CXlsxField::Attribute<&CT_xfrm::flipH>(u"flipH"),
    CXlsxField::Attribute<&CT_xfrm::flipV>(u"flipV"),
    CXlsxField::Attribute<&CT_xfrm::rot>(u"rot"),
    DrawingChild<&CT_xfrm::ext>(u"a:ext"),
    DrawingChild<&CT_xfrm::off>(u"a:off"),
};

const CXlsxField CT_off::kFields[] = {
    CXlsxField::Attribute<&CT_off::x>(u"x"),
    CXlsxField::Attribute<&CT_off::y>(u"y"),
};

const CXlsxField CT_ext::kFields[] = {
    CXlsxField::Attribute<&CT_ext::cx>(u"cx"),
    CXlsxField::Attribute<&CT_ext::cy>(u"cy"),
};

// a:avLst may be missing or empty; the preset shape then uses its default adjustments.
const CXlsxField CT_prstGeom::kFields[] = {
    CXlsxField::Attribute<&CT_prstGeom::prst>(u"prst"),
    DrawingChild<&CT_prstGeom::avLst>(u"a:avLst"),
};

const CXlsxField CT_avLst::kFields[] = {
    DrawingItem<CT_gd, CT_avLst>(u"a:gd"),
};

// One adjustment of a preset shape, such as the name "adj1" with the formula "val 50000".
const CXlsxField CT_gd::kFields[] = {
    CXlsxField::Attribute<&CT_gd::fmla>(u"fmla"),
    CXlsxField::Attribute<&CT_gd::name>(u"name"),
};

// The shared members of the classes above, now that their read tables are
// complete.
#include "model/drawing/drawing_class_read.h"

// The bodies of GetElementData and ClearChildViews are in the header just included, so these lines
// produce the code that other .cpp files link to. A class added above needs its line here too.
// CT_wsDr and CT_from have their own GetElementData but still take ClearChildViews from the
// template.
template class CDrawingClass<CT_wsDr>;
template class CDrawingClass<CT_twoCellAnchor>;
template class CDrawingClass<CT_from>;
// This class has no table here, nor have CT_cNvCxnSpPr and CT_cNvGraphicFramePr below. They are
// read with an empty list of fields and have no views to clear.
template class CDrawingClass<CT_COMMON_has_int_only>;
template class CDrawingClass<CT_clientData>;
// The second argument has to be the base the class really derives through; with another one the
// line would instantiate an unrelated type. The five classes that set a kind in Init name
// CXlsxBaseDrw.
template class CDrawingClass<CT_sp, CXlsxBaseDrw>;
template class CDrawingClass<CT_pic, CXlsxBaseDrw>;
template class CDrawingClass<CT_cxnSp, CXlsxBaseDrw>;
template class CDrawingClass<CT_grpSp, CXlsxBaseDrw>;
template class CDrawingClass<CT_graphicFrame, CXlsxBaseDrw>;
template class CDrawingClass<CT_graphic>;
template class CDrawingClass<CT_graphicData>;
template class CDrawingClass<CT_chart>;
template class CDrawingClass<CT_nvSpPr>;
template class CDrawingClass<CT_nvPicPr>;
template class CDrawingClass<CT_nvCxnSpPr>;
template class CDrawingClass<CT_nvGraphicFramePr>;
template class CDrawingClass<CT_nvGrpSpPr>;
template class CDrawingClass<CT_cNvPr>;
template class CDrawingClass<CT_cNvSpPr>;
template class CDrawingClass<CT_spLocks>;
template class CDrawingClass<CT_cNvPicPr>;
template class CDrawingClass<CT_picLocks>;
template class CDrawingClass<CT_cNvCxnSpPr>;
template class CDrawingClass<CT_cNvGraphicFramePr>;
template class CDrawingClass<CT_grpSpPr>;
template class CDrawingClass<CT_spPr>;
template class CDrawingClass<CT_xfrm>;
template class CDrawingClass<CT_off>;
template class CDrawingClass<CT_ext>;
template class CDrawingClass<CT_prstGeom>;
template class CDrawingClass<CT_avLst>;
template class CDrawingClass<CT_gd>;
