// Fill, line, colour, style-reference and 3-D element classes of DrawingML:
// what a drawing object looks like. Attribute values stay texts as read.
#pragma once

#include "model/drawing/drawing_base.h"

// a:solidFill.
class CT_solidFill : public CDrawingClass<CT_solidFill> {
 public:
  // Construct runs in the body of this constructor, not in the base's, because the member
  // initialisers below come after the base constructor: anything a base constructor put into these
  // pointers would be reset to nullptr. The classes below follow the same pattern.
  CT_solidFill() { Construct(); }
  // Builds the element from a parsed node under the given parent; the default constructor above
  // takes neither.
  CT_solidFill(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // A null pointer means that colour element was not read. Five of the six share one type, so the
  // member name carries the kind: a:srgbClr with val FF0000 sets srgbClr and leaves the others
  // null. The classes are defined further down, which is enough because only pointers are held.
  CT_schemeClr* hslClr = nullptr;
  CT_schemeClr* prstClr = nullptr;
  CT_schemeClr* schemeClr = nullptr;
  CT_scrgbClr* scrgbClr = nullptr;
  CT_schemeClr* srgbClr = nullptr;
  CT_schemeClr* sysClr = nullptr;

  // Declared without a length, so code that needs the number of entries compiles only after the
  // definition in the .cpp file.
  static const CXlsxField kFields[];
};

// a:gradFill.
class CT_gradFill : public CDrawingClass<CT_gradFill> {
 public:
  CT_gradFill() { Construct(); }
  CT_gradFill(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Flags and numbers stay as text too; a caller that needs a value has to parse it, and must
  // accept each spelling the format allows, such as 1 and true.
  cf::Bstr flip;
  cf::Bstr rotWithShape;

  CT_gsLst* gsLst = nullptr;
  // DrawingML gives a gradient either a linear or a path shade, so normally no more than one of
  // lin and path is set.
  CT_lin* lin = nullptr;
  // The child element; its own attribute of the same name is reached as path->path.
  CT_path* path = nullptr;
  CT_tileRect* tileRect = nullptr;

  static const CXlsxField kFields[];
};

// a:gsLst.
class CT_gsLst : public CDrawingClass<CT_gsLst> {
 public:
  // The a:gs entries have no member here because their number is open; they are the list's items.
  CT_gsLst() { Construct(); }
  CT_gsLst(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  // GetItems(): a:gs.

  static const CXlsxField kFields[];
};

// a:gs.
class CT_gs : public CDrawingClass<CT_gs> {
 public:
  CT_gs() { Construct(); }
  CT_gs(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // DrawingML commonly writes positions in thousandths of a percent, so the text 50000 stands for
  // halfway.
  cf::Bstr pos;
  cf::Bstr corresponds;

  // The same choice as in CT_solidFill, with the same types, so code that picks a colour there can
  // be written alike here.
  CT_schemeClr* hslClr = nullptr;
  CT_schemeClr* prstClr = nullptr;
  CT_schemeClr* schemeClr = nullptr;
  CT_scrgbClr* scrgbClr = nullptr;
  CT_schemeClr* srgbClr = nullptr;
  CT_schemeClr* sysClr = nullptr;

  static const CXlsxField kFields[];
};

// a:lin.
class CT_lin : public CDrawingClass<CT_lin> {
 public:
  CT_lin() { Construct(); }
  CT_lin(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Angles are in 60000ths of a degree: 90 degrees arrives as the text 5400000.
  cf::Bstr ang;
  cf::Bstr scaled;

  static const CXlsxField kFields[];
};

// a:path.
class CT_path : public CDrawingClass<CT_path> {
 public:
  CT_path() { Construct(); }
  CT_path(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr path;

  // Shares the type of CT_gradFill::tileRect; the two are told apart only by the member that holds
  // them.
  CT_tileRect* fillToRect = nullptr;

  static const CXlsxField kFields[];
};

// a:tileRect, a:fillToRect.
class CT_tileRect : public CDrawingClass<CT_tileRect> {
 public:
  CT_tileRect() { Construct(); }
  CT_tileRect(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Texts, as elsewhere; an edge left out of the markup is not filled in with a number here.
  cf::Bstr b;
  cf::Bstr l;
  cf::Bstr r;
  cf::Bstr t;

  static const CXlsxField kFields[];
};

// xdr:blipFill, a:blipFill.
class CT_blipFill : public CDrawingClass<CT_blipFill> {
 public:
  CT_blipFill() { Construct(); }
  CT_blipFill(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr dpi;
  cf::Bstr rotWithShape;

  CT_blip* blip = nullptr;
  // stretch and tile are alternatives in DrawingML: a picture fill is either stretched or
  // repeated, while srcRect may go with either.
  CT_stretch* stretch = nullptr;
  CT_COMMON_has_rect_only* srcRect = nullptr;
  CT_tile* tile = nullptr;

  static const CXlsxField kFields[];
};

// a:blip.
class CT_blip : public CDrawingClass<CT_blip> {
 public:
  CT_blip() { Construct(); }
  CT_blip(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr cstate;
  // embed and link hold relationship ids such as rId1, not paths. The id has to be looked up in
  // the relationships of the part that holds the drawing, so it must not be carried to another
  // part unchanged.
  cf::Bstr embed;
  cf::Bstr link;

  static const CXlsxField kFields[];
};

// a:stretch.
class CT_stretch : public CDrawingClass<CT_stretch> {
 public:
  CT_stretch() { Construct(); }
  CT_stretch(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // May be null though the stretch element itself is there, so both pointers need a test before
  // the edges are used.
  CT_COMMON_has_rect_only* fillRect = nullptr;

  static const CXlsxField kFields[];
};

// a:fillRect, a:srcRect.
class CT_COMMON_has_rect_only : public CDrawingClass<CT_COMMON_has_rect_only> {
 public:
  CT_COMMON_has_rect_only() { Construct(); }
  CT_COMMON_has_rect_only(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // The same four attributes as CT_tileRect in a separate, unrelated class: a pointer to one
  // cannot stand for the other.
  cf::Bstr b;
  cf::Bstr l;
  cf::Bstr r;
  cf::Bstr t;

  static const CXlsxField kFields[];
};

// a:tile.
class CT_tile : public CDrawingClass<CT_tile> {
 public:
  CT_tile() { Construct(); }
  CT_tile(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr algn;
  cf::Bstr flip;
  cf::Bstr sx;
  cf::Bstr sy;
  cf::Bstr tx;
  cf::Bstr ty;

  static const CXlsxField kFields[];
};

// a:schemeClr, a:srgbClr, a:hslClr, a:prstClr, a:sysClr.
class CT_schemeClr : public CDrawingClass<CT_schemeClr> {
 public:
  CT_schemeClr() { Construct(); }
  CT_schemeClr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // The meaning depends on the element: a theme slot such as accent1 for a:schemeClr, six hex
  // digits such as FF0000 for a:srgbClr. Code handed only this object must also be told which
  // member it came from.
  cf::Bstr val;

  // Optional adjustments, null when absent. DrawingML applies them in document order, and these
  // four members do not record that order.
  CT_shade* shade = nullptr;
  CT_shade* alpha = nullptr;
  CT_shade* lumMod = nullptr;
  CT_shade* lumOff = nullptr;

  static const CXlsxField kFields[];
};

// a:scrgbClr.
class CT_scrgbClr : public CDrawingClass<CT_scrgbClr> {
 public:
  CT_scrgbClr() { Construct(); }
  CT_scrgbClr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr b;
  cf::Bstr g;
  cf::Bstr r;

  // The only adjustment with a typed member here, unlike the four of CT_schemeClr.
  CT_shade* alpha = nullptr;

  static const CXlsxField kFields[];
};

// a:shade, a:alpha, a:lumMod, a:lumOff.
class CT_shade : public CDrawingClass<CT_shade> {
 public:
  CT_shade() { Construct(); }
  CT_shade(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Usually thousandths of a percent: a lumMod of 75000 keeps 75 percent of the luminance.
  cf::Bstr val;

  static const CXlsxField kFields[];
};

// a:ln.
class CT_ln : public CDrawingClass<CT_ln> {
 public:
  CT_ln() { Construct(); }
  CT_ln(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr algn;
  cf::Bstr cap;
  cf::Bstr cmpd;
  cf::Bstr w;

  // solidFill, gradFill and noFill exclude one another in DrawingML. When all three are null the
  // line states no fill itself, and one may still come from the shape's style reference.
  CT_solidFill* solidFill = nullptr;
  CT_prstDash* prstDash = nullptr;
  CT_headEnd* headEnd = nullptr;
  CT_headEnd* tailEnd = nullptr;
  // The plain base type is enough, since being non-null is the whole message: the line is not
  // drawn. That differs from a null solidFill, which says nothing.
  CXlsxBase* noFill = nullptr;
  CT_gradFill* gradFill = nullptr;

  static const CXlsxField kFields[];
};

// a:prstDash.
class CT_prstDash : public CDrawingClass<CT_prstDash> {
 public:
  CT_prstDash() { Construct(); }
  CT_prstDash(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // A preset name such as dash, not a pattern of lengths.
  cf::Bstr val;

  static const CXlsxField kFields[];
};

// a:headEnd, a:tailEnd.
class CT_headEnd : public CDrawingClass<CT_headEnd> {
 public:
  CT_headEnd() { Construct(); }
  CT_headEnd(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr type;
  cf::Bstr w;
  cf::Bstr len;

  static const CXlsxField kFields[];
};

// xdr:style.
class CT_style : public CDrawingClass<CT_style> {
 public:
  CT_style() { Construct(); }
  CT_style(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // One type for all four, so a mix-up between them compiles without complaint; the member name is
  // the only guard.
  CT_lnRef* lnRef = nullptr;
  CT_lnRef* effectRef = nullptr;
  CT_lnRef* fillRef = nullptr;
  CT_lnRef* fontRef = nullptr;

  static const CXlsxField kFields[];
};

// a:lnRef, a:effectRef, a:fillRef, a:fontRef.
class CT_lnRef : public CDrawingClass<CT_lnRef> {
 public:
  CT_lnRef() { Construct(); }
  CT_lnRef(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Kept as text for a reason beyond the common rule: line, fill and effect references hold a
  // number, but a font reference holds a word such as minor.
  cf::Bstr idx;

  // The colour that takes the place of the placeholder colour in the theme style that idx selects.
  CT_schemeClr* schemeClr = nullptr;
  CT_scrgbClr* scrgbClr = nullptr;
  CT_schemeClr* srgbClr = nullptr;
  CT_schemeClr* hslClr = nullptr;
  CT_schemeClr* prstClr = nullptr;
  CT_schemeClr* sysClr = nullptr;

  static const CXlsxField kFields[];
};

// a:scene3d.
class CT_scene3d : public CDrawingClass<CT_scene3d> {
 public:
  CT_scene3d() { Construct(); }
  CT_scene3d(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_backdrop* backdrop = nullptr;
  CT_camera* camera = nullptr;
  // Only a pointer is held, so this header needs CT_ext declared but not defined; code that looks
  // inside it needs the definition.
  CT_ext* ext = nullptr;
  CT_lightRig* lightRig = nullptr;

  static const CXlsxField kFields[];
};

// a:camera.
class CT_camera : public CDrawingClass<CT_camera> {
 public:
  CT_camera() { Construct(); }
  CT_camera(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr fov;
  cf::Bstr prst;
  cf::Bstr zoom;

  // Null when the element gives no rotation of its own; the preset then decides the view.
  CT_rot* rot = nullptr;

  static const CXlsxField kFields[];
};

// a:lightRig.
class CT_lightRig : public CDrawingClass<CT_lightRig> {
 public:
  CT_lightRig() { Construct(); }
  CT_lightRig(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr dir;
  cf::Bstr rig;

  // The same class as the camera's rotation, but a separate object: turning one leaves the other
  // alone.
  CT_rot* rot = nullptr;

  static const CXlsxField kFields[];
};

// a:rot.
class CT_rot : public CDrawingClass<CT_rot> {
 public:
  CT_rot() { Construct(); }
  CT_rot(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Angles in 60000ths of a degree, so 45 degrees is the text 2700000.
  cf::Bstr lat;
  cf::Bstr lon;
  cf::Bstr rev;

  static const CXlsxField kFields[];
};

// a:backdrop.
class CT_backdrop : public CDrawingClass<CT_backdrop> {
 public:
  // The element is kept as an object, but with no typed members or table its content cannot be
  // reached by field name.
  CT_backdrop() { Construct(); }
  CT_backdrop(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
};

// a:sp3d.
class CT_sp3d : public CDrawingClass<CT_sp3d> {
 public:
  CT_sp3d() { Construct(); }
  CT_sp3d(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // contourW and extrusionH are lengths in EMU, 12700 to the point, while prstMaterial is a preset
  // name.
  cf::Bstr contourW;
  cf::Bstr extrusionH;
  cf::Bstr prstMaterial;

  // Either bevel may be null by itself, so each needs its own test.
  CT_bevelB* bevelB = nullptr;
  CT_bevelB* bevelT = nullptr;

  static const CXlsxField kFields[];
};

// a:bevelB, a:bevelT.
class CT_bevelB : public CDrawingClass<CT_bevelB> {
 public:
  CT_bevelB() { Construct(); }
  CT_bevelB(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr prst;
  cf::Bstr w;
  cf::Bstr h;

  static const CXlsxField kFields[];
};

// The members these classes share are instantiated once, in fill_line_elements.cpp.
extern template class CDrawingClass<CT_solidFill>;
// These lines keep every file that includes this header from instantiating the members again. A
// class added above needs a line both here and in the .cpp file; with only this one the program
// does not link.
extern template class CDrawingClass<CT_gradFill>;
extern template class CDrawingClass<CT_gsLst>;
extern template class CDrawingClass<CT_gs>;
extern template class CDrawingClass<CT_lin>;
extern template class CDrawingClass<CT_path>;
extern template class CDrawingClass<CT_tileRect>;
extern template class CDrawingClass<CT_blipFill>;
extern template class CDrawingClass<CT_blip>;
extern template class CDrawingClass<CT_stretch>;
extern template class CDrawingClass<CT_COMMON_has_rect_only>;
extern template class CDrawingClass<CT_tile>;
extern template class CDrawingClass<CT_schemeClr>;
extern template class CDrawingClass<CT_scrgbClr>;
extern template class CDrawingClass<CT_shade>;
extern template class CDrawingClass<CT_ln>;
extern template class CDrawingClass<CT_prstDash>;
extern template class CDrawingClass<CT_headEnd>;
extern template class CDrawingClass<CT_style>;
extern template class CDrawingClass<CT_lnRef>;
extern template class CDrawingClass<CT_scene3d>;
extern template class CDrawingClass<CT_camera>;
extern template class CDrawingClass<CT_lightRig>;
extern template class CDrawingClass<CT_rot>;
extern template class CDrawingClass<CT_backdrop>;
extern template class CDrawingClass<CT_sp3d>;
extern template class CDrawingClass<CT_bevelB>;
