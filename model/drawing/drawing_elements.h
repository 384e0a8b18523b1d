// Element classes of the shape tree of a worksheet drawing part: the root,
// anchors and markers, the five drawing objects, their non-visual and shape
// properties, transform, preset geometry and the chart reference.
#pragma once

#include <cstdint>

#include "model/drawing/drawing_base.h"
#include "model/drawing/fill_line_elements.h"
#include "model/drawing/text_body_elements.h"

// xdr:wsDr, the root of a drawing part.
class CT_wsDr : public CDrawingClass<CT_wsDr> {
 public:
  // Construct is called in each constructor body here, not left to the base class constructor. By
  // then the default member initializers have run, so a child pointer or number set while reading
  // is not put back to null or -1 afterwards, and virtual calls already reach this class's own
  // overrides.
  CT_wsDr() { Construct(); }
  CT_wsDr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  int GetElementData(const cf::xml::Node& node) override;
  // Writes the tree into the part's root element (`element`, or the part's
  // own root when null): nothing while the tree is clean (1). A tree whose
  // reading failed is never written (0, and the DOM stays as it was).
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  // Did the whole part read? A tree that did not is never written back.
  bool IsReadComplete() const { return m_readComplete; }
  // Builds an anchor named `name` (editAs `editAs`) with the picture or
  // shape of the record and appends it behind the anchors already here;
  // null, and the tree unchanged, for a record the builders refuse
  // (drawing_builders.h).
  CT_twoCellAnchor* AddTwoCellAnchor(std::u16string_view name, std::u16string_view editAs,
                                     const ShapeRecord& record);
  // GetItems(): xdr:twoCellAnchor, xdr:oneCellAnchor.

  static const CXlsxField kFields[];

 private:
  // Starts true, so a root made in memory counts as complete although nothing was read. While it
  // is false, AddDrawingObject refuses new objects, because a tree that is not written back would
  // lose them on save.
  bool m_readComplete = true;
};

// xdr:twoCellAnchor, xdr:oneCellAnchor.
class CT_twoCellAnchor : public CDrawingClass<CT_twoCellAnchor> {
 public:
  CT_twoCellAnchor() { Construct(); }
  CT_twoCellAnchor(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr editAs;

  // One class serves both anchor elements. In the format an xdr:oneCellAnchor has a from corner
  // and a size but no xdr:to, so code that handles anchors in general must be ready for a null
  // pointer in the second field. Without from, CXlsxDrawing::AddAnchor returns 0.
  CT_from* from = nullptr;
  CT_from* to = nullptr;
  // GetItems(): xdr:graphicFrame, xdr:grpSp, xdr:pic, xdr:sp, xdr:cxnSp, xdr:clientData.

  static const CXlsxField kFields[];
};

// xdr:from, xdr:to.
class CT_from : public CDrawingClass<CT_from> {
 public:
  CT_from() { Construct(); }
  CT_from(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  int GetElementData(const cf::xml::Node& node) override;

  // The child elements are what goes into the file, and the numbers below are derived from their
  // text. Code that moves a corner has to keep both in step.
  CT_COMMON_has_int_only* col = nullptr;
  CT_COMMON_has_int_only* colOff = nullptr;
  CT_COMMON_has_int_only* row = nullptr;
  CT_COMMON_has_int_only* rowOff = nullptr;

  // The four texts as numbers (an absent child gives 0); -1 until read.
  int32_t colValue = -1;
  // Offsets count in EMU, 914400 to the inch, from the left edge of the column; 9525 is one pixel
  // at 96 dpi. Columns and rows start at 0, so colValue 2 with rowValue 4 and both offsets 0 is
  // the top left corner of cell C5.
  int32_t colOffValue = -1;
  int32_t rowValue = -1;
  int32_t rowOffValue = -1;

  static const CXlsxField kFields[];
};

// xdr:col, xdr:colOff, xdr:row, xdr:rowOff: an element whose content is its
// text (anything else in it is carried too).
class CT_COMMON_has_int_only : public CDrawingClass<CT_COMMON_has_int_only> {
 public:
  CT_COMMON_has_int_only() { Construct(); }
  CT_COMMON_has_int_only(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
};

// xdr:clientData.
class CT_clientData : public CDrawingClass<CT_clientData> {
 public:
  CT_clientData() { Construct(); }
  CT_clientData(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // In the format both flags are true when the attribute is absent, so a missing attribute must
  // not be treated as 0. The fields are text, and 0 and false are both valid spellings of off.
  cf::Bstr fLocksWithSheet;
  cf::Bstr fPrintsWithSheet;

  static const CXlsxField kFields[];
};

// xdr:sp (drawing object, kind 2).
class CT_sp : public CDrawingClass<CT_sp, CXlsxBaseDrw> {
 public:
  CT_sp() { Construct(); }
  CT_sp(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  void Init();

  cf::Bstr fLocksText;
  cf::Bstr fPublished;
  cf::Bstr macro;
  // In the format this is a formula, such as Sheet1!$A$1, whose cell supplies the shape's text. It
  // is separate from txBody, which holds text in the drawing itself.
  cf::Bstr textlink;

  CT_nvSpPr* nvSpPr = nullptr;
  CT_spPr* spPr = nullptr;
  CT_style* style = nullptr;
  CT_txBody* txBody = nullptr;

  static const CXlsxField kFields[];
};

// xdr:pic (drawing object, kind 1).
class CT_pic : public CDrawingClass<CT_pic, CXlsxBaseDrw> {
 public:
  CT_pic() { Construct(); }
  CT_pic(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  void Init();

  // The image bytes are not in the tree: the blip's embed holds a relationship Id, and that
  // relationship leads to the media part. A picture moved to another drawing therefore needs a
  // matching relationship there.
  CT_blipFill* blipFill = nullptr;
  CT_nvPicPr* nvPicPr = nullptr;
  CT_spPr* spPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:cxnSp (drawing object, kind 3).
class CT_cxnSp : public CDrawingClass<CT_cxnSp, CXlsxBaseDrw> {
 public:
  CT_cxnSp() { Construct(); }
  CT_cxnSp(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  void Init();

  cf::Bstr fPublished;
  cf::Bstr macro;

  CT_nvCxnSpPr* nvCxnSpPr = nullptr;
  CT_spPr* spPr = nullptr;
  CT_style* style = nullptr;

  static const CXlsxField kFields[];
};

// xdr:grpSp (drawing object, kind 4).
class CT_grpSp : public CDrawingClass<CT_grpSp, CXlsxBaseDrw> {
 public:
  CT_grpSp() { Construct(); }
  CT_grpSp(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  void Init();

  // The group's position and size are in the xfrm of grpSpPr. Its members are in GetItems() and
  // may be groups again, so a walk over the objects has to recurse.
  CT_grpSpPr* grpSpPr = nullptr;
  CT_nvGrpSpPr* nvGrpSpPr = nullptr;
  // GetItems(): xdr:graphicFrame, xdr:grpSp, xdr:pic, xdr:sp, xdr:cxnSp.

  static const CXlsxField kFields[];
};

// xdr:graphicFrame (drawing object, kind 5).
class CT_graphicFrame : public CDrawingClass<CT_graphicFrame, CXlsxBaseDrw> {
 public:
  CT_graphicFrame() { Construct(); }
  CT_graphicFrame(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  void Init();

  cf::Bstr macro;

  // The way to a chart is graphic, then its a:graphicData item, then the c:chart item, whose id
  // names a relationship of the drawing part.
  CT_graphic* graphic = nullptr;
  CT_nvGraphicFramePr* nvGraphicFramePr = nullptr;
  // A graphic frame has its transform as a direct child, whereas shapes, pictures and connectors
  // keep it in spPr and groups in grpSpPr.
  CT_xfrm* xfrm = nullptr;

  static const CXlsxField kFields[];
};

// a:graphic.
class CT_graphic : public CDrawingClass<CT_graphic> {
 public:
  CT_graphic() { Construct(); }
  CT_graphic(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  // GetItems(): a:graphicData.

  static const CXlsxField kFields[];
};

// a:graphicData.
class CT_graphicData : public CDrawingClass<CT_graphicData> {
 public:
  CT_graphicData() { Construct(); }
  CT_graphicData(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr uri;
  // GetItems(): c:chart.

  static const CXlsxField kFields[];
};

// c:chart.
class CT_chart : public CDrawingClass<CT_chart> {
 public:
  CT_chart() { Construct(); }
  CT_chart(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // In the format this is the r:id attribute, a relationship Id such as rId1 and not a part name.
  // A copied drawing whose relationships keep the source's Ids can therefore keep this text as it
  // is.
  cf::Bstr id;

  static const CXlsxField kFields[];
};

// xdr:nvSpPr.
class CT_nvSpPr : public CDrawingClass<CT_nvSpPr> {
 public:
  CT_nvSpPr() { Construct(); }
  CT_nvSpPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_cNvPr* cNvPr = nullptr;
  CT_cNvSpPr* cNvSpPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvPicPr.
class CT_nvPicPr : public CDrawingClass<CT_nvPicPr> {
 public:
  CT_nvPicPr() { Construct(); }
  CT_nvPicPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_cNvPicPr* cNvPicPr = nullptr;
  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvCxnSpPr.
class CT_nvCxnSpPr : public CDrawingClass<CT_nvCxnSpPr> {
 public:
  CT_nvCxnSpPr() { Construct(); }
  CT_nvCxnSpPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_cNvCxnSpPr* cNvCxnSpPr = nullptr;
  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvGraphicFramePr.
class CT_nvGraphicFramePr : public CDrawingClass<CT_nvGraphicFramePr> {
 public:
  CT_nvGraphicFramePr() { Construct(); }
  CT_nvGraphicFramePr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_cNvGraphicFramePr* cNvGraphicFramePr = nullptr;
  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:nvGrpSpPr.
class CT_nvGrpSpPr : public CDrawingClass<CT_nvGrpSpPr> {
 public:
  CT_nvGrpSpPr() { Construct(); }
  CT_nvGrpSpPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_cNvPr* cNvPr = nullptr;

  static const CXlsxField kFields[];
};

// xdr:cNvPr.
class CT_cNvPr : public CDrawingClass<CT_cNvPr> {
 public:
  CT_cNvPr() { Construct(); }
  CT_cNvPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr descr;
  cf::Bstr hidden;
  // Object ids are meant to be unique within one drawing, groups and their members included.
  // AddDrawingObject writes the highest known id plus one here, as decimal text.
  cf::Bstr id;
  cf::Bstr name;

  static const CXlsxField kFields[];
};

// xdr:cNvSpPr.
class CT_cNvSpPr : public CDrawingClass<CT_cNvSpPr> {
 public:
  CT_cNvSpPr() { Construct(); }
  CT_cNvSpPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr txBox;

  CT_ext* ext = nullptr;
  CT_spLocks* spLocks = nullptr;

  static const CXlsxField kFields[];
};

// a:spLocks.
class CT_spLocks : public CDrawingClass<CT_spLocks> {
 public:
  CT_spLocks() { Construct(); }
  CT_spLocks(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Each lock is an optional boolean that the format takes as off when absent. The locks restrict
  // what a user may do in the program's interface; they do not stop code from changing the shape.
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
class CT_cNvPicPr : public CDrawingClass<CT_cNvPicPr> {
 public:
  CT_cNvPicPr() { Construct(); }
  CT_cNvPicPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_picLocks* picLocks = nullptr;

  static const CXlsxField kFields[];
};

// a:picLocks.
class CT_picLocks : public CDrawingClass<CT_picLocks> {
 public:
  CT_picLocks() { Construct(); }
  CT_picLocks(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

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
class CT_cNvCxnSpPr : public CDrawingClass<CT_cNvCxnSpPr> {
 public:
  CT_cNvCxnSpPr() { Construct(); }
  CT_cNvCxnSpPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
};

// xdr:cNvGraphicFramePr.
class CT_cNvGraphicFramePr : public CDrawingClass<CT_cNvGraphicFramePr> {
 public:
  CT_cNvGraphicFramePr() { Construct(); }
  CT_cNvGraphicFramePr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
};

// xdr:grpSpPr.
class CT_grpSpPr : public CDrawingClass<CT_grpSpPr> {
 public:
  CT_grpSpPr() { Construct(); }
  CT_grpSpPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr bwMode;

  // The a:noFill element has no attributes or content, so the base class is enough and a non-null
  // pointer is the whole information. Null means that the element is absent, not that the group is
  // unfilled.
  CXlsxBase* noFill = nullptr;
  CT_solidFill* solidFill = nullptr;
  CT_xfrm* xfrm = nullptr;
  CT_blipFill* blipFill = nullptr;

  static const CXlsxField kFields[];
};

// xdr:spPr.
class CT_spPr : public CDrawingClass<CT_spPr> {
 public:
  CT_spPr() { Construct(); }
  CT_spPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr bwMode;

  CT_xfrm* xfrm = nullptr;
  CT_prstGeom* prstGeom = nullptr;
  CT_ext* ext = nullptr;
  CT_ln* ln = nullptr;
  // The format lets one kind of fill stand in a spPr. These are separate pointers, so code that
  // sets one fill has to drop the one that was there, noFill included.
  CT_solidFill* solidFill = nullptr;
  CXlsxBase* noFill = nullptr;
  CT_gradFill* gradFill = nullptr;
  CT_blipFill* blipFill = nullptr;
  CT_scene3d* scene3d = nullptr;
  CT_sp3d* sp3d = nullptr;

  static const CXlsxField kFields[];
};

// a:xfrm, xdr:xfrm.
class CT_xfrm : public CDrawingClass<CT_xfrm> {
 public:
  CT_xfrm() { Construct(); }
  CT_xfrm(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr flipH;
  cf::Bstr flipV;
  // In the format the rotation is in 60000ths of a degree, clockwise: 5400000 is 90 degrees. The
  // values of off and ext describe the box before it is rotated.
  cf::Bstr rot;

  CT_ext* ext = nullptr;
  CT_off* off = nullptr;

  static const CXlsxField kFields[];
};

// a:off.
class CT_off : public CDrawingClass<CT_off> {
 public:
  CT_off() { Construct(); }
  CT_off(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr x;
  cf::Bstr y;

  static const CXlsxField kFields[];
};

// a:ext.
class CT_ext : public CDrawingClass<CT_ext> {
 public:
  CT_ext() { Construct(); }
  CT_ext(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Sizes are in EMU: cx 952500 is 100 pixels at 96 dpi. The format has no negative sizes;
  // mirroring is done with flipH and flipV of the transform.
  cf::Bstr cx;
  cf::Bstr cy;

  static const CXlsxField kFields[];
};

// a:prstGeom.
class CT_prstGeom : public CDrawingClass<CT_prstGeom> {
 public:
  CT_prstGeom() { Construct(); }
  CT_prstGeom(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // The name of a built-in outline, such as rect or roundRect. It decides which guide names in
  // avLst have a meaning, so a change of prst can leave the old adjustments without effect.
  cf::Bstr prst;

  CT_avLst* avLst = nullptr;

  static const CXlsxField kFields[];
};

// a:avLst.
class CT_avLst : public CDrawingClass<CT_avLst> {
 public:
  CT_avLst() { Construct(); }
  CT_avLst(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  // GetItems(): a:gd.

  static const CXlsxField kFields[];
};

// a:gd.
class CT_gd : public CDrawingClass<CT_gd> {
 public:
  CT_gd() { Construct(); }
  CT_gd(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // For a preset's adjustment the formula is a constant: with name adj and fmla "val 25000", a
  // roundRect rounds its corners by 25000/100000, a quarter of its shorter side.
  cf::Bstr fmla;
  cf::Bstr name;

  static const CXlsxField kFields[];
};

// The members these classes share are instantiated once, in drawing_elements.cpp.
extern template class CDrawingClass<CT_wsDr>;
// A class added above needs a line here and the matching explicit instantiation in
// drawing_elements.cpp. With the line alone, its shared members can end as unresolved symbols at
// link time.
extern template class CDrawingClass<CT_twoCellAnchor>;
extern template class CDrawingClass<CT_from>;
extern template class CDrawingClass<CT_COMMON_has_int_only>;
extern template class CDrawingClass<CT_clientData>;
// The second argument must be repeated for the five drawing objects. CDrawingClass<CT_sp> would
// name another type, with the default base, and not the one CT_sp derives from.
extern template class CDrawingClass<CT_sp, CXlsxBaseDrw>;
extern template class CDrawingClass<CT_pic, CXlsxBaseDrw>;
extern template class CDrawingClass<CT_cxnSp, CXlsxBaseDrw>;
extern template class CDrawingClass<CT_grpSp, CXlsxBaseDrw>;
extern template class CDrawingClass<CT_graphicFrame, CXlsxBaseDrw>;
extern template class CDrawingClass<CT_graphic>;
extern template class CDrawingClass<CT_graphicData>;
extern template class CDrawingClass<CT_chart>;
extern template class CDrawingClass<CT_nvSpPr>;
extern template class CDrawingClass<CT_nvPicPr>;
extern template class CDrawingClass<CT_nvCxnSpPr>;
extern template class CDrawingClass<CT_nvGraphicFramePr>;
extern template class CDrawingClass<CT_nvGrpSpPr>;
extern template class CDrawingClass<CT_cNvPr>;
extern template class CDrawingClass<CT_cNvSpPr>;
extern template class CDrawingClass<CT_spLocks>;
extern template class CDrawingClass<CT_cNvPicPr>;
extern template class CDrawingClass<CT_picLocks>;
extern template class CDrawingClass<CT_cNvCxnSpPr>;
extern template class CDrawingClass<CT_cNvGraphicFramePr>;
extern template class CDrawingClass<CT_grpSpPr>;
extern template class CDrawingClass<CT_spPr>;
extern template class CDrawingClass<CT_xfrm>;
extern template class CDrawingClass<CT_off>;
extern template class CDrawingClass<CT_ext>;
extern template class CDrawingClass<CT_prstGeom>;
extern template class CDrawingClass<CT_avLst>;
extern template class CDrawingClass<CT_gd>;
