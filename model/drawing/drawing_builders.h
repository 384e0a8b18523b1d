// Builders of new anchored drawing objects: a two-cell anchor with a picture
// or a shape (lines and text boxes are shapes) built from a ShapeRecord as
// element objects, checked first and linked into the drawing only when whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/drawing/shape_record.h"

class CT_twoCellAnchor;

// Is the record one the builders make a valid anchor of? Kind 1 (picture)
// or 2 (shape); both corners on the sheet (columns 0..16383, rows
// 0..1048575, offsets >= 0); transform offsets and extents >= 0; flips -1,
// 0 or 1; a preset geometry the table names. For a shape also: colours as
// six hexadecimal digits (or empty), table indexes the tables name, and for
// a text box a font size of 100..400000 (hundredths of a point).
bool CheckShapeRecord(const ShapeRecord& record);

// A text from the host as it may stand in XML: code points XML forbids (C0
// controls but TAB, LF and CR; U+FFFE, U+FFFF) are dropped and a lone
// surrogate becomes U+FFFD.
std::u16string CleanHostText(std::u16string_view text);

// Builds a detached anchor named `name` with the `editAs` value and the
// picture (kind 1) or shape (kind 2) of the record. The picture's "cNvPr"
// holds the placeholders id "0", name "図 0", descr "NoName.jpg" and its
// "a:blip" the embed "rId0"; a shape's "cNvPr" holds id "0". Null (nothing
// built) for a record CheckShapeRecord refuses.
std::unique_ptr<CT_twoCellAnchor> BuildTwoCellAnchor(std::u16string_view name, std::u16string_view editAs,
                                                     const ShapeRecord& record);
