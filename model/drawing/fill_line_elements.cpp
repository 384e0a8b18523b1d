// Fill, line, colour, style-reference and 3-D element classes: their read
// tables and the instances of the shared class members.
#include "model/drawing/fill_line_elements.h"

#include "model/drawing/drawing_elements.h"

// Ties attribute and child names in the markup to the members that hold them, one table for each
// element class that has typed content. Attribute entries fill a text member, DrawingChild entries
// a pointer to a typed child, and the DrawingItem entry a list. The header declares the tables
// without a length, so their size is known only after these definitions; that is why the shared
// read code is included below them and instantiated last. A new class with typed content needs its
// table above that include, an instantiation at the end and the extern line in the header.
const CXlsxField CT_solidFill::kFields[] = {
    DrawingChild<&CT_solidFill::hslClr>(u"a:hslClr"),
    DrawingChild<&CT_solidFill::prstClr>(u"a:prstClr"),
    DrawingChild<&CT_solidFill::schemeClr>(u"a:schemeClr"),
    DrawingChild<&CT_solidFill::scrgbClr>(u"a:scrgbClr"),
    DrawingChild<&CT_solidFill::srgbClr>(u"a:srgbClr"),
    DrawingChild<&CT_solidFill::sysClr>(u"a:sysClr"),
};

// Attribute names carry no prefix while child names are written with a:, so the two kinds of entry
// are not interchangeable.
const CXlsxField CT_gradFill::kFields[] = {
    CXlsxField::Attribute<&CT_gradFill::flip>(u"flip"),
    CXlsxField::Attribute<&CT_gradFill::rotWithShape>(u"rotWithShape"),
    DrawingChild<&CT_gradFill::gsLst>(u"a:gsLst"),
    DrawingChild<&CT_gradFill::lin>(u"a:lin"),
    DrawingChild<&CT_gradFill::path>(u"a:path"),
    DrawingChild<&CT_gradFill::tileRect>(u"a:tileRect"),
};

// The entry names the item class and the list class instead of a member: a:gs repeats, and a
// single pointer could hold only one of them. The entries are reached through GetItems().
const CXlsxField CT_gsLst::kFields[] = {
    DrawingItem<CT_gs, CT_gsLst>(u"a:gs"),
};

// The six colour names repeat those of CT_solidFill. A colour kind added to one table is not
// picked up by the other, nor by CT_lnRef, which has the same six.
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

const CXlsxField CT_lin::kFields[] = {
    CXlsxField::Attribute<&CT_lin::ang>(u"ang"),
    CXlsxField::Attribute<&CT_lin::scaled>(u"scaled"),
};

// The name path occurs twice: here it is an attribute kept as text, in CT_gradFill it is the child
// element that this table reads.
const CXlsxField CT_path::kFields[] = {
    CXlsxField::Attribute<&CT_path::path>(u"path"),
    DrawingChild<&CT_path::fillToRect>(u"a:fillToRect"),
};

// Also serves a:fillToRect, since CT_path::fillToRect has this type; a change here reaches both
// elements.
const CXlsxField CT_tileRect::kFields[] = {
    CXlsxField::Attribute<&CT_tileRect::b>(u"b"),
    CXlsxField::Attribute<&CT_tileRect::l>(u"l"),
    CXlsxField::Attribute<&CT_tileRect::r>(u"r"),
    CXlsxField::Attribute<&CT_tileRect::t>(u"t"),
};

// The child entries use a: whatever the prefix of the fill element itself, so one table does for
// xdr:blipFill and a:blipFill.
const CXlsxField CT_blipFill::kFields[] = {
    CXlsxField::Attribute<&CT_blipFill::dpi>(u"dpi"),
    CXlsxField::Attribute<&CT_blipFill::rotWithShape>(u"rotWithShape"),
    DrawingChild<&CT_blipFill::blip>(u"a:blip"),
    DrawingChild<&CT_blipFill::stretch>(u"a:stretch"),
    DrawingChild<&CT_blipFill::srcRect>(u"a:srcRect"),
    DrawingChild<&CT_blipFill::tile>(u"a:tile"),
};

// embed and link are looked up in the relationships namespace, as in r:embed. In XML an attribute
// without a prefix belongs to no namespace, so without that argument these entries would name
// different attributes. cstate is a plain one.
const CXlsxField CT_blip::kFields[] = {
    CXlsxField::Attribute<&CT_blip::cstate>(u"cstate"),
    CXlsxField::Attribute<&CT_blip::embed>(u"embed", kRelationshipsNamespace),
    CXlsxField::Attribute<&CT_blip::link>(u"link", kRelationshipsNamespace),
};

const CXlsxField CT_stretch::kFields[] = {
    DrawingChild<&CT_stretch::fillRect>(u"a:fillRect"),
};

// Read for both a:fillRect, under CT_stretch, and a:srcRect, under CT_blipFill.
const CXlsxField CT_COMMON_has_rect_only::kFields[] = {
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::b>(u"b"),
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::l>(u"l"),
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::r>(u"r"),
    CXlsxField::Attribute<&CT_COMMON_has_rect_only::t>(u"t"),
};

const CXlsxField CT_tile::kFields[] = {
    CXlsxField::Attribute<&CT_tile::algn>(u"algn"),
    CXlsxField::Attribute<&CT_tile::flip>(u"flip"),
    CXlsxField::Attribute<&CT_tile::sx>(u"sx"),
    CXlsxField::Attribute<&CT_tile::sy>(u"sy"),
    CXlsxField::Attribute<&CT_tile::tx>(u"tx"),
    CXlsxField::Attribute<&CT_tile::ty>(u"ty"),
};

// One table covers five colour elements, which all come down to a val and the same four optional
// adjustments. Which element was read is known only from the member of the parent that points to
// it.
const CXlsxField CT_schemeClr::kFields[] = {
    CXlsxField::Attribute<&CT_schemeClr::val>(u"val"),
    DrawingChild<&CT_schemeClr::shade>(u"a:shade"),
    DrawingChild<&CT_schemeClr::alpha>(u"a:alpha"),
    DrawingChild<&CT_schemeClr::lumMod>(u"a:lumMod"),
    DrawingChild<&CT_schemeClr::lumOff>(u"a:lumOff"),
};

// Three attributes take the place of val here, so this colour cannot share the CT_schemeClr table.
const CXlsxField CT_scrgbClr::kFields[] = {
    CXlsxField::Attribute<&CT_scrgbClr::b>(u"b"),
    CXlsxField::Attribute<&CT_scrgbClr::g>(u"g"),
    CXlsxField::Attribute<&CT_scrgbClr::r>(u"r"),
    DrawingChild<&CT_scrgbClr::alpha>(u"a:alpha"),
};

// Enough for a:shade, a:alpha, a:lumMod and a:lumOff alike, as each is read for a single val.
const CXlsxField CT_shade::kFields[] = {
    CXlsxField::Attribute<&CT_shade::val>(u"val"),
};

// Each kind of line fill has its own member, so the pointer that is set tells which one the line
// uses. a:noFill has nothing to read beyond its presence.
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

const CXlsxField CT_prstDash::kFields[] = {
    CXlsxField::Attribute<&CT_prstDash::val>(u"val"),
};

// Also read for a:tailEnd, through CT_ln::tailEnd.
const CXlsxField CT_headEnd::kFields[] = {
    CXlsxField::Attribute<&CT_headEnd::type>(u"type"),
    CXlsxField::Attribute<&CT_headEnd::w>(u"w"),
    CXlsxField::Attribute<&CT_headEnd::len>(u"len"),
};

// The four references differ in name only and are all read by the CT_lnRef table.
const CXlsxField CT_style::kFields[] = {
    DrawingChild<&CT_style::lnRef>(u"a:lnRef"),
    DrawingChild<&CT_style::effectRef>(u"a:effectRef"),
    DrawingChild<&CT_style::fillRef>(u"a:fillRef"),
    DrawingChild<&CT_style::fontRef>(u"a:fontRef"),
};

// An index plus the six colour choices of CT_solidFill, held directly in the reference without a
// fill element between.
const CXlsxField CT_lnRef::kFields[] = {
    CXlsxField::Attribute<&CT_lnRef::idx>(u"idx"),
    DrawingChild<&CT_lnRef::schemeClr>(u"a:schemeClr"),
    DrawingChild<&CT_lnRef::scrgbClr>(u"a:scrgbClr"),
    DrawingChild<&CT_lnRef::srgbClr>(u"a:srgbClr"),
    DrawingChild<&CT_lnRef::hslClr>(u"a:hslClr"),
    DrawingChild<&CT_lnRef::prstClr>(u"a:prstClr"),
    DrawingChild<&CT_lnRef::sysClr>(u"a:sysClr"),
};

const CXlsxField CT_scene3d::kFields[] = {
    DrawingChild<&CT_scene3d::backdrop>(u"a:backdrop"),
    DrawingChild<&CT_scene3d::camera>(u"a:camera"),
    DrawingChild<&CT_scene3d::ext>(u"a:ext"),
    DrawingChild<&CT_scene3d::lightRig>(u"a:lightRig"),
};

// a:rot is read into the same class here and in CT_lightRig, so its table serves both.
const CXlsxField CT_camera::kFields[] = {
    CXlsxField::Attribute<&CT_camera::fov>(u"fov"),
    CXlsxField::Attribute<&CT_camera::prst>(u"prst"),
    CXlsxField::Attribute<&CT_camera::zoom>(u"zoom"),
    DrawingChild<&CT_camera::rot>(u"a:rot"),
};

const CXlsxField CT_lightRig::kFields[] = {
    CXlsxField::Attribute<&CT_lightRig::dir>(u"dir"),
    CXlsxField::Attribute<&CT_lightRig::rig>(u"rig"),
    DrawingChild<&CT_lightRig::rot>(u"a:rot"),
};

const CXlsxField CT_rot::kFields[] = {
    CXlsxField::Attribute<&CT_rot::lat>(u"lat"),
    CXlsxField::Attribute<&CT_rot::lon>(u"lon"),
    CXlsxField::Attribute<&CT_rot::rev>(u"rev"),
};

// The bottom and top bevels share CT_bevelB; the member that is set tells them apart.
const CXlsxField CT_sp3d::kFields[] = {
    CXlsxField::Attribute<&CT_sp3d::contourW>(u"contourW"),
    CXlsxField::Attribute<&CT_sp3d::extrusionH>(u"extrusionH"),
    CXlsxField::Attribute<&CT_sp3d::prstMaterial>(u"prstMaterial"),
    DrawingChild<&CT_sp3d::bevelB>(u"a:bevelB"),
    DrawingChild<&CT_sp3d::bevelT>(u"a:bevelT"),
};

const CXlsxField CT_bevelB::kFields[] = {
    CXlsxField::Attribute<&CT_bevelB::prst>(u"prst"),
    CXlsxField::Attribute<&CT_bevelB::w>(u"w"),
    CXlsxField::Attribute<&CT_bevelB::h>(u"h"),
};

// The shared members of the classes above, now that their read tables are
// complete.
#include "model/drawing/drawing_class_read.h"

// Each line here answers an extern line in the header. Without it, the files that use the class
// compile, but the linker finds no definition of its shared members.
template class CDrawingClass<CT_solidFill>;
template class CDrawingClass<CT_gradFill>;
template class CDrawingClass<CT_gsLst>;
template class CDrawingClass<CT_gs>;
template class CDrawingClass<CT_lin>;
template class CDrawingClass<CT_path>;
template class CDrawingClass<CT_tileRect>;
template class CDrawingClass<CT_blipFill>;
template class CDrawingClass<CT_blip>;
template class CDrawingClass<CT_stretch>;
template class CDrawingClass<CT_COMMON_has_rect_only>;
template class CDrawingClass<CT_tile>;
template class CDrawingClass<CT_schemeClr>;
template class CDrawingClass<CT_scrgbClr>;
template class CDrawingClass<CT_shade>;
template class CDrawingClass<CT_ln>;
template class CDrawingClass<CT_prstDash>;
template class CDrawingClass<CT_headEnd>;
template class CDrawingClass<CT_style>;
template class CDrawingClass<CT_lnRef>;
template class CDrawingClass<CT_scene3d>;
template class CDrawingClass<CT_camera>;
template class CDrawingClass<CT_lightRig>;
template class CDrawingClass<CT_rot>;
// CT_backdrop declares no table of its own, so its content gets no typed members.
template class CDrawingClass<CT_backdrop>;
template class CDrawingClass<CT_sp3d>;
template class CDrawingClass<CT_bevelB>;
