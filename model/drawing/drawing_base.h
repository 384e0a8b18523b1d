// What every drawing element class shares on top of CXlsxBase: ownership of
// its typed children at their document place, the drawing-object kind and the
// read-table entries that place typed children where they were read.
//
// How the drawing classes hold an element:
// - one cf::Bstr member per attribute the class knows, exactly as read (null
//   until read or set); everything else stays a record of the base;
// - one pointer member per known single child: a view of its last
//   occurrence; every occurrence is owned by the element (CDrawingChildren)
//   and stands at its place among the ordered children;
// - known repeated children (anchors, objects, paragraphs, runs, stops,
//   guides) in GetItems(), also at their places;
// - unknown children, texts and comments as generic entries of the base.
// Names are matched as whole qualified names ("a:xfrm"), so a known local
// name under another prefix stays generic. Both writers follow the ordered
// children, so an untouched tree writes back what it read, in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/drawing/shape_record.h"
#include "model/workbook/element_base.h"

// The drawing element classes (drawing_elements.h, fill_line_elements.h,
// text_body_elements.h).
class CT_COMMON_has_int_only;
class CT_COMMON_has_rect_only;
class CT_avLst;
class CT_backdrop;
class CT_bevelB;
class CT_blip;
class CT_blipFill;
class CT_bodyPr;
class CT_cNvCxnSpPr;
class CT_cNvGraphicFramePr;
class CT_cNvPicPr;
class CT_cNvPr;
class CT_cNvSpPr;
class CT_camera;
class CT_chart;
class CT_clientData;
class CT_cxnSp;
class CT_ext;
class CT_from;
class CT_gd;
class CT_gradFill;
class CT_graphic;
class CT_graphicData;
class CT_graphicFrame;
class CT_grpSp;
class CT_grpSpPr;
class CT_gs;
class CT_gsLst;
class CT_headEnd;
class CT_latin;
class CT_lightRig;
class CT_lin;
class CT_ln;
class CT_lnRef;
class CT_lstStyle;
class CT_nvCxnSpPr;
class CT_nvGraphicFramePr;
class CT_nvGrpSpPr;
class CT_nvPicPr;
class CT_nvSpPr;
class CT_off;
class CT_p;
class CT_pPr;
class CT_path;
class CT_pic;
class CT_picLocks;
class CT_prstDash;
class CT_prstGeom;
class CT_r;
class CT_rPr;
class CT_rot;
class CT_scene3d;
class CT_schemeClr;
class CT_scrgbClr;
class CT_shade;
class CT_solidFill;
class CT_sp;
class CT_sp3d;
class CT_spLocks;
class CT_spPr;
class CT_stretch;
class CT_style;
class CT_t;
class CT_tile;
class CT_tileRect;
class CT_twoCellAnchor;
class CT_txBody;
class CT_wsDr;
class CT_xfrm;

// The typed children one element created. It owns every one of them; the
// element's typed fields and its list of repeated children are views. Each
// child also stands at its document place among the element's ordered
// children (through a placeholder), so the tree writes it back where it was.
class CDrawingChildren {
 public:
  CDrawingChildren() = default;
  CDrawingChildren(const CDrawingChildren&) = delete;
  CDrawingChildren& operator=(const CDrawingChildren&) = delete;

  // Takes ownership of a single (field) child.
  void Add(CXlsxBase* child);
  // Takes ownership of a repeated child and lists it.
  void AddItem(CXlsxBase* child);
  // The repeated children, in document order.
  const std::vector<CXlsxBase*>& Items() const { return m_items; }
  bool Owns(const CXlsxBase* child) const;
  // Deletes one child (and its listing); false when it is not owned here.
  bool Delete(const CXlsxBase* child);
  void DeleteAll();

 private:
  std::vector<std::unique_ptr<CXlsxBase>> m_owned;
  std::vector<CXlsxBase*> m_items;
};

// The part every drawing element class adds to CXlsxBase.
class CDrawingElement {
 public:
  CDrawingElement() = default;
  virtual ~CDrawingElement() = default;
  CDrawingElement(const CDrawingElement&) = delete;
  CDrawingElement& operator=(const CDrawingElement&) = delete;

  // The drawing-object kind: 1 picture, 2 shape, 3 connector, 4 group,
  // 5 graphic frame; 0 for every element that is not a drawing object.
  virtual int32_t GetObjectKind() const { return 0; }

  // The repeated known children (anchors of the root, objects of an anchor
  // or group, paragraphs of a body, runs and end properties of a paragraph,
  // guides, stops, graphic data), in document order.
  const std::vector<CXlsxBase*>& GetItems() const { return m_children.Items(); }
  int GetItemCount() const { return static_cast<int>(m_children.Items().size()); }
  CXlsxBase* GetItem(int index) const;
  // The first repeated child with that qualified name, or null.
  CXlsxBase* FindItem(std::u16string_view name) const;

  CDrawingChildren& DrawingChildren() { return m_children; }

 private:
  CDrawingChildren m_children;
};

// The base of the five drawing-object classes: adds their kind.
class CXlsxBaseDrw : public CXlsxBase, public CDrawingElement {
 public:
  CXlsxBaseDrw() = default;
  int32_t GetObjectKind() const override { return kind; }

  int32_t kind = 0;
};

// The base of the drawing element classes that are not drawing objects.
class CDrawingNode : public CXlsxBase, public CDrawingElement {
 public:
  CDrawingNode() = default;
};

// The members every drawing element class shares, written once: Derived is
// the element class (with its read table Derived::kFields), Base its base
// (CDrawingNode, or CXlsxBaseDrw for a drawing object). A class that does
// more overrides a member itself (calling the shared one for the common
// part); its Init and GetElementData are the ones the constructors use.
// Init and DeleteChildren set every single-child view of the read table
// back to null, so a class lists its views once: in kFields.
//
// The constructors of Derived call Construct from their own body, once
// Derived's members exist: Derived's Init, then (from a node) the parent and
// Derived's own reader, called directly (a virtual call would reach a
// reader of Derived while it is still being built only by chance).
template <class Derived, class Base = CDrawingNode>
class CDrawingClass : public Base {
 public:
  // Clears the dirty flag, the flags, the parent and the child views.
  void Init() {
    Base::Init();
    ClearChildViews();
  }
  // Deletes every typed child the element created; no view is left on one.
  void DeleteChildren() {
    DeleteDrawingChildren(*this);
    ClearChildViews();
  }
  // Reads Derived::kFields (only the generic content for a class without a
  // read table). Defined in drawing_class_read.h, which the element
  // class's own .cpp includes and instantiates (the table's size is only
  // known there).
  int GetElementData(const cf::xml::Node& node) override;
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override {
    return WriteDrawingDom(*this, part, element);
  }
  int WriteElementText(CXlsxTextWriter& out, int level) override {
    return WriteDrawingText(*this, out, level);
  }

 protected:
  CDrawingClass() = default;
  // Sets every DrawingChild view of Derived::kFields back to null (nothing
  // for a class without a read table). Defined with the reader.
  void ClearChildViews();
  void Construct() { Self().Init(); }
  void Construct(const cf::xml::Node& node, CXlsxBase* parent) {
    Self().Init();
    this->SetParent(parent);
    Self().Derived::GetElementData(node);
  }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

// The drawing-object kind of any element (0 for one that is not a drawing
// object, null included).
int32_t DrawingObjectKind(const CXlsxBase* element);

// ----------------------------------------------------------- writing

// The write-back of every drawing element class, DOM and text: the base's
// order (records, ordered children with the typed children at their place,
// text) and (DOM) the attributes of the element and of every generic
// descendant in their order. Typed children write themselves.
int WriteDrawingDom(CXlsxBase& element, CXmlsEntry* part, const cf::xml::Node& target);
int WriteDrawingText(CXlsxBase& element, CXlsxTextWriter& out, int level);


// Adds a new typed child that `owner` then owns, placed after its other
// children, with `owner` as its parent; marks `owner` dirty. An item is also
// listed in GetItems(); for a single child the caller sets the field.
// Return the child (null for null or an owner that is no drawing element).
CXlsxBase* AppendDrawingItem(CXlsxBase& owner, std::unique_ptr<CXlsxBase> child);
CXlsxBase* AppendDrawingChild(CXlsxBase& owner, std::unique_ptr<CXlsxBase> child);

// Removes a typed child that `owner` created: its placeholder among the
// ordered children and the object itself; marks `owner` dirty. The caller
// clears any field that viewed it. False when `owner` does not own it.
bool DeleteDrawingChild(CXlsxBase& owner, CXlsxBase* child);
// Removes every typed child that `owner` created (placeholders and objects).
void DeleteDrawingChildren(CXlsxBase& owner);

// ----------------------------------------------------------- read-table entries

// A known single child held in the pointer member M (T* Owner::*): every
// occurrence is typed and owned by the element, stays at its place, and the
// member views the last one. `get` gives the view; `store` with null sets it
// back to null (and adds nothing).
template <auto M>
constexpr CXlsxField DrawingChild(std::u16string_view name) {
  using Owner = typename CXlsxField::MemberOf<decltype(M)>::OwnerType;
  using Child = std::remove_pointer_t<typename CXlsxField::MemberOf<decltype(M)>::ValueType>;
  CXlsxField f;
  f.kind = CXlsxField::kListed;
  f.name = name;
  f.create = []() -> CXlsxBase* { return new Child(); };
  f.get = [](CXlsxBase* self) -> CXlsxBase* { return static_cast<Owner*>(self)->*M; };
  f.store = [](CXlsxBase* self, CXlsxBase* child) {
    Owner* owner = static_cast<Owner*>(self);
    owner->DrawingChildren().Add(child);
    owner->*M = static_cast<Child*>(child);
  };
  return f;
}

// A known repeated child of class T, listed in document order by its Owner.
template <class T, class Owner>
constexpr CXlsxField DrawingItem(std::u16string_view name) {
  CXlsxField f;
  f.kind = CXlsxField::kListed;
  f.name = name;
  f.create = []() -> CXlsxBase* { return new T(); };
  f.store = [](CXlsxBase* self, CXlsxBase* child) { static_cast<Owner*>(self)->DrawingChildren().AddItem(child); };
  return f;
}
