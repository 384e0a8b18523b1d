// Fill, line, colour, style-reference and 3-D element classes: their read
// tables, construction and clean-up.
#include "model/drawing/fill_line_elements.h"

#include "model/drawing/drawing_elements.h"

const CXlsxField CT_solidFill::kFields[] = {
    DrawingChild<&CT_solidFill::hslClr>(u"a:hslClr"),
    DrawingChild<&CT_solidFill::prstClr>(u"a:prstClr"),
    DrawingChild<&CT_solidFill::schemeClr>(u"a:schemeClr"),
    DrawingChild<&CT_solidFill::scrgbClr>(u"a:scrgbClr"),
    DrawingChild<&CT_solidFill::srgbClr>(u"a:srgbClr"),
    DrawingChild<&CT_solidFill::sysClr>(u"a:sysClr"),
};

CT_solidFill::CT_solidFill() { Init(); }

CT_solidFill::CT_solidFill(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_solidFill::GetElementData(node);
}

void CT_solidFill::Init() {
  CXlsxBase::Init();
  hslClr = nullptr;
  prstClr = nullptr;
  schemeClr = nullptr;
  scrgbClr = nullptr;
  srgbClr = nullptr;
  sysClr = nullptr;
}

void CT_solidFill::DeleteChildren() {
  DeleteDrawingChildren(*this);
  hslClr = nullptr;
  prstClr = nullptr;
  schemeClr = nullptr;
  scrgbClr = nullptr;
  srgbClr = nullptr;
  sysClr = nullptr;
}

int CT_solidFill::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_solidFill::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_solidFill::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_gradFill::kFields[] = {
    CXlsxField::Attribute<&CT_gradFill::flip>(u"flip"),
    CXlsxField::Attribute<&CT_gradFill::rotWithShape>(u"rotWithShape"),
    DrawingChild<&CT_gradFill::gsLst>(u"a:gsLst"),
    DrawingChild<&CT_gradFill::lin>(u"a:lin"),
    DrawingChild<&CT_gradFill::path>(u"a:path"),
    DrawingChild<&CT_gradFill::tileRect>(u"a:tileRect"),
};

CT_gradFill::CT_gradFill() { Init(); }

CT_gradFill::CT_gradFill(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_gradFill::GetElementData(node);
}

void CT_gradFill::Init() {
  CXlsxBase::Init();
  gsLst = nullptr;
  lin = nullptr;
  path = nullptr;
  tileRect = nullptr;
}

void CT_gradFill::DeleteChildren() {
  DeleteDrawingChildren(*this);
  gsLst = nullptr;
  lin = nullptr;
  path = nullptr;
  tileRect = nullptr;
}

int CT_gradFill::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_gradFill::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_gradFill::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_gsLst::kFields[] = {
    DrawingItem<CT_gs, CT_gsLst>(u"a:gs"),
};

CT_gsLst::CT_gsLst() { Init(); }

CT_gsLst::CT_gsLst(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_gsLst::GetElementData(node);
}

void CT_gsLst::Init() {
  CXlsxBase::Init();
}

void CT_gsLst::DeleteChildren() {
  DeleteDrawingChildren(*this);
}

int CT_gsLst::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_gsLst::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_gsLst::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_gs::kFields[] = {
    CXlsxField::Attribute<&CT_gs::pos>(u"pos"),
    CXlsxField::Attribute<&CT_gs::corresponds>(u"corresponds"),
    DrawingChild<&CT_gs::hslClr>(u"a:hslClr"),
    DrawingChild<&CT_gs::prstClr>(u"a:prstClr"),
    DrawingChild<&CT_gs::schemeClr>(u"a:schemeClr"),
    DrawingChild<&CT_gs::scrgbClr>(u"a:scrgbClr"),
    DrawingChild<&CT_gs::srgbClr>(u"a:srgbClr"),
    DrawingChild<&CT_gs::sysClr>(u"a:sysClr"),
};

CT_gs::CT_gs() { Init(); }

CT_gs::CT_gs(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_gs::GetElementData(node);
}

void CT_gs::Init() {
  CXlsxBase::Init();
  hslClr = nullptr;
  prstClr = nullptr;
  schemeClr = nullptr;
  scrgbClr = nullptr;
  srgbClr = nullptr;
  sysClr = nullptr;
}

void CT_gs::DeleteChildren() {
  DeleteDrawingChildren(*this);
  hslClr = nullptr;
  prstClr = nullptr;
  schemeClr = nullptr;
  scrgbClr = nullptr;
  srgbClr = nullptr;
  sysClr = nullptr;
}

int CT_gs::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_gs::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_gs::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_lin::kFields[] = {
    CXlsxField::Attribute<&CT_lin::ang>(u"ang"),
    CXlsxField::Attribute<&CT_lin::scaled>(u"scaled"),
};

CT_lin::CT_lin() { Init(); }

CT_lin::CT_lin(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_lin::GetElementData(node);
}

void CT_lin::Init() {
  CXlsxBase::Init();
}

int CT_lin::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_lin::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_lin::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_path::kFields[] = {
    CXlsxField::Attribute<&CT_path::path>(u"path"),
    DrawingChild<&CT_path::fillToRect>(u"a:fillToRect"),
};

CT_path::CT_path() { Init(); }

CT_path::CT_path(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_path::GetElementData(node);
}

void CT_path::Init() {
  CXlsxBase::Init();
  fillToRect = nullptr;
}

void CT_path::DeleteChildren() {
  DeleteDrawingChildren(*this);
  fillToRect = nullptr;
}

int CT_path::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_path::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_path::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_tileRect::kFields[] = {
    CXlsxField::Attribute<&CT_tileRect::b>(u"b"),
    CXlsxField::Attribute<&CT_tileRect::l>(u"l"),
    CXlsxField::Attribute<&CT_tileRect::r>(u"r"),
    CXlsxField::Attribute<&CT_tileRect::t>(u"t"),
};

CT_tileRect::CT_tileRect() { Init(); }

CT_tileRect::CT_tileRect(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_tileRect::GetElementData(node);
}

void CT_tileRect::Init() {
  CXlsxBase::Init();
}

int CT_tileRect::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_tileRect::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_tileRect::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_blipFill::kFields[] = {
    CXlsxField::Attribute<&CT_blipFill::dpi>(u"dpi"),
    CXlsxField::Attribute<&CT_blipFill::rotWithShape>(u"rotWithShape"),
    DrawingChild<&CT_blipFill::blip>(u"a:blip"),
    DrawingChild<&CT_blipFill::stretch>(u"a:stretch"),
    DrawingChild<&CT_blipFill::srcRect>(u"a:srcRect"),
    DrawingChild<&CT_blipFill::tile>(u"a:tile"),
};

CT_blipFill::CT_blipFill() { Init(); }

CT_blipFill::CT_blipFill(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_blipFill::GetElementData(node);
}

void CT_blipFill::Init() {
  CXlsxBase::Init();
  blip = nullptr;
  stretch = nullptr;
  srcRect = nullptr;
  tile = nullptr;
}

void CT_blipFill::DeleteChildren() {
  DeleteDrawingChildren(*this);
  blip = nullptr;
  stretch = nullptr;
  srcRect = nullptr;
  tile = nullptr;
}

int CT_blipFill::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_blipFill::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_blipFill::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_blip::kFields[] = {
    CXlsxField::Attribute<&CT_blip::cstate>(u"cstate"),
    CXlsxField::Attribute<&CT_blip::embed>(u"embed", kRelationshipsNamespace),
    CXlsxField::Attribute<&CT_blip::link>(u"link", kRelationshipsNamespace),
};

CT_blip::CT_blip() { Init(); }

CT_blip::CT_blip(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_blip::GetElementData(node);
}

void CT_blip::Init() {
  CXlsxBase::Init();
}

int CT_blip::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_blip::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_blip::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_stretch::kFields[] = {
    DrawingChild<&CT_stretch::fillRect>(u"a:fillRect"),
};

CT_stretch::CT_stretch() { Init(); }

CT_stretch::CT_stretch(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_stretch::GetElementData(node);
}

void CT_stretch::Init() {
  CXlsxBase::Init();
  fillRect = nullptr;
}

void CT_stretch::DeleteChildren() {
  DeleteDrawingChildren(*this);
  fillRect = nullptr;
}

int CT_stretch::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_stretch::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_stretch::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_COMMON_has_rect_only::kFields[] = {
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::b>(u"b"),
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::l>(u"l"),
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::r>(u"r"),
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::t>(u"t"),
};

CT_COMMON_has_rect_only::CT_COMMON_has_rect_only() { Init(); }

CT_COMMON_has_rect_only::CT_COMMON_has_rect_only(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_COMMON_has_rect_only::GetElementData(node);
}

void CT_COMMON_has_rect_only::Init() {
  CXlsxBase::Init();
}

int CT_COMMON_has_rect_only::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_COMMON_has_rect_only::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_COMMON_has_rect_only::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_tile::kFields[] = {
    CXlsxField::Attribute<&CT_tile::algn>(u"algn"),
    CXlsxField::Attribute<&CT_tile::flip>(u"flip"),
    CXlsxField::Attribute<&CT_tile::sx>(u"sx"),
    CXlsxField::Attribute<&CT_tile::sy>(u"sy"),
    CXlsxField::Attribute<&CT_tile::tx>(u"tx"),
    CXlsxField::Attribute<&CT_tile::ty>(u"ty"),
};

CT_tile::CT_tile() { Init(); }

CT_tile::CT_tile(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_tile::GetElementData(node);
}

void CT_tile::Init() {
  CXlsxBase::Init();
}

int CT_tile::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_tile::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_tile::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_schemeClr::kFields[] = {
    CXlsxField::Attribute<&CT_schemeClr::val>(u"val"),
    DrawingChild<&CT_schemeClr::shade>(u"a:shade"),
    DrawingChild<&CT_schemeClr::alpha>(u"a:alpha"),
    DrawingChild<&CT_schemeClr::lumMod>(u"a:lumMod"),
    DrawingChild<&CT_schemeClr::lumOff>(u"a:lumOff"),
};

CT_schemeClr::CT_schemeClr() { Init(); }

CT_schemeClr::CT_schemeClr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_schemeClr::GetElementData(node);
}

void CT_schemeClr::Init() {
  CXlsxBase::Init();
  shade = nullptr;
  alpha = nullptr;
  lumMod = nullptr;
  lumOff = nullptr;
}

void CT_schemeClr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  shade = nullptr;
  alpha = nullptr;
  lumMod = nullptr;
  lumOff = nullptr;
}

int CT_schemeClr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_schemeClr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_schemeClr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_scrgbClr::kFields[] = {
    CXlsxField::Attribute<&CT_scrgbClr::b>(u"b"),
    CXlsxField::Attribute<&CT_scrgbClr::g>(u"g"),
    CXlsxField::Attribute<&CT_scrgbClr::r>(u"r"),
    DrawingChild<&CT_scrgbClr::alpha>(u"a:alpha"),
};

CT_scrgbClr::CT_scrgbClr() { Init(); }

CT_scrgbClr::CT_scrgbClr(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_scrgbClr::GetElementData(node);
}

void CT_scrgbClr::Init() {
  CXlsxBase::Init();
  alpha = nullptr;
}

void CT_scrgbClr::DeleteChildren() {
  DeleteDrawingChildren(*this);
  alpha = nullptr;
}

int CT_scrgbClr::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_scrgbClr::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_scrgbClr::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_shade::kFields[] = {
    CXlsxField::Attribute<&CT_shade::val>(u"val"),
};

CT_shade::CT_shade() { Init(); }

CT_shade::CT_shade(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_shade::GetElementData(node);
}

void CT_shade::Init() {
  CXlsxBase::Init();
}

int CT_shade::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_shade::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_shade::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_ln::kFields[] = {
    CXlsxField::Attribute<&CT_ln::algn>(u"algn"),
    CXlsxField::Attribute<&CT_ln::cap>(u"cap"),
    CXlsxField::Attribute<&CT_ln::cmpd>(u"cmpd"),
    CXlsxField::Attribute<&CT_ln::w>(u"w"),
    DrawingChild<&CT_ln::solidFill>(u"a:solidFill"),
    DrawingChild<&CT_ln::prstDash>(u"a:prstDash"),
    DrawingChild<&CT_ln::headEnd>(u"a:headEnd"),
    DrawingChild<&CT_ln::tailEnd>(u"a:tailEnd"),
    DrawingChild<&CT_ln::noFill>(u"a:noFill"),
    DrawingChild<&CT_ln::gradFill>(u"a:gradFill"),
};

CT_ln::CT_ln() { Init(); }

CT_ln::CT_ln(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_ln::GetElementData(node);
}

void CT_ln::Init() {
  CXlsxBase::Init();
  solidFill = nullptr;
  prstDash = nullptr;
  headEnd = nullptr;
  tailEnd = nullptr;
  noFill = nullptr;
  gradFill = nullptr;
}

void CT_ln::DeleteChildren() {
  DeleteDrawingChildren(*this);
  solidFill = nullptr;
  prstDash = nullptr;
  headEnd = nullptr;
  tailEnd = nullptr;
  noFill = nullptr;
  gradFill = nullptr;
}

int CT_ln::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_ln::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_ln::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_prstDash::kFields[] = {
    CXlsxField::Attribute<&CT_prstDash::val>(u"val"),
};

CT_prstDash::CT_prstDash() { Init(); }

CT_prstDash::CT_prstDash(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_prstDash::GetElementData(node);
}

void CT_prstDash::Init() {
  CXlsxBase::Init();
}

int CT_prstDash::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_prstDash::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_prstDash::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_headEnd::kFields[] = {
    CXlsxField::Attribute<&CT_headEnd::type>(u"type"),
    CXlsxField::Attribute<&CT_headEnd::w>(u"w"),
    CXlsxField::Attribute<&CT_headEnd::len>(u"len"),
};

CT_headEnd::CT_headEnd() { Init(); }

CT_headEnd::CT_headEnd(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_headEnd::GetElementData(node);
}

void CT_headEnd::Init() {
  CXlsxBase::Init();
}

int CT_headEnd::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_headEnd::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_headEnd::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_style::kFields[] = {
    DrawingChild<&CT_style::lnRef>(u"a:lnRef"),
    DrawingChild<&CT_style::effectRef>(u"a:effectRef"),
    DrawingChild<&CT_style::fillRef>(u"a:fillRef"),
    DrawingChild<&CT_style::fontRef>(u"a:fontRef"),
};

CT_style::CT_style() { Init(); }

CT_style::CT_style(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_style::GetElementData(node);
}

void CT_style::Init() {
  CXlsxBase::Init();
  lnRef = nullptr;
  effectRef = nullptr;
  fillRef = nullptr;
  fontRef = nullptr;
}

void CT_style::DeleteChildren() {
  DeleteDrawingChildren(*this);
  lnRef = nullptr;
  effectRef = nullptr;
  fillRef = nullptr;
  fontRef = nullptr;
}

int CT_style::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_style::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_style::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_lnRef::kFields[] = {
    CXlsxField::Attribute<&CT_lnRef::idx>(u"idx"),
    DrawingChild<&CT_lnRef::schemeClr>(u"a:schemeClr"),
    DrawingChild<&CT_lnRef::scrgbClr>(u"a:scrgbClr"),
    DrawingChild<&CT_lnRef::srgbClr>(u"a:srgbClr"),
    DrawingChild<&CT_lnRef::hslClr>(u"a:hslClr"),
    DrawingChild<&CT_lnRef::prstClr>(u"a:prstClr"),
    DrawingChild<&CT_lnRef::sysClr>(u"a:sysClr"),
};

CT_lnRef::CT_lnRef() { Init(); }

CT_lnRef::CT_lnRef(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_lnRef::GetElementData(node);
}

void CT_lnRef::Init() {
  CXlsxBase::Init();
  schemeClr = nullptr;
  scrgbClr = nullptr;
  srgbClr = nullptr;
  hslClr = nullptr;
  prstClr = nullptr;
  sysClr = nullptr;
}

void CT_lnRef::DeleteChildren() {
  DeleteDrawingChildren(*this);
  schemeClr = nullptr;
  scrgbClr = nullptr;
  srgbClr = nullptr;
  hslClr = nullptr;
  prstClr = nullptr;
  sysClr = nullptr;
}

int CT_lnRef::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_lnRef::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_lnRef::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_scene3d::kFields[] = {
    DrawingChild<&CT_scene3d::backdrop>(u"a:backdrop"),
    DrawingChild<&CT_scene3d::camera>(u"a:camera"),
    DrawingChild<&CT_scene3d::ext>(u"a:ext"),
    DrawingChild<&CT_scene3d::lightRig>(u"a:lightRig"),
};

CT_scene3d::CT_scene3d() { Init(); }

CT_scene3d::CT_scene3d(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_scene3d::GetElementData(node);
}

void CT_scene3d::Init() {
  CXlsxBase::Init();
  backdrop = nullptr;
  camera = nullptr;
  ext = nullptr;
  lightRig = nullptr;
}

void CT_scene3d::DeleteChildren() {
  DeleteDrawingChildren(*this);
  backdrop = nullptr;
  camera = nullptr;
  ext = nullptr;
  lightRig = nullptr;
}

int CT_scene3d::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_scene3d::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_scene3d::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_camera::kFields[] = {
    CXlsxField::Attribute<&CT_camera::fov>(u"fov"),
    CXlsxField::Attribute<&CT_camera::prst>(u"prst"),
    CXlsxField::Attribute<&CT_camera::zoom>(u"zoom"),
    DrawingChild<&CT_camera::rot>(u"a:rot"),
};

CT_camera::CT_camera() { Init(); }

CT_camera::CT_camera(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_camera::GetElementData(node);
}

void CT_camera::Init() {
  CXlsxBase::Init();
  rot = nullptr;
}

void CT_camera::DeleteChildren() {
  DeleteDrawingChildren(*this);
  rot = nullptr;
}

int CT_camera::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_camera::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_camera::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_lightRig::kFields[] = {
    CXlsxField::Attribute<&CT_lightRig::dir>(u"dir"),
    CXlsxField::Attribute<&CT_lightRig::rig>(u"rig"),
    DrawingChild<&CT_lightRig::rot>(u"a:rot"),
};

CT_lightRig::CT_lightRig() { Init(); }

CT_lightRig::CT_lightRig(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_lightRig::GetElementData(node);
}

void CT_lightRig::Init() {
  CXlsxBase::Init();
  rot = nullptr;
}

void CT_lightRig::DeleteChildren() {
  DeleteDrawingChildren(*this);
  rot = nullptr;
}

int CT_lightRig::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_lightRig::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_lightRig::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_rot::kFields[] = {
    CXlsxField::Attribute<&CT_rot::lat>(u"lat"),
    CXlsxField::Attribute<&CT_rot::lon>(u"lon"),
    CXlsxField::Attribute<&CT_rot::rev>(u"rev"),
};

CT_rot::CT_rot() { Init(); }

CT_rot::CT_rot(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_rot::GetElementData(node);
}

void CT_rot::Init() {
  CXlsxBase::Init();
}

int CT_rot::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_rot::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_rot::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

CT_backdrop::CT_backdrop() { Init(); }

CT_backdrop::CT_backdrop(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_backdrop::GetElementData(node);
}

void CT_backdrop::Init() {
  CXlsxBase::Init();
}

int CT_backdrop::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, {});
}

int CT_backdrop::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_backdrop::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_sp3d::kFields[] = {
    CXlsxField::Attribute<&CT_sp3d::contourW>(u"contourW"),
    CXlsxField::Attribute<&CT_sp3d::extrusionH>(u"extrusionH"),
    CXlsxField::Attribute<&CT_sp3d::prstMaterial>(u"prstMaterial"),
    DrawingChild<&CT_sp3d::bevelB>(u"a:bevelB"),
    DrawingChild<&CT_sp3d::bevelT>(u"a:bevelT"),
};

CT_sp3d::CT_sp3d() { Init(); }

CT_sp3d::CT_sp3d(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_sp3d::GetElementData(node);
}

void CT_sp3d::Init() {
  CXlsxBase::Init();
  bevelB = nullptr;
  bevelT = nullptr;
}

void CT_sp3d::DeleteChildren() {
  DeleteDrawingChildren(*this);
  bevelB = nullptr;
  bevelT = nullptr;
}

int CT_sp3d::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_sp3d::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_sp3d::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}

const CXlsxField CT_bevelB::kFields[] = {
    CXlsxField::Attribute<&CT_bevelB::prst>(u"prst"),
    CXlsxField::Attribute<&CT_bevelB::w>(u"w"),
    CXlsxField::Attribute<&CT_bevelB::h>(u"h"),
};

CT_bevelB::CT_bevelB() { Init(); }

CT_bevelB::CT_bevelB(const cf::xml::Node& node, CXlsxBase* parent) {
  Init();
  SetParent(parent);
  CT_bevelB::GetElementData(node);
}

void CT_bevelB::Init() {
  CXlsxBase::Init();
}

int CT_bevelB::GetElementData(const cf::xml::Node& node) {
  return ReadElement(node, kFields);
}

int CT_bevelB::SetElementData(CXmlsEntry* part, const cf::xml::Node& element) {
  return WriteDrawingDom(*this, part, element);
}

int CT_bevelB::WriteElementText(CXlsxTextWriter& out, int level) {
  return WriteDrawingText(*this, out, level);
}
