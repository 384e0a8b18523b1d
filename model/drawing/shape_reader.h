// Turns the element tree of a drawing part into ShapeRecords: one record per
// drawing object, a group followed by its members; and finds the highest
// object id in use, from which new objects are numbered.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/drawing/shape_record.h"

class CXlsxBase;
class CXlsxBaseDrw;
class CT_Relationships;
class CT_twoCellAnchor;
class CT_wsDr;

using ShapeRecordList = std::vector<std::unique_ptr<ShapeRecord>>;

// Fills `record` from one drawing object by its kind (identity, transform,
// geometry, fill, line, 3-D, style references, text, image). `relations`
// are the drawing's relationships (null when it has none); a picture's image
// comes from the part its relationship names. 1, or 0 when the object cannot
// be converted (no non-visual properties, an id below 1, a picture without
// blip, embed or shape properties, an image part without bytes).
int FillShapeRecord(const CXlsxBaseDrw& object, const CT_Relationships* relations, ShapeRecord& record);

// Appends the records of one object (and of a group's members, one level
// deeper) with the anchor's corners. 1 when the object itself gave a record;
// 0 for an element that is not a drawing object or cannot be converted.
int AddObjectRecords(const CXlsxBase& object, const AnchorPoint& from, const AnchorPoint& to, int32_t depth,
                     const CT_Relationships* relations, ShapeRecordList& records);

// The last column and row of a sheet (0-based), to which the anchor cells
// of records are clamped.
constexpr int32_t kLastSheetColumn = 16383;
constexpr int32_t kLastSheetRow = 1048575;

// The corners of an anchor as its records carry them: cells clamped to the
// sheet, offsets as written; `to` is all -1 for an anchor without "xdr:to"
// (a one-cell anchor). False, with both untouched, without "xdr:from".
bool ReadAnchorCorners(const CT_twoCellAnchor& anchor, AnchorPoint& from, AnchorPoint& to);

// Appends the records of every object of one anchor. 0 when the anchor has
// no "xdr:from", else 1 (whether or not a record was made). A one-cell
// anchor gives records whose `to` is -1; the cells of its corners are
// clamped to the sheet.
int AddAnchorRecords(const CT_twoCellAnchor& anchor, const CT_Relationships* relations, ShapeRecordList& records);

// The records of every anchor of the drawing, in anchor order.
void AddDrawingRecords(const CT_wsDr& root, const CT_Relationships* relations, ShapeRecordList& records);

// The highest "id" of any non-visual properties element ("cNvPr") anywhere
// in the tree: in anchors that give records and in everything the model
// carries untyped (absolute anchors, alternate content). 0 when none.
int32_t HighestObjectId(const CXlsxBase& root);
