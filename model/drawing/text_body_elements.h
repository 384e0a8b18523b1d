// Text body element classes: body properties, paragraphs, runs, run
// properties and text. The run classes also serve the shared strings' rich
// text, so they read both vocabularies and can be used outside a drawing.
#pragma once

#include <string>
#include <string_view>

#include "model/drawing/drawing_base.h"

// xdr:txBody.
class CT_txBody : public CDrawingClass<CT_txBody> {
 public:
  CT_txBody() { Construct(); }
  CT_txBody(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  // Puts `text` (made fit for XML: CleanHostText) into the first run of the
  // first paragraph, keeping that run's formatting: the paragraphs right
  // behind the first and the runs, line breaks and fields right behind its
  // first run are deleted; a run without text element gets one. 0 when the
  // body has no paragraph; 1 otherwise (also when the paragraph has no run,
  // and then only the paragraphs go).
  int SetFirstRunText(std::u16string_view text);

  CT_bodyPr* bodyPr = nullptr;
  CT_lstStyle* lstStyle = nullptr;
  // GetItems(): a:p.

  static const CXlsxField kFields[];
};

// a:bodyPr.
class CT_bodyPr : public CDrawingClass<CT_bodyPr> {
 public:
  CT_bodyPr() { Construct(); }
  CT_bodyPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr anchor;
  cf::Bstr anchorCtr;
  cf::Bstr bIns;
  cf::Bstr compatLnSpc;
  cf::Bstr forceAA;
  cf::Bstr fromWordArt;
  cf::Bstr horzOverflow;
  cf::Bstr lIns;
  cf::Bstr numCol;
  cf::Bstr rIns;
  cf::Bstr rot;
  cf::Bstr rtlCol;
  cf::Bstr spcCol;
  cf::Bstr spcFirstLastPara;
  cf::Bstr tIns;
  cf::Bstr upright;
  cf::Bstr vert;
  cf::Bstr vertOverflow;
  cf::Bstr wrap;

  CT_sp3d* sp3d = nullptr;
  CT_scene3d* scene3d = nullptr;

  static const CXlsxField kFields[];
};

// a:lstStyle.
class CT_lstStyle : public CDrawingClass<CT_lstStyle> {
 public:
  CT_lstStyle() { Construct(); }
  CT_lstStyle(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
};

// a:p.
class CT_p : public CDrawingClass<CT_p> {
 public:
  CT_p() { Construct(); }
  CT_p(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  CT_pPr* pPr = nullptr;
  // GetItems(): a:r, a:endParaRPr.

  static const CXlsxField kFields[];
};

// a:pPr.
class CT_pPr : public CDrawingClass<CT_pPr> {
 public:
  CT_pPr() { Construct(); }
  CT_pPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr algn;
  cf::Bstr defTabSz;
  cf::Bstr eaLnBrk;
  cf::Bstr fontAlgn;
  cf::Bstr hangingPunct;
  cf::Bstr indent;
  cf::Bstr latinLnBrk;
  cf::Bstr lvl;
  cf::Bstr marL;
  cf::Bstr marR;
  cf::Bstr rtl;

  static const CXlsxField kFields[];
};

// a:rPr, a:endParaRPr, and the shared strings' rPr (whose SpreadsheetML
// children this class does not know: they are carried in their order).
class CT_rPr : public CDrawingClass<CT_rPr> {
 public:
  CT_rPr() { Construct(); }
  CT_rPr(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  int ReadFromParser(CQorXml& parser) override;

  cf::Bstr altLang;
  cf::Bstr b;
  cf::Bstr baseline;
  cf::Bstr cap;
  cf::Bstr dirty;
  cf::Bstr err;
  cf::Bstr i;
  cf::Bstr kern;
  cf::Bstr kumimoji;
  cf::Bstr lang;
  cf::Bstr noProof;
  cf::Bstr normalizeH;
  cf::Bstr smtClean;
  cf::Bstr smtId;
  cf::Bstr spc;
  cf::Bstr strike;
  cf::Bstr sz;
  cf::Bstr u;

  CT_latin* latin = nullptr;
  CT_latin* ea = nullptr;
  CT_solidFill* solidFill = nullptr;
  CT_ln* ln = nullptr;
  CXlsxBase* noFill = nullptr;
  CT_gradFill* gradFill = nullptr;
  CT_blipFill* blipFill = nullptr;

  static const CXlsxField kFields[];
};

// a:latin, a:ea.
class CT_latin : public CDrawingClass<CT_latin> {
 public:
  CT_latin() { Construct(); }
  CT_latin(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }

  cf::Bstr typeface;
  cf::Bstr pitchFamily;
  cf::Bstr charset;

  static const CXlsxField kFields[];
};

// a:t, and the shared strings' t: a text element. Its text is the element
// text of the base; every attribute (xml:space) is carried as read.
class CT_t : public CDrawingClass<CT_t> {
 public:
  CT_t() { Construct(); }
  CT_t(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  int ReadFromParser(CQorXml& parser) override;
};

// a:r, and the shared strings' r: one run of text. A run named "a:r" knows
// "a:rPr" and "a:t"; a run under any other name knows "rPr" and "t". Every
// other child, and a second properties or text element, stays at its place.
class CT_r : public CDrawingClass<CT_r> {
 public:
  CT_r() { Construct(); }
  CT_r(const cf::xml::Node& node, CXlsxBase* parent) { Construct(node, parent); }
  void Init();
  void DeleteChildren();
  int GetElementData(const cf::xml::Node& node) override;
  int ReadFromParser(CQorXml& parser) override;

  // The run's text: the text of its text element, empty without one.
  std::u16string GetRunText() const;

  CT_rPr* rPr = nullptr;
  CT_t* t = nullptr;

  static const CXlsxField kDrawingFields[];
  static const CXlsxField kSheetFields[];
};

// The members these classes share are instantiated once, in text_body_elements.cpp.
extern template class CDrawingClass<CT_txBody>;
extern template class CDrawingClass<CT_bodyPr>;
extern template class CDrawingClass<CT_lstStyle>;
extern template class CDrawingClass<CT_p>;
extern template class CDrawingClass<CT_pPr>;
extern template class CDrawingClass<CT_rPr>;
extern template class CDrawingClass<CT_latin>;
extern template class CDrawingClass<CT_t>;
extern template class CDrawingClass<CT_r>;
