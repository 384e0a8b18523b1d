// CXlsxDrawing, the holder of one sheet's drawing part: its element tree, its
// relationships (with the package part each one names), the drawing objects
// as ShapeRecords, the highest object id, new pictures and shapes, the moves
// of the anchors when rows and columns of the sheet change, and the
// write-back of both parts.
//
// What the workbook gives a holder (SetBook): the package, whose parts the
// relationships name and which takes new media and relationships parts, and
// the content types element, which takes the Default of a new picture's
// extension. The holder never removes a part it did not add itself; when
// the book removes or replaces a part, it calls ForgetPart first on every
// holder, so that no record keeps a pointer into that part.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/drawing/drawing_elements.h"
#include "model/drawing/image_file.h"
#include "model/drawing/shape_reader.h"
#include "model/workbook/relationships.h"

class CPartCopy;
class CT_Types;
namespace cf {
class ISheetNameLookup;
}  // namespace cf
class CXlsxZip;
class CXmlsEntry;

class CXlsxDrawing {
 public:
  // An empty holder: no tree, no relationships, lastId 0, no records. The
  // creator sets the book and the part.
  CXlsxDrawing();
  // The same, with the tree read from the drawing part's root element.
  explicit CXlsxDrawing(const cf::xml::Node& root);
  virtual ~CXlsxDrawing();
  CXlsxDrawing(const CXlsxDrawing&) = delete;
  CXlsxDrawing& operator=(const CXlsxDrawing&) = delete;

  // The drawing part `part` of the package, loaded as a sheet's drawing is:
  // the tree, the relationships, the records, lastId. Null when there is no
  // such part or it holds no drawing (not XML, or a root other than "wsDr"
  // in the spreadsheet-drawing namespace): the caller then keeps no drawing
  // and leaves the part and its relationship as they are. Without
  // `withShapes` the records are left for a later LoadShapes.
  static std::unique_ptr<CXlsxDrawing> Load(CXlsxZip& package, CT_Types* contentTypes, CXmlsEntry* part,
                                            bool withShapes = true);

  void SetBook(CXlsxZip* package, CT_Types* contentTypes);
  void SetPart(CXmlsEntry* part) { m_part = part; }

  CT_wsDr* GetRoot() const { return m_root.get(); }
  CT_Relationships* GetRelations() const { return m_relations.get(); }
  CXmlsEntry* GetPart() const { return m_part; }
  CXmlsEntry* GetRelationsPart() const { return m_relationsPart; }
  CXlsxZip* GetPackage() const { return m_package; }
  CT_Types* GetContentTypes() const { return m_contentTypes; }

  // ----- Relationships

  // Loads the relationships part of the drawing part (folder "_rels/",
  // name + ".rels") and points each relationship at the part its target
  // names, resolved by the package rules (relative, "..", absolute; names
  // compared without ASCII case). 1 when the part exists, else 0 with the
  // relationships as they were.
  int LoadRelations();
  // The drawing's relationships, created when it has none: an existing part
  // of that name is loaded (never a second one added), else a new empty
  // part is added and its tree marked to be written. Null without package
  // or part, or when a part of that name exists but is no XML.
  CT_Relationships* CreateRelations();

  // ----- Records (anchors to shape records)

  // Deletes every record.
  void ClearShapes();
  // Rebuilds the records from the tree, in anchor order, and raises lastId
  // to the highest object id of the tree. 0 without a tree, else 1.
  int LoadShapes();
  // Appends the records of one anchor; 0 when it has no "xdr:from".
  int AddAnchor(const CT_twoCellAnchor& anchor);
  // Appends the record of one object (and of a group's members); 1 when
  // the object gave a record.
  int AddObject(const CXlsxBase& object, const AnchorPoint& from, const AnchorPoint& to, int32_t depth);
  int GetShapeCount() const { return static_cast<int>(m_shapes.size()); }
  // The record at `index`; null out of range.
  const ShapeRecord* GetShape(int index) const;
  // The same for the sheet's own upkeep of its records (the template
  // variable scan takes the runs it consumed out of them).
  ShapeRecord* GetShapeToEdit(int index);
  bool IsShapesLoaded() const { return m_shapesLoaded; }

  // The highest "cNvPr" id anywhere in the tree (groups, alternate content
  // and absolute anchors included), kept as objects are added.
  int32_t GetLastId() const { return m_lastId; }

  // Drops every pointer into `part` (a relationship's target, the
  // relationships part itself) and rebuilds the records when any record
  // could have pointed into it. Call before the part is removed.
  void ForgetPart(const CXmlsEntry* part);

  // ----- New objects

  // Adds a picture (kind 1, with `picture` loaded by LoadPictureFile) or a
  // shape (kind 2): the media part "xl/media/image<n><ext>" and an "image"
  // relationship to it (the relationships created when missing), the
  // anchor built from the record, the object's id (lastId + 1, at least 2),
  // its name ("図 %d" or "図形 %d" with the anchor count plus one), a
  // picture's description and embed, the content-type Default of the
  // picture's extension, and the anchor's records. 1 on success. 0 when the
  // record is refused (CheckShapeRecord), a picture has no image, or the
  // holder has no tree, part or package; nothing is changed then: what a
  // failed call had added is taken away again.
  int AddDrawingObject(const ShapeRecord& record, const PictureImage* picture);

  // ----- Row and column edits of the sheet (drawing_shift.cpp)

  // The anchors follow `count` rows (columns when `columns`) inserted in
  // front of `first` (count > 0) or deleted from `first` on (count < 0), as
  // a spreadsheet program moves its objects. Along the edited axis a corner
  // at or behind an inserted band moves by the count, clamped to the
  // sheet's last row (column); a corner inside a deleted band goes to the
  // band's start with offset 0, one behind it moves back by the count. A
  // two-cell anchor "twoCell" (or without editAs) moves both corners so;
  // "oneCell" and a one-cell anchor move their "from" corner, and the "to"
  // corner by as many cells (the object keeps its size); "absolute" and
  // absolute anchors stay. Anchors inside alternate content move too; an
  // anchor wholly inside a deleted band shrinks to the band's start and is
  // kept. The records follow their anchors; only moved markers are marked
  // for writing. A tree that did not read whole is left alone. One pass
  // over the anchors; returns how many anchors moved.
  int ShiftAnchors(bool columns, int32_t first, int32_t count);

  // ----- Save

  // Writes the tree into the drawing part and the relationships into their
  // part, each only when changed. Each part's new content is built beside
  // it and takes its place only when whole, so a failure leaves the part as
  // it was. 1 on success, 0 when anything failed: the package must then not
  // be saved.
  int Save();

  // ----- The top-level objects (drawing_place.cpp)

  // The anchors of the tree, each one object (a group counts once), in
  // order; null for an index outside them.
  int GetAnchorCount() const;
  CT_twoCellAnchor* GetAnchor(int index) const;

  // ----- Copies for a copied sheet (drawing_copy.cpp)

  // Adds the part `name` to `target` (this drawing's package, or another)
  // holding the tree as it stands now (objects added since loading, texts
  // the variable scan emptied), its root declaring what the tree's root
  // declares; a tree that did not read whole gives its part's content as it
  // is. Null (nothing added) when neither can be had.
  CXmlsEntry* AddTreeCopy(CXlsxZip& target, std::u16string_view name) const;
  // Called on the copied sheet's holder (its part a copy of the source's
  // tree): the relationships of its own, with the source's Ids and types,
  // every part the source's relationships lead to copied through `copier`
  // (a chart with its own relationships, a picture, ...) and named instead;
  // external targets and targets not in the package kept as they are. Each
  // chart copied is handed to `retarget`, which points its references at
  // the copied sheet. 1, or 0 without source relationships, part or
  // package.
  int CopyCharts(const CXlsxDrawing& source, const std::function<void(CXmlsEntry* chart)>& retarget,
                 CPartCopy& copier);

 private:
  void ResolveTargets();

  std::unique_ptr<CT_wsDr> m_root;
  CXlsxZip* m_package = nullptr;
  CT_Types* m_contentTypes = nullptr;
  std::unique_ptr<CT_Relationships> m_relations;
  CXmlsEntry* m_part = nullptr;
  CXmlsEntry* m_relationsPart = nullptr;
  int32_t m_lastId = 0;
  ShapeRecordList m_shapes;
  // The anchor each record was read from (null for one added on its own).
  std::vector<const CT_twoCellAnchor*> m_shapeAnchors;
  bool m_shapesLoaded = false;
};
