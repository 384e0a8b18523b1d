// Element classes of the shape tree: read tables, construction, clean-up,
// the marker's numbers and the drawing root's write-back.
#include "model/drawing/drawing_elements.h"

#include "foundation/package.h"
#include "model/workbook/text_writer.h"

const CXlsxField CT_wsDr::kFields[] = {
    DrawingItem<CT_twoCellAnchor, CT_wsDr>(u"xdr:twoCellAnchor"),
    DrawingItem<CT_twoCellAnchor, CT_wsDr>(u"xdr:oneCellAnchor"),
};

CT_wsDr::CT_wsDr() { Init(); }

CT_wsDr::CT_wsDr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_wsDr::GetElementData(node);
}

void CT_wsDr::Init() {
  CXlsxBase::Init();
}

void CT_wsDr::DeleteChildren() {
  DeleteDrawingChildren(*this);
}

int CT_wsDr::GetElementData(const cf::xml::Node& node) {
  const int result = ReadElement(node, kFields);
  m_readComplete = result != 0;
  return result;
}

int CT_wsDr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  if (!IsDirty()) return 1;
  if (!m_readComplete || !part) return 0;
  cf::xml::Node root = element ? element : part->GetRoot();
  if (!root) return 0;
  for (const cf::xml::Node& child : root.Children()) {
    if (FAILED(root.RemoveChild(child))) return 0;
  }
  return WriteDrawingDom(*this, part, root);
}

int CT_wsDr::WriteElementText(CXlsxTextWriter& out, int level) {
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

CT_twoCellAnchor::CT_twoCellAnchor() { Init(); }

CT_twoCellAnchor::CT_twoCellAnchor(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_twoCellAnchor::GetElementData(node);
}

void CT_twoCellAnchor::Init() {
  CXlsxBase::Init();
  from = nullptr;
  to = nullptr;
}

void CT_twoCellAnchor::DeleteChildren() {
  DeleteDrawingChildren(*this);
  from = nullptr;
  to = nullptr;
}

int CT_twoCellAnchor::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_twoCellAnchor::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_twoCellAnchor::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_from::kFields[] = {
    DrawingChild<&CT_from::col>(u"xdr:col"),
    DrawingChild<&CT_from::colOff>(u"xdr:colOff"),
    DrawingChild<&CT_from::row>(u"xdr:row"),
    DrawingChild<&CT_from::rowOff>(u"xdr:rowOff"),
};

CT_from::CT_from() { Init(); }

CT_from::CT_from(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_from::GetElementData(node);
}

void CT_from::Init() {
  CXlsxBase::Init();
  col = nullptr;
  colOff = nullptr;
  row = nullptr;
  rowOff = nullptr;
}

void CT_from::DeleteChildren() {
  DeleteDrawingChildren(*this);
  col = nullptr;
  colOff = nullptr;
  row = nullptr;
  rowOff = nullptr;
}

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

// ---------------------------------------------------------------- CT_COMMON_has_int_only

CT_COMMON_has_int_only::CT_COMMON_has_int_only() { Init(); }

CT_COMMON_has_int_only::CT_COMMON_has_int_only(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_COMMON_has_int_only::GetElementData(node);
}

void CT_COMMON_has_int_only::Init() { CXlsxBase::Init(); }

int CT_COMMON_has_int_only::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, {});
}

int CT_COMMON_has_int_only::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_COMMON_has_int_only::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

int CT_from::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_from::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_clientData::kFields[] = {
    CXlsxField::Attribute<&CT_clientData::fLocksWithSheet>(u"fLocksWithSheet"),
    CXlsxField::Attribute<&CT_clientData::fPrintsWithSheet>(u"fPrintsWithSheet"),
};

CT_clientData::CT_clientData() { Init(); }

CT_clientData::CT_clientData(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_clientData::GetElementData(node);
}

void CT_clientData::Init() {
  CXlsxBase::Init();
}

int CT_clientData::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_clientData::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_clientData::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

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

CT_sp::CT_sp() { Init(); }

CT_sp::CT_sp(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_sp::GetElementData(node);
}

void CT_sp::Init() {
  CXlsxBase::Init();
  kind = 2;
  nvSpPr = nullptr;
  spPr = nullptr;
  style = nullptr;
  txBody = nullptr;
}

void CT_sp::DeleteChildren() {
  DeleteDrawingChildren(*this);
  nvSpPr = nullptr;
  spPr = nullptr;
  style = nullptr;
  txBody = nullptr;
}

int CT_sp::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_sp::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_sp::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_pic::kFields[] = {
    DrawingChild<&CT_pic::blipFill>(u"xdr:blipFill"),
    DrawingChild<&CT_pic::nvPicPr>(u"xdr:nvPicPr"),
    DrawingChild<&CT_pic::spPr>(u"xdr:spPr"),
};

CT_pic::CT_pic() { Init(); }

CT_pic::CT_pic(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_pic::GetElementData(node);
}

void CT_pic::Init() {
  CXlsxBase::Init();
  kind = 1;
  blipFill = nullptr;
  nvPicPr = nullptr;
  spPr = nullptr;
}

void CT_pic::DeleteChildren() {
  DeleteDrawingChildren(*this);
  blipFill = nullptr;
  nvPicPr = nullptr;
  spPr = nullptr;
}

int CT_pic::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_pic::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_pic::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_cxnSp::kFields[] = {
    CXlsxField::Attribute<&CT_cxnSp::fPublished>(u"fPublished"),
    CXlsxField::Attribute<&CT_cxnSp::macro>(u"macro"),
    DrawingChild<&CT_cxnSp::nvCxnSpPr>(u"xdr:nvCxnSpPr"),
    DrawingChild<&CT_cxnSp::spPr>(u"xdr:spPr"),
    DrawingChild<&CT_cxnSp::style>(u"xdr:style"),
};

CT_cxnSp::CT_cxnSp() { Init(); }

CT_cxnSp::CT_cxnSp(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_cxnSp::GetElementData(node);
}

void CT_cxnSp::Init() {
  CXlsxBase::Init();
  kind = 3;
  nvCxnSpPr = nullptr;
  spPr = nullptr;
  style = nullptr;
}

void CT_cxnSp::DeleteChildren() {
  DeleteDrawingChildren(*this);
  nvCxnSpPr = nullptr;
  spPr = nullptr;
  style = nullptr;
}

int CT_cxnSp::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_cxnSp::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_cxnSp::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_grpSp::kFields[] = {
    DrawingChild<&CT_grpSp::grpSpPr>(u"xdr:grpSpPr"),
    DrawingChild<&CT_grpSp::nvGrpSpPr>(u"xdr:nvGrpSpPr"),
    DrawingItem<CT_graphicFrame, CT_grpSp>(u"xdr:graphicFrame"),
    DrawingItem<CT_grpSp, CT_grpSp>(u"xdr:grpSp"),
    DrawingItem<CT_pic, CT_grpSp>(u"xdr:pic"),
    DrawingItem<CT_sp, CT_grpSp>(u"xdr:sp"),
    DrawingItem<CT_cxnSp, CT_grpSp>(u"xdr:cxnSp"),
};

CT_grpSp::CT_grpSp() { Init(); }

CT_grpSp::CT_grpSp(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_grpSp::GetElementData(node);
}

void CT_grpSp::Init() {
  CXlsxBase::Init();
  kind = 4;
  grpSpPr = nullptr;
  nvGrpSpPr = nullptr;
}

void CT_grpSp::DeleteChildren() {
  DeleteDrawingChildren(*this);
  grpSpPr = nullptr;
  nvGrpSpPr = nullptr;
}

int CT_grpSp::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_grpSp::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_grpSp::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_graphicFrame::kFields[] = {
    CXlsxField::Attribute<&CT_graphicFrame::macro>(u"macro"),
    DrawingChild<&CT_graphicFrame::graphic>(u"a:graphic"),
    DrawingChild<&CT_graphicFrame::nvGraphicFramePr>(u"xdr:nvGraphicFramePr"),
    DrawingChild<&CT_graphicFrame::xfrm>(u"xdr:xfrm"),
};

CT_graphicFrame::CT_graphicFrame() { Init(); }

CT_graphicFrame::CT_graphicFrame(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_graphicFrame::GetElementData(node);
}

void CT_graphicFrame::Init() {
  CXlsxBase::Init();
  kind = 5;
  graphic = nullptr;
  nvGraphicFramePr = nullptr;
  xfrm = nullptr;
}

void CT_graphicFrame::DeleteChildren() {
  DeleteDrawingChildren(*this);
  graphic = nullptr;
  nvGraphicFramePr = nullptr;
  xfrm = nullptr;
}

int CT_graphicFrame::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_graphicFrame::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_graphicFrame::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_graphic::kFields[] = {
    DrawingItem<CT_graphicData, CT_graphic>(u"a:graphicData"),
};

CT_graphic::CT_graphic() { Init(); }

CT_graphic::CT_graphic(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_graphic::GetElementData(node);
}

void CT_graphic::Init() {
  CXlsxBase::Init();
}

void CT_graphic::DeleteChildren() {
  DeleteDrawingChildren(*this);
}

int CT_graphic::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_graphic::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_graphic::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_graphicData::kFields[] = {
    CXlsxField::Attribute<&CT_graphicData::uri>(u"uri"),
    DrawingItem<CT_chart, CT_graphicData>(u"c:chart"),
};

CT_graphicData::CT_graphicData() { Init(); }

CT_graphicData::CT_graphicData(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_graphicData::GetElementData(node);
}

void CT_graphicData::Init() {
  CXlsxBase::Init();
}

void CT_graphicData::DeleteChildren() {
  DeleteDrawingChildren(*this);
}

int CT_graphicData::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_graphicData::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_graphicData::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_chart::kFields[] = {
    CXlsxField::Attribute<&CT_chart::id>(u"id", kRelationshipsNamespace),
};

CT_chart::CT_chart() { Init(); }

CT_chart::CT_chart(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_chart::GetElementData(node);
}

void CT_chart::Init() {
  CXlsxBase::Init();
}

int CT_chart::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_chart::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_chart::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_nvSpPr::kFields[] = {
    DrawingChild<&CT_nvSpPr::cNvPr>(u"xdr:cNvPr"),
    DrawingChild<&CT_nvSpPr::cNvSpPr>(u"xdr:cNvSpPr"),
};

CT_nvSpPr::CT_nvSpPr() { Init(); }

CT_nvSpPr::CT_nvSpPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_nvSpPr::GetElementData(node);
}

void CT_nvSpPr::Init() {
  CXlsxBase::Init();
  cNvPr = nullptr;
  cNvSpPr = nullptr;
}

void CT_nvSpPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  cNvPr = nullptr;
  cNvSpPr = nullptr;
}

int CT_nvSpPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_nvSpPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_nvSpPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_nvPicPr::kFields[] = {
    DrawingChild<&CT_nvPicPr::cNvPicPr>(u"xdr:cNvPicPr"),
    DrawingChild<&CT_nvPicPr::cNvPr>(u"xdr:cNvPr"),
};

CT_nvPicPr::CT_nvPicPr() { Init(); }

CT_nvPicPr::CT_nvPicPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_nvPicPr::GetElementData(node);
}

void CT_nvPicPr::Init() {
  CXlsxBase::Init();
  cNvPicPr = nullptr;
  cNvPr = nullptr;
}

void CT_nvPicPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  cNvPicPr = nullptr;
  cNvPr = nullptr;
}

int CT_nvPicPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_nvPicPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_nvPicPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_nvCxnSpPr::kFields[] = {
    DrawingChild<&CT_nvCxnSpPr::cNvCxnSpPr>(u"xdr:cNvCxnSpPr"),
    DrawingChild<&CT_nvCxnSpPr::cNvPr>(u"xdr:cNvPr"),
};

CT_nvCxnSpPr::CT_nvCxnSpPr() { Init(); }

CT_nvCxnSpPr::CT_nvCxnSpPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_nvCxnSpPr::GetElementData(node);
}

void CT_nvCxnSpPr::Init() {
  CXlsxBase::Init();
  cNvCxnSpPr = nullptr;
  cNvPr = nullptr;
}

void CT_nvCxnSpPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  cNvCxnSpPr = nullptr;
  cNvPr = nullptr;
}

int CT_nvCxnSpPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_nvCxnSpPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_nvCxnSpPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_nvGraphicFramePr::kFields[] = {
    DrawingChild<&CT_nvGraphicFramePr::cNvGraphicFramePr>(u"xdr:cNvGraphicFramePr"),
    DrawingChild<&CT_nvGraphicFramePr::cNvPr>(u"xdr:cNvPr"),
};

CT_nvGraphicFramePr::CT_nvGraphicFramePr() { Init(); }

CT_nvGraphicFramePr::CT_nvGraphicFramePr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_nvGraphicFramePr::GetElementData(node);
}

void CT_nvGraphicFramePr::Init() {
  CXlsxBase::Init();
  cNvGraphicFramePr = nullptr;
  cNvPr = nullptr;
}

void CT_nvGraphicFramePr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  cNvGraphicFramePr = nullptr;
  cNvPr = nullptr;
}

int CT_nvGraphicFramePr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_nvGraphicFramePr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_nvGraphicFramePr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_nvGrpSpPr::kFields[] = {
    DrawingChild<&CT_nvGrpSpPr::cNvPr>(u"xdr:cNvPr"),
};

CT_nvGrpSpPr::CT_nvGrpSpPr() { Init(); }

CT_nvGrpSpPr::CT_nvGrpSpPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_nvGrpSpPr::GetElementData(node);
}

void CT_nvGrpSpPr::Init() {
  CXlsxBase::Init();
  cNvPr = nullptr;
}

void CT_nvGrpSpPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  cNvPr = nullptr;
}

int CT_nvGrpSpPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_nvGrpSpPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_nvGrpSpPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_cNvPr::kFields[] = {
    CXlsxField::Attribute<&CT_cNvPr::descr>(u"descr"),
    CXlsxField::Attribute<&CT_cNvPr::hidden>(u"hidden"),
    CXlsxField::Attribute<&CT_cNvPr::id>(u"id"),
    CXlsxField::Attribute<&CT_cNvPr::name>(u"name"),
};

CT_cNvPr::CT_cNvPr() { Init(); }

CT_cNvPr::CT_cNvPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_cNvPr::GetElementData(node);
}

void CT_cNvPr::Init() {
  CXlsxBase::Init();
}

int CT_cNvPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_cNvPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_cNvPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_cNvSpPr::kFields[] = {
    CXlsxField::Attribute<&CT_cNvSpPr::txBox>(u"txBox"),
    DrawingChild<&CT_cNvSpPr::ext>(u"a:ext"),
    DrawingChild<&CT_cNvSpPr::spLocks>(u"a:spLocks"),
};

CT_cNvSpPr::CT_cNvSpPr() { Init(); }

CT_cNvSpPr::CT_cNvSpPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_cNvSpPr::GetElementData(node);
}

void CT_cNvSpPr::Init() {
  CXlsxBase::Init();
  ext = nullptr;
  spLocks = nullptr;
}

void CT_cNvSpPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  ext = nullptr;
  spLocks = nullptr;
}

int CT_cNvSpPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_cNvSpPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_cNvSpPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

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

CT_spLocks::CT_spLocks() { Init(); }

CT_spLocks::CT_spLocks(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_spLocks::GetElementData(node);
}

void CT_spLocks::Init() {
  CXlsxBase::Init();
  ext = nullptr;
}

void CT_spLocks::DeleteChildren() {
  DeleteDrawingChildren(*this);
  ext = nullptr;
}

int CT_spLocks::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_spLocks::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_spLocks::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_cNvPicPr::kFields[] = {
    DrawingChild<&CT_cNvPicPr::picLocks>(u"a:picLocks"),
};

CT_cNvPicPr::CT_cNvPicPr() { Init(); }

CT_cNvPicPr::CT_cNvPicPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_cNvPicPr::GetElementData(node);
}

void CT_cNvPicPr::Init() {
  CXlsxBase::Init();
  picLocks = nullptr;
}

void CT_cNvPicPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  picLocks = nullptr;
}

int CT_cNvPicPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_cNvPicPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_cNvPicPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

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

CT_picLocks::CT_picLocks() { Init(); }

CT_picLocks::CT_picLocks(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_picLocks::GetElementData(node);
}

void CT_picLocks::Init() {
  CXlsxBase::Init();
}

int CT_picLocks::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_picLocks::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_picLocks::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

CT_cNvCxnSpPr::CT_cNvCxnSpPr() { Init(); }

CT_cNvCxnSpPr::CT_cNvCxnSpPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_cNvCxnSpPr::GetElementData(node);
}

void CT_cNvCxnSpPr::Init() {
  CXlsxBase::Init();
}

int CT_cNvCxnSpPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, {});
}

int CT_cNvCxnSpPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_cNvCxnSpPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

CT_cNvGraphicFramePr::CT_cNvGraphicFramePr() { Init(); }

CT_cNvGraphicFramePr::CT_cNvGraphicFramePr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_cNvGraphicFramePr::GetElementData(node);
}

void CT_cNvGraphicFramePr::Init() {
  CXlsxBase::Init();
}

int CT_cNvGraphicFramePr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, {});
}

int CT_cNvGraphicFramePr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_cNvGraphicFramePr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_grpSpPr::kFields[] = {
    CXlsxField::Attribute<&CT_grpSpPr::bwMode>(u"bwMode"),
    DrawingChild<&CT_grpSpPr::noFill>(u"a:noFill"),
    DrawingChild<&CT_grpSpPr::solidFill>(u"a:solidFill"),
    DrawingChild<&CT_grpSpPr::xfrm>(u"a:xfrm"),
    DrawingChild<&CT_grpSpPr::blipFill>(u"a:blipFill"),
};

CT_grpSpPr::CT_grpSpPr() { Init(); }

CT_grpSpPr::CT_grpSpPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_grpSpPr::GetElementData(node);
}

void CT_grpSpPr::Init() {
  CXlsxBase::Init();
  noFill = nullptr;
  solidFill = nullptr;
  xfrm = nullptr;
  blipFill = nullptr;
}

void CT_grpSpPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  noFill = nullptr;
  solidFill = nullptr;
  xfrm = nullptr;
  blipFill = nullptr;
}

int CT_grpSpPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_grpSpPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_grpSpPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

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

CT_spPr::CT_spPr() { Init(); }

CT_spPr::CT_spPr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_spPr::GetElementData(node);
}

void CT_spPr::Init() {
  CXlsxBase::Init();
  xfrm = nullptr;
  prstGeom = nullptr;
  ext = nullptr;
  ln = nullptr;
  solidFill = nullptr;
  noFill = nullptr;
  gradFill = nullptr;
  blipFill = nullptr;
  scene3d = nullptr;
  sp3d = nullptr;
}

void CT_spPr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  xfrm = nullptr;
  prstGeom = nullptr;
  ext = nullptr;
  ln = nullptr;
  solidFill = nullptr;
  noFill = nullptr;
  gradFill = nullptr;
  blipFill = nullptr;
  scene3d = nullptr;
  sp3d = nullptr;
}

int CT_spPr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_spPr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_spPr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_xfrm::kFields[] = {
    CXlsxField::Attribute<&CT_xfrm::flipH>(u"flipH"),
    CXlsxField::Attribute<&CT_xfrm::flipV>(u"flipV"),
    CXlsxField::Attribute<&CT_xfrm::rot>(u"rot"),
    DrawingChild<&CT_xfrm::ext>(u"a:ext"),
    DrawingChild<&CT_xfrm::off>(u"a:off"),
};

CT_xfrm::CT_xfrm() { Init(); }

CT_xfrm::CT_xfrm(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_xfrm::GetElementData(node);
}

void CT_xfrm::Init() {
  CXlsxBase::Init();
  ext = nullptr;
  off = nullptr;
}

void CT_xfrm::DeleteChildren() {
  DeleteDrawingChildren(*this);
  ext = nullptr;
  off = nullptr;
}

int CT_xfrm::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_xfrm::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_xfrm::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_off::kFields[] = {
    CXlsxField::Attribute<&CT_off::x>(u"x"),
    CXlsxField::Attribute<&CT_off::y>(u"y"),
};

CT_off::CT_off() { Init(); }

CT_off::CT_off(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_off::GetElementData(node);
}

void CT_off::Init() {
  CXlsxBase::Init();
}

int CT_off::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_off::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_off::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_ext::kFields[] = {
    CXlsxField::Attribute<&CT_ext::cx>(u"cx"),
    CXlsxField::Attribute<&CT_ext::cy>(u"cy"),
};

CT_ext::CT_ext() { Init(); }

CT_ext::CT_ext(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_ext::GetElementData(node);
}

void CT_ext::Init() {
  CXlsxBase::Init();
}

int CT_ext::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_ext::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_ext::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_prstGeom::kFields[] = {
    CXlsxField::Attribute<&CT_prstGeom::prst>(u"prst"),
    DrawingChild<&CT_prstGeom::avLst>(u"a:avLst"),
};

CT_prstGeom::CT_prstGeom() { Init(); }

CT_prstGeom::CT_prstGeom(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_prstGeom::GetElementData(node);
}

void CT_prstGeom::Init() {
  CXlsxBase::Init();
  avLst = nullptr;
}

void CT_prstGeom::DeleteChildren() {
  DeleteDrawingChildren(*this);
  avLst = nullptr;
}

int CT_prstGeom::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_prstGeom::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_prstGeom::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_avLst::kFields[] = {
    DrawingItem<CT_gd, CT_avLst>(u"a:gd"),
};

CT_avLst::CT_avLst() { Init(); }

CT_avLst::CT_avLst(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_avLst::GetElementData(node);
}

void CT_avLst::Init() {
  CXlsxBase::Init();
}

void CT_avLst::DeleteChildren() {
  DeleteDrawingChildren(*this);
}

int CT_avLst::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_avLst::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_avLst::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_gd::kFields[] = {
    CXlsxField::Attribute<&CT_gd::fmla>(u"fmla"),
    CXlsxField::Attribute<&CT_gd::name>(u"name"),
};

CT_gd::CT_gd() { Init(); }

CT_gd::CT_gd(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_gd::GetElementData(node);
}

void CT_gd::Init() {
  CXlsxBase::Init();
}

int CT_gd::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_gd::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_gd::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}
