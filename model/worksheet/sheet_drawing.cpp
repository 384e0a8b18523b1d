// Pictures, shapes, lines and text boxes added to a sheet: the drawing part
// made on first use, everything checked before the first part is made, and
// what a failed add had made taken away again; text written into text boxes.
#include <cstdint>

#include "foundation/builtin_parts.h"
#include "foundation/package.h"
#include "model/drawing/drawing_builders.h"
#include "model/drawing/drawing_part.h"
#include "model/drawing/image_file.h"
#include "model/drawing/text_body_elements.h"
#include "model/workbook/book.h"
#include "model/workbook/content_types.h"
#include "model/workbook/number_text.h"
#include "model/workbook/part_names.h"
#include "model/workbook/relationships.h"
#include "model/worksheet/sheet.h"

namespace {

// Adds a drawing object to a sheet in one pass: the record and picture are checked, the drawing
// part is found or made, the worksheet is linked to it through a relationship id, and the drawing
// then takes the object. Each thing made on the way is noted in a local record, so that a later
// failure can take back exactly those things. The loaded drawing in m_drawing is shared state:
// later adds reuse it, and text box edits look up their target among its shapes.
constexpr char16_t kDrawingPrefix[] = u"xl/drawings/drawing";

}  // namespace

// Translates the picture loader's result into the error callers of AddDrawingObject see. The
// switch has no default, so a compiler that checks switches can point out an unmapped result; the
// return after it covers values outside the enumerators.
CXlsxSheetData::DrawingAddError CXlsxSheetData::PictureLoadError(PictureLoadResult result) {
  using E = CXlsxSheetData::DrawingAddError;
  switch (result) {
    case PictureLoadResult::kLoaded:
      return E::kNone;
    case PictureLoadResult::kNoExtension:
      return E::kNoExtension;
    case PictureLoadResult::kUnsupported:
      return E::kUnsupportedType;
    case PictureLoadResult::kRefused:
      return E::kPictRefused;
    case PictureLoadResult::kUnreadable:
      return E::kUnreadableFile;
    case PictureLoadResult::kWrongContent:
      return E::kWrongContent;
    case PictureLoadResult::kNotConverted:
      return E::kNotConverted;
    case PictureLoadResult::kTooLarge:
      return E::kPictureTooLarge;
    case PictureLoadResult::kIncomplete:
      return E::kPictureIncomplete;
  }
  return E::kUnreadableFile;
}

// Returns string literals, never null, so the caller frees nothing and may keep the pointer.
const char* CXlsxSheetData::DrawingAddErrorText(DrawingAddError error) {
  switch (error) {
    case DrawingAddError::kNone:
      return "no error";
    case DrawingAddError::kNoRecord:
      return "no shape record";
    case DrawingAddError::kBadKind:
      return "the object is neither a picture nor a shape";
    case DrawingAddError::kNoPictureFile:
      return "the picture has no file name";
    case DrawingAddError::kNoExtension:
      return "the picture file name has no extension";
    case DrawingAddError::kUnsupportedType:
      return "the picture file's extension is no supported picture type";
    case DrawingAddError::kPictRefused:
      return "PICT pictures cannot be stored";
    case DrawingAddError::kUnreadableFile:
      return "the picture file cannot be read (missing, not a regular file, empty or too large)";
    case DrawingAddError::kWrongContent:
      return "the picture file's bytes are not the picture type its extension says";
    case DrawingAddError::kNotConverted:
      return "the bitmap cannot be converted to PNG";
    // 2^28 is 268435456 pixels, the area of a 16384 by 16384 picture.
    case DrawingAddError::kPictureTooLarge:
      return "the picture declares more than 2^28 pixels, more than readers take";
    case DrawingAddError::kPictureIncomplete:
      return "the picture's data is cut short or damaged";
    case DrawingAddError::kBadRecord:
      return "the object's anchor, size, geometry, colours or font size are out of range";
    case DrawingAddError::kNoWorksheet:
      return "the sheet is not loaded";
    case DrawingAddError::kDrawingUnreadable:
      return "the sheet's drawing part is missing or is no drawing";
    case DrawingAddError::kPartFailed:
      return "a part of the drawing could not be made";
  }
  return "unknown error";
}

// Returns 1 when the object was added and 0 otherwise, with the reason in `error` when the caller
// passes one. The order of the checks decides which reason is reported: a picture with both an
// unreadable file and a bad anchor reports the file.
int CXlsxSheetData::AddDrawingObject(const ShapeRecord* record, DrawingAddError* error) {
  DrawingAddError unused = DrawingAddError::kNone;
  // Binds to the caller's variable or to the local one, so the code below can set a reason without
  // testing for null.
  DrawingAddError& why = error ? *error : unused;
  const auto fail = [&why](DrawingAddError reason) {
    why = reason;
    return 0;
  };
  why = DrawingAddError::kNone;

  // Everything that can be checked is checked before any part is made.
  if (!record) return fail(DrawingAddError::kNoRecord);
  const bool isPicture = record->kind == kShapeKindPicture;
  if (!isPicture && record->kind != kShapeKindShape) return fail(DrawingAddError::kBadKind);
  PictureImage picture;
  if (isPicture) {
    if (record->path.empty()) return fail(DrawingAddError::kNoPictureFile);
    // The picture is loaded into memory here, before the package is touched, so a bad file leaves
    // nothing to undo.
    const PictureLoadResult loaded = LoadPictureFile(record->path, picture);
    if (loaded != PictureLoadResult::kLoaded) return fail(PictureLoadError(loaded));
  }
  if (!CheckShapeRecord(*record)) return fail(DrawingAddError::kBadRecord);
  CXlsxZip* package = m_book ? m_book->GetPackage() : nullptr;
  if (!m_worksheet || !m_part || !package) return fail(DrawingAddError::kNoWorksheet);

  // What this call makes, taken away again unless the object is added.
  struct Made {
    // Set only when the sheet had no relationships part before this call; an existing one stays
    // null here and so survives an undo.
    CXmlsEntry* relationsPart = nullptr;
    CXmlsEntry* drawingPart = nullptr;
    CT_Relationship* relationship = nullptr;
    CT_drawing* element = nullptr;
  } made;
  // Captures by reference, so it sees `made` as it stands when called and can run after any step.
  // With a drawing already loaded, at most the element is taken back.
  const auto undo = [&]() {
    if (made.element) {
      // The worksheet's shortcut pointer is cleared first, so it does not go on naming an element
      // that has been removed.
      m_worksheet->m_drawing = nullptr;
      m_worksheet->RemoveChildObject(made.element);
    }
    if (made.relationship && m_relations) m_relations->RemoveRelationship(made.relationship);
    for (CXmlsEntry* part : {made.drawingPart, made.relationsPart}) {
      if (!part) continue;
      // References held by the book and the content type override go before the entry itself, as
      // the override is found by the part's name, read from the part.
      m_book->ForgetPartEverywhere(part);
      m_book->RemoveOverride(part->GetFullName());
      package->RemoveEntry(part);
    }
  };

  CT_Relationship* drawingRelation = nullptr;
  if (m_drawing) {
    // A drawing the worksheet does not show gets its "drawing" element.
    for (int i = 0; !m_worksheet->m_drawing && m_relations && i < m_relations->GetRelationshipCount() && !drawingRelation;
         ++i) {
      // The loop ends at the first relationship that leads to the loaded drawing; its id is what
      // the new element will carry.
      CT_Relationship* r = m_relations->GetRelationship(i);
      if (r->m_part == m_drawing->GetPart()) drawingRelation = r;
    }
  } else {
    // A sheet that names a drawing it could not read keeps it: a second
    // drawing would not be the one a reader shows.
    bool namesDrawing = m_worksheet->m_drawing != nullptr;
    for (int i = 0; m_relations && i < m_relations->GetRelationshipCount(); ++i) {
      // Null is passed because only the returned kind matters here; m_relationKinds is left alone.
      if (CXlsxBookData::GetRelationKind(m_relations->GetRelationship(i)->GetType(), nullptr) ==
          CXlsxBookData::kRelationDrawing)
        namesDrawing = true;
    }
    if (namesDrawing) return fail(DrawingAddError::kDrawingUnreadable);

    // Must be read before CreateSheetRels, after which a new relationships part could not be told
    // from an old one.
    const bool hadRelations = m_relations && m_relationsPart;
    CT_Relationships* relations = CreateSheetRels();
    if (!relations) return fail(DrawingAddError::kPartFailed);
    if (!hadRelations) made.relationsPart = m_relationsPart;
    // With 3 as the next number the part is "xl/drawings/drawing3.xml", and its override below is
    // registered as "/xl/drawings/drawing3.xml".
    const std::u16string name = kDrawingPrefix + IntToString(package->GetNextPartNumber(kDrawingPrefix)) + u".xml";
    // A name already taken gives null, which counts as a failure. The existing part is never
    // recorded in `made`, so undo cannot remove it.
    made.drawingPart = m_book->FindPart(nullptr, name) ? nullptr : m_book->AddXmlPart(name, GetEmptyDrawingXml());
    if (!made.drawingPart) {
      undo();
      return fail(DrawingAddError::kPartFailed);
    }
    if (CT_Types* types = m_book->GetContentTypes()) types->AddOverrideBySuffix(u"/" + name, u".drawing+xml");
    m_drawing = CXlsxDrawing::Load(*package, m_book->GetContentTypes(), made.drawingPart);
    if (!m_drawing) {
      undo();
      return fail(DrawingAddError::kPartFailed);
    }
    made.relationship =
        relations->AddRelationship(u"drawing", CInternalFileName::MakeRelative(m_part->GetFullName(), name));
    // This link is what the search above compares with the drawing's part when a later call looks
    // for the relationship.
    made.relationship->m_part = made.drawingPart;
    CXlsxBookData::GetRelationKind(made.relationship->GetType(), &m_relationKinds);
    drawingRelation = made.relationship;
  }
  if (!m_worksheet->m_drawing && drawingRelation) {
    m_worksheet->SetDrawing(drawingRelation->GetId());
    // Recorded only when this call made the element, so undo leaves one that was there before.
    made.element = m_worksheet->m_drawing;
  }

  if (!m_drawing->AddDrawingObject(*record, isPicture ? &picture : nullptr)) {
    undo();
    return fail(DrawingAddError::kPartFailed);
  }
  // Set only after the add has succeeded, and combined with the flags already there, so that other
  // picture types in the book keep theirs.
  if (isPicture) m_book->SetMediaFlags(m_book->GetMediaFlags() | picture.type->mediaFlag);
  return 1;
}

// `body` is only compared as an address until a shape of the drawing is found to hold it, so a
// stale pointer is not followed. Returns 0 when no shape matches, else what SetFirstRunText
// returns.
int CXlsxSheetData::SetTextBoxText(const CT_txBody* body, std::u16string_view text) {
  if (!body || !m_drawing) return 0;
  // Only a body the drawing still holds is written: a variable may outlive
  // the drawing its text box was in.
  for (int i = 0; i < m_drawing->GetShapeCount(); ++i) {
    ShapeRecord* shape = m_drawing->GetShapeToEdit(i);
    if (shape->textBodyElement == body) return shape->textBodyElement->SetFirstRunText(text);
  }
  return 0;
}
