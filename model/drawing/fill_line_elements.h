// Fill, line, colour, style-reference and 3-D element classes of DrawingML:
// what a drawing object looks like. Attribute values stay texts as read.
#pragma once

#include "model/drawing/drawing_base.h"

// a:solidFill.
class CT_solidFill : public CXlsxBase, public CDrawingElement {
 public:
  CT_solidFill();
  CT_solidFill(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_schemeClr* hslClr = nullptr;
  CT_schemeClr* prstClr = nullptr;
  CT_schemeClr* schemeClr = nullptr;
  CT_scrgbClr* scrgbClr = nullptr;
  CT_schemeClr* srgbClr = nullptr;
  CT_schemeClr* sysClr = nullptr;

  static const CXlsxField kFields[];
};

// a:gradFill.
class CT_gradFill : public CXlsxBase, public CDrawingElement {
 public:
  CT_gradFill();
  CT_gradFill(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr flip;
  cf::Bstr rotWithShape;

  CT_gsLst* gsLst = nullptr;
  CT_lin* lin = nullptr;
  CT_path* path = nullptr;
  CT_tileRect* tileRect = nullptr;

  static const CXlsxField kFields[];
};

// a:gsLst.
class CT_gsLst : public CXlsxBase, public CDrawingElement {
 public:
  CT_gsLst();
  CT_gsLst(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  // GetItems(): a:gs.

  static const CXlsxField kFields[];
};

// a:gs.
class CT_gs : public CXlsxBase, public CDrawingElement {
 public:
  CT_gs();
  CT_gs(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr pos;
  cf::Bstr corresponds;

  CT_schemeClr* hslClr = nullptr;
  CT_schemeClr* prstClr = nullptr;
  CT_schemeClr* schemeClr = nullptr;
  CT_scrgbClr* scrgbClr = nullptr;
  CT_schemeClr* srgbClr = nullptr;
  CT_schemeClr* sysClr = nullptr;

  static const CXlsxField kFields[];
};

// a:lin.
class CT_lin : public CXlsxBase, public CDrawingElement {
 public:
  CT_lin();
  CT_lin(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr ang;
  cf::Bstr scaled;

  static const CXlsxField kFields[];
};

// a:path.
class CT_path : public CXlsxBase, public CDrawingElement {
 public:
  CT_path();
  CT_path(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr path;

  CT_tileRect* fillToRect = nullptr;

  static const CXlsxField kFields[];
};

// a:tileRect, a:fillToRect.
class CT_tileRect : public CXlsxBase, public CDrawingElement {
 public:
  CT_tileRect();
  CT_tileRect(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr b;
  cf::Bstr l;
  cf::Bstr r;
  cf::Bstr t;

  static const CXlsxField kFields[];
};

// xdr:blipFill, a:blipFill.
class CT_blipFill : public CXlsxBase, public CDrawingElement {
 public:
  CT_blipFill();
  CT_blipFill(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr dpi;
  cf::Bstr rotWithShape;

  CT_blip* blip = nullptr;
  CT_stretch* stretch = nullptr;
  CT_COMMON_has_rect_only* srcRect = nullptr;
  CT_tile* tile = nullptr;

  static const CXlsxField kFields[];
};

// a:blip.
class CT_blip : public CXlsxBase, public CDrawingElement {
 public:
  CT_blip();
  CT_blip(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr cstate;
  cf::Bstr embed;
  cf::Bstr link;

  static const CXlsxField kFields[];
};

// a:stretch.
class CT_stretch : public CXlsxBase, public CDrawingElement {
 public:
  CT_stretch();
  CT_stretch(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_COMMON_has_rect_only* fillRect = nullptr;

  static const CXlsxField kFields[];
};

// a:fillRect, a:srcRect.
class CT_COMMON_has_rect_only : public CXlsxBase, public CDrawingElement {
 public:
  CT_COMMON_has_rect_only();
  CT_COMMON_has_rect_only(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr b;
  cf::Bstr l;
  cf::Bstr r;
  cf::Bstr t;

  static const CXlsxField kFields[];
};

// a:tile.
class CT_tile : public CXlsxBase, public CDrawingElement {
 public:
  CT_tile();
  CT_tile(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr algn;
  cf::Bstr flip;
  cf::Bstr sx;
  cf::Bstr sy;
  cf::Bstr tx;
  cf::Bstr ty;

  static const CXlsxField kFields[];
};

// a:schemeClr, a:srgbClr, a:hslClr, a:prstClr, a:sysClr.
class CT_schemeClr : public CXlsxBase, public CDrawingElement {
 public:
  CT_schemeClr();
  CT_schemeClr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr val;

  CT_shade* shade = nullptr;
  CT_shade* alpha = nullptr;
  CT_shade* lumMod = nullptr;
  CT_shade* lumOff = nullptr;

  static const CXlsxField kFields[];
};

// a:scrgbClr.
class CT_scrgbClr : public CXlsxBase, public CDrawingElement {
 public:
  CT_scrgbClr();
  CT_scrgbClr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr b;
  cf::Bstr g;
  cf::Bstr r;

  CT_shade* alpha = nullptr;

  static const CXlsxField kFields[];
};

// a:shade, a:alpha, a:lumMod, a:lumOff.
class CT_shade : public CXlsxBase, public CDrawingElement {
 public:
  CT_shade();
  CT_shade(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr val;

  static const CXlsxField kFields[];
};

// a:ln.
class CT_ln : public CXlsxBase, public CDrawingElement {
 public:
  CT_ln();
  CT_ln(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr algn;
  cf::Bstr cap;
  cf::Bstr cmpd;
  cf::Bstr w;

  CT_solidFill* solidFill = nullptr;
  CT_prstDash* prstDash = nullptr;
  CT_headEnd* headEnd = nullptr;
  CT_headEnd* tailEnd = nullptr;
  CXlsxBase* noFill = nullptr;
  CT_gradFill* gradFill = nullptr;

  static const CXlsxField kFields[];
};

// a:prstDash.
class CT_prstDash : public CXlsxBase, public CDrawingElement {
 public:
  CT_prstDash();
  CT_prstDash(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr val;

  static const CXlsxField kFields[];
};

// a:headEnd, a:tailEnd.
class CT_headEnd : public CXlsxBase, public CDrawingElement {
 public:
  CT_headEnd();
  CT_headEnd(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr type;
  cf::Bstr w;
  cf::Bstr len;

  static const CXlsxField kFields[];
};

// xdr:style.
class CT_style : public CXlsxBase, public CDrawingElement {
 public:
  CT_style();
  CT_style(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_lnRef* lnRef = nullptr;
  CT_lnRef* effectRef = nullptr;
  CT_lnRef* fillRef = nullptr;
  CT_lnRef* fontRef = nullptr;

  static const CXlsxField kFields[];
};

// a:lnRef, a:effectRef, a:fillRef, a:fontRef.
class CT_lnRef : public CXlsxBase, public CDrawingElement {
 public:
  CT_lnRef();
  CT_lnRef(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr idx;

  CT_schemeClr* schemeClr = nullptr;
  CT_scrgbClr* scrgbClr = nullptr;
  CT_schemeClr* srgbClr = nullptr;
  CT_schemeClr* hslClr = nullptr;
  CT_schemeClr* prstClr = nullptr;
  CT_schemeClr* sysClr = nullptr;

  static const CXlsxField kFields[];
};

// a:scene3d.
class CT_scene3d : public CXlsxBase, public CDrawingElement {
 public:
  CT_scene3d();
  CT_scene3d(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_backdrop* backdrop = nullptr;
  CT_camera* camera = nullptr;
  CT_ext* ext = nullptr;
  CT_lightRig* lightRig = nullptr;

  static const CXlsxField kFields[];
};

// a:camera.
class CT_camera : public CXlsxBase, public CDrawingElement {
 public:
  CT_camera();
  CT_camera(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr fov;
  cf::Bstr prst;
  cf::Bstr zoom;

  CT_rot* rot = nullptr;

  static const CXlsxField kFields[];
};

// a:lightRig.
class CT_lightRig : public CXlsxBase, public CDrawingElement {
 public:
  CT_lightRig();
  CT_lightRig(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr dir;
  cf::Bstr rig;

  CT_rot* rot = nullptr;

  static const CXlsxField kFields[];
};

// a:rot.
class CT_rot : public CXlsxBase, public CDrawingElement {
 public:
  CT_rot();
  CT_rot(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr lat;
  cf::Bstr lon;
  cf::Bstr rev;

  static const CXlsxField kFields[];
};

// a:backdrop.
class CT_backdrop : public CXlsxBase, public CDrawingElement {
 public:
  CT_backdrop();
  CT_backdrop(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
};

// a:sp3d.
class CT_sp3d : public CXlsxBase, public CDrawingElement {
 public:
  CT_sp3d();
  CT_sp3d(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr contourW;
  cf::Bstr extrusionH;
  cf::Bstr prstMaterial;

  CT_bevelB* bevelB = nullptr;
  CT_bevelB* bevelT = nullptr;

  static const CXlsxField kFields[];
};

// a:bevelB, a:bevelT.
class CT_bevelB : public CXlsxBase, public CDrawingElement {
 public:
  CT_bevelB();
  CT_bevelB(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr prst;
  cf::Bstr w;
  cf::Bstr h;

  static const CXlsxField kFields[];
};
