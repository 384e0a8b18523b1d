// Element classes of the shape tree of a worksheet drawing part: the root,
// anchors and markers, the five drawing objects, their non-visual and shape
// properties, transform, preset geometry and the chart reference.
#pragma once

#include <cstdint>

#include "model/drawing/drawing_base.h"
#include "model/drawing/fill_line_elements.h"
#include "model/drawing/text_body_elements.h"

// xdr:wsDr, the root of a drawing part.
class CT_wsDr : public CXlsxBase, public CDrawingElement {
 public:
  CT_wsDr();
  CT_wsDr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  // Writes the tree into the part's root element (`element`, or the part's
  // own root when null): nothing while the tree is clean (1). A tree whose
  // reading failed is never written (0, and the DOM stays as it was).
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  // Did the whole part read? A tree that did not is never written back.
  bool IsReadComplete() const { return m_readComplete; }
  // GetItems(): xdr:twoCellAnchor, xdr:oneCellAnchor.

  static const CXlsxField kFields[];

 private:
  bool m_readComplete = true;
};

// xdr:twoCellAnchor, xdr:oneCellAnchor.
class CT_twoCellAnchor : public CXlsxBase, public CDrawingElement {
 public:
  CT_twoCellAnchor();
  CT_twoCellAnchor(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr editAs;

  CT_from* from = nullptr;
  CT_from* to = nullptr;
  // GetItems(): xdr:graphicFrame, xdr:grpSp, xdr:pic, xdr:sp, xdr:cxnSp, xdr:clientData.

  static const CXlsxField kFields[];
};

// xdr:from, xdr:to.
class CT_from : public CXlsxBase, public CDrawingElement {
 public:
  CT_from();
  CT_from(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_COMMON_has_int_only* col = nullptr;
  CT_COMMON_has_int_only* colOff = nullptr;
  CT_COMMON_has_int_only* row = nullptr;
  CT_COMMON_has_int_only* rowOff = nullptr;

  // The four texts as numbers (an absent child gives 0); -1 until read.
  int32_t colValue = -1;
  int32_t colOffValue = -1;
  int32_t rowValue = -1;
  int32_t rowOffValue = -1;

  static const CXlsxField kFields[];
};

// xdr:col, xdr:colOff, xdr:row, xdr:rowOff: an element whose content is its
// text (anything else in it is carried too).
class CT_COMMON_has_int_only : public CXlsxBase, public CDrawingElement {
 public:
  CT_COMMON_has_int_only();
  CT_COMMON_has_int_only(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
};

// xdr:clientData.
class CT_clientData : public CXlsxBase, public CDrawingElement {
 public:
  CT_clientData();
  CT_clientData(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr fLocksWithSheet;
  cf::Bstr fPrintsWithSheet;

  static const CXlsxField kFields[];
};

// xdr:sp (drawing object, kind 2).
class CT_sp : public CXlsxBaseDrw {
 public:
  CT_sp();
  CT_sp(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr fLocksText;
  cf::Bstr fPublished;
  cf::Bstr macro;
  cf::Bstr textlink;

  CT_nvSpPr* nvSpPr = nullptr;
  CT_spPr* spPr = nullptr;
  CT_style* style = nullptr;
  CT_txBody* txBody = nullptr;

  static const CXlsxField kFields[];
};

// xdr:pic (drawing object, kind 1).
class CT_pic : public CXlsxBaseDrw {
 public:
  CT_pic();
  CT_pic(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_blipFill* blipFill = nullptr;
  CT_nvPicPr* nvPicPr = nullptr;
  CT_spPr* spPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:cxnSp (drawing object, kind 3).
class CT_cxnSp : public CXlsxBaseDrw {
 public:
  CT_cxnSp();
  CT_cxnSp(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr fPublished;
  cf::Bstr macro;

  CT_nvCxnSpPr* nvCxnSpPr = nullptr;
  CT_spPr* spPr = nullptr;
  CT_style* style = nullptr;

  static const CXlsxField kFields[];
};

// xdr:grpSp (drawing object, kind 4).
class CT_grpSp : public CXlsxBaseDrw {
 public:
  CT_grpSp();
  CT_grpSp(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_grpSpPr* grpSpPr = nullptr;
  CT_nvGrpSpPr* nvGrpSpPr = nullptr;
  // GetItems(): xdr:graphicFrame, xdr:grpSp, xdr:pic, xdr:sp, xdr:cxnSp.

  static const CXlsxField kFields[];
};

// xdr:graphicFrame (drawing object, kind 5).
class CT_graphicFrame : public CXlsxBaseDrw {
 public:
  CT_graphicFrame();
  CT_graphicFrame(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr macro;

  CT_graphic* graphic = nullptr;
  CT_nvGraphicFramePr* nvGraphicFramePr = nullptr;
  CT_xfrm* xfrm = nullptr;

  static const CXlsxField kFields[];
};

// a:graphic.
class CT_graphic : public CXlsxBase, public CDrawingElement {
 public:
  CT_graphic();
  CT_graphic(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  // GetItems(): a:graphicData.

  static const CXlsxField kFields[];
};

// a:graphicData.
class CT_graphicData : public CXlsxBase, public CDrawingElement {
 public:
  CT_graphicData();
  CT_graphicData(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr uri;
  // GetItems(): c:chart.

  static const CXlsxField kFields[];
};

// c:chart.
class CT_chart : public CXlsxBase, public CDrawingElement {
 public:
  CT_chart();
  CT_chart(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr id;

  static const CXlsxField kFields[];
};

// xdr:nvSpPr.
class CT_nvSpPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_nvSpPr();
  CT_nvSpPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_cNvPr* cNvPr = nullptr;
  CT_cNvSpPr* cNvSpPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvPicPr.
class CT_nvPicPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_nvPicPr();
  CT_nvPicPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_cNvPicPr* cNvPicPr = nullptr;
  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvCxnSpPr.
class CT_nvCxnSpPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_nvCxnSpPr();
  CT_nvCxnSpPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_cNvCxnSpPr* cNvCxnSpPr = nullptr;
  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvGraphicFramePr.
class CT_nvGraphicFramePr : public CXlsxBase, public CDrawingElement {
 public:
  CT_nvGraphicFramePr();
  CT_nvGraphicFramePr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_cNvGraphicFramePr* cNvGraphicFramePr = nullptr;
  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvGrpSpPr.
class CT_nvGrpSpPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_nvGrpSpPr();
  CT_nvGrpSpPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:cNvPr.
class CT_cNvPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_cNvPr();
  CT_cNvPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr descr;
  cf::Bstr hidden;
  cf::Bstr id;
  cf::Bstr name;

  static const CXlsxField kFields[];
};

// xdr:cNvSpPr.
class CT_cNvSpPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_cNvSpPr();
  CT_cNvSpPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr txBox;

  CT_ext* ext = nullptr;
  CT_spLocks* spLocks = nullptr;

  static const CXlsxField kFields[];
};

// a:spLocks.
class CT_spLocks : public CXlsxBase, public CDrawingElement {
 public:
  CT_spLocks();
  CT_spLocks(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr noAdjustHandles;
  cf::Bstr noChangeArrowheads;
  cf::Bstr noChangeAspect;
  cf::Bstr noChangeShapeType;
  cf::Bstr noEditPoints;
  cf::Bstr noGrp;
  cf::Bstr noMove;
  cf::Bstr noResize;
  cf::Bstr noRot;
  cf::Bstr noSelect;
  cf::Bstr noTextEdit;

  CT_ext* ext = nullptr;

  static const CXlsxField kFields[];
};

// xdr:cNvPicPr.
class CT_cNvPicPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_cNvPicPr();
  CT_cNvPicPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  CT_picLocks* picLocks = nullptr;

  static const CXlsxField kFields[];
};

// a:picLocks.
class CT_picLocks : public CXlsxBase, public CDrawingElement {
 public:
  CT_picLocks();
  CT_picLocks(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr noAdjustHandles;
  cf::Bstr noChangeArrowheads;
  cf::Bstr noChangeAspect;
  cf::Bstr noChangeShapeType;
  cf::Bstr noCrop;
  cf::Bstr noEditPoints;
  cf::Bstr noGrp;
  cf::Bstr noMove;
  cf::Bstr noResize;
  cf::Bstr noSelect;
  cf::Bstr noRot;

  static const CXlsxField kFields[];
};

// xdr:cNvCxnSpPr.
class CT_cNvCxnSpPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_cNvCxnSpPr();
  CT_cNvCxnSpPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
};

// xdr:cNvGraphicFramePr.
class CT_cNvGraphicFramePr : public CXlsxBase, public CDrawingElement {
 public:
  CT_cNvGraphicFramePr();
  CT_cNvGraphicFramePr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
};

// xdr:grpSpPr.
class CT_grpSpPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_grpSpPr();
  CT_grpSpPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr bwMode;

  CXlsxBase* noFill = nullptr;
  CT_solidFill* solidFill = nullptr;
  CT_xfrm* xfrm = nullptr;
  CT_blipFill* blipFill = nullptr;

  static const CXlsxField kFields[];
};

// xdr:spPr.
class CT_spPr : public CXlsxBase, public CDrawingElement {
 public:
  CT_spPr();
  CT_spPr(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr bwMode;

  CT_xfrm* xfrm = nullptr;
  CT_prstGeom* prstGeom = nullptr;
  CT_ext* ext = nullptr;
  CT_ln* ln = nullptr;
  CT_solidFill* solidFill = nullptr;
  CXlsxBase* noFill = nullptr;
  CT_gradFill* gradFill = nullptr;
  CT_blipFill* blipFill = nullptr;
  CT_scene3d* scene3d = nullptr;
  CT_sp3d* sp3d = nullptr;

  static const CXlsxField kFields[];
};

// a:xfrm, xdr:xfrm.
class CT_xfrm : public CXlsxBase, public CDrawingElement {
 public:
  CT_xfrm();
  CT_xfrm(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr flipH;
  cf::Bstr flipV;
  cf::Bstr rot;

  CT_ext* ext = nullptr;
  CT_off* off = nullptr;

  static const CXlsxField kFields[];
};

// a:off.
class CT_off : public CXlsxBase, public CDrawingElement {
 public:
  CT_off();
  CT_off(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr x;
  cf::Bstr y;

  static const CXlsxField kFields[];
};

// a:ext.
class CT_ext : public CXlsxBase, public CDrawingElement {
 public:
  CT_ext();
  CT_ext(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr cx;
  cf::Bstr cy;

  static const CXlsxField kFields[];
};

// a:prstGeom.
class CT_prstGeom : public CXlsxBase, public CDrawingElement {
 public:
  CT_prstGeom();
  CT_prstGeom(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr prst;

  CT_avLst* avLst = nullptr;

  static const CXlsxField kFields[];
};

// a:avLst.
class CT_avLst : public CXlsxBase, public CDrawingElement {
 public:
  CT_avLst();
  CT_avLst(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  // GetItems(): a:gd.

  static const CXlsxField kFields[];
};

// a:gd.
class CT_gd : public CXlsxBase, public CDrawingElement {
 public:
  CT_gd();
  CT_gd(const cf::xml::Node& node, CXlsxBase* parent);
  void Init();
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;

  cf::Bstr fmla;
  cf::Bstr name;

  static const CXlsxField kFields[];
};
