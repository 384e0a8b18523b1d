// Drawing element trees to ShapeRecords, and the highest object id of a tree.
#include "model/drawing/shape_reader.h"

#include <algorithm>
#include <vector>

#include "foundation/package.h"
#include "model/drawing/drawing_elements.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/number_text.h"
#include "model/workbook/relationships.h"
#include "platform/win/text.h"

namespace {

// ---------------------------------------------------------------- values

int32_t Number(const cf::Bstr& text) { return ParseLeadingInt32(text.View()); }

// A number, or `fallback` when the attribute was not read.
int32_t NumberOr(const cf::Bstr& text, int32_t fallback) { return text.IsNull() ? fallback : Number(text); }

// Flags are xsd:boolean: "1"/"true" set, "0"/"false" clear.
int32_t Flag(const cf::Bstr& text) { return cf::IsFlagSet(text.View()) ? 1 : 0; }

// Copies the characters, so a record's texts do not depend on the element they were read from.
std::u16string Text(const cf::Bstr& text) { return std::u16string(text.View()); }

// A modifier that is absent and one written as 0 both give 0; the record cannot tell them apart.
int32_t ShadeValue(const CT_shade* shade) { return shade ? Number(shade->val) : 0; }

// ---------------------------------------------------------------- parts of a record

void ReadColor(const CT_solidFill* fill, ShapeColorRecord& color) {
  // Without a fill the colour stays as the caller passed it; in a fresh record that is scheme
  // index 0 and an empty rgb.
  if (!fill) return;
  if (const CT_schemeClr* scheme = fill->schemeClr) {
    color.schemeColor = ParseSchemeColor(scheme->val.Get());
    color.schemeAlpha = ShadeValue(scheme->alpha);
    color.lumMod = ShadeValue(scheme->lumMod);
    color.lumOff = ShadeValue(scheme->lumOff);
    color.shade = ShadeValue(scheme->shade);
  }
  // The explicit colour uses the same element class as the scheme colour, but its val is kept as
  // text instead of being looked up in the scheme table. Only alpha is taken with it. The two
  // branches are independent, so an element holding both forms would fill both halves of the
  // record.
  if (const CT_schemeClr* rgb = fill->srgbClr) {
    if (!rgb->val.View().empty()) color.rgb = Text(rgb->val);
    color.rgbAlpha = ShadeValue(rgb->alpha);
  }
}

void ReadRect(const CT_tileRect* rect, RectRecord& out) {
  if (!rect) return;
  out.left = Number(rect->l);
  out.top = Number(rect->t);
  out.right = Number(rect->r);
  out.bottom = Number(rect->b);
}

// Each part of the transform is optional and read by itself. What is absent keeps the record's
// value, so a transform with only an offset sets x and y and leaves cx and cy alone.
void ReadTransform(const CT_xfrm* xfrm, ShapeRecord& record) {
  if (!xfrm) return;
  // A missing rotation must leave the record's -1, which tells "not given" from a written 0.
  // DrawingML counts angles in 60000ths of a degree, so rot="5400000" is stored as 5400000 and
  // means 90 degrees.
  if (!xfrm->rot.View().empty()) record.rotation = Number(xfrm->rot);
  if (!xfrm->flipH.IsNull()) record.flipH = Flag(xfrm->flipH);
  if (!xfrm->flipV.IsNull()) record.flipV = Flag(xfrm->flipV);
  if (const CT_off* off = xfrm->off) {
    record.x = Number(off->x);
    record.y = Number(off->y);
  }
  if (const CT_ext* ext = xfrm->ext) {
    record.cx = Number(ext->cx);
    record.cy = Number(ext->cy);
  }
}

// Stops are appended to the list, not put in place of it, so the caller must pass a gradient whose
// list is empty, as the one in a new record is.
void ReadGradient(const CT_gradFill* gradFill, GradientFillRecord& gradient) {
  if (!gradFill) return;
  gradient.rotWithShape = Flag(gradFill->rotWithShape);
  if (!gradFill->flip.View().empty()) gradient.flip = Text(gradFill->flip);
  if (const CT_path* path = gradFill->path) {
    gradient.path = Text(path->path);
    ReadRect(path->fillToRect, gradient.fillToRect);
  }
  if (const CT_gsLst* list = gradFill->gsLst) {
    for (CXlsxBase* item : list->GetItems()) {
      const auto* stop = dynamic_cast<const CT_gs*>(item);
      if (!stop) continue;
      // Positions are stored as written, in thousandths of a percent: pos="50000" gives value
      // 50000, the middle of the gradient.
      auto value = std::make_unique<ValueTextRecord>();
      value->value = Number(stop->pos);
      // A stop in another colour form is still added, without a colour text, so the number of
      // stops and their positions stay true to the element.
      if (stop->srgbClr) value->text = stop->srgbClr->val;
      gradient.stops.push_back(std::move(value));
    }
  }
  ReadRect(gradFill->tileRect, gradient.tileRect);
  if (const CT_lin* lin = gradFill->lin) {
    // The flag is needed because angle 0 is a real direction: ang="0" gives hasLinear 1 and angle
    // 0, while a gradient without a:lin leaves both at 0.
    gradient.hasLinear = 1;
    gradient.angle = Number(lin->ang);
    gradient.scaled = Flag(lin->scaled);
  }
}

// The relationship of that Id, compared without regard to ASCII case.
const CT_Relationship* FindRelationshipNoCase(const CT_Relationships* relations, std::u16string_view id) {
  if (!relations) return nullptr;
  // Entries are tried in index order and the first match wins, so of two ids that differ only in
  // case, such as "rId1" and "RID1", the earlier entry is taken.
  for (int i = 0; i < relations->GetRelationshipCount(); ++i) {
    const CT_Relationship* relationship = relations->GetRelationship(i);
    if (relationship && cf::EqualsNoCaseAscii(relationship->GetId(), id)) return relationship;
  }
  return nullptr;
}

// Works in stages: tile settings, embed id, relationship target, image bytes. Each early return
// keeps what the stages before it stored, so a record may hold an embedId without a target, or a
// target without image bytes. None of this makes the shape fail, unlike the checks in ReadPicture.
void ReadPictureFill(const CT_blipFill* blipFill, const CT_Relationships* relations, PictureFillRecord& fill) {
  if (!blipFill) return;
  if (const CT_tile* tile = blipFill->tile) {
    fill.tileX = Number(tile->tx);
    fill.tileY = Number(tile->ty);
    fill.tileScaleX = Number(tile->sx);
    fill.tileScaleY = Number(tile->sy);
    fill.tileFlip = Text(tile->flip);
    fill.tileAlign = Text(tile->algn);
  }
  const CT_blip* blip = blipFill->blip;
  if (!blip || blip->embed.View().empty()) return;
  fill.embedId = Text(blip->embed);
  const CT_Relationship* relationship = FindRelationshipNoCase(relations, blip->embed.View());
  if (!relationship) return;
  fill.target = std::u16string(relationship->GetTarget());
  if (const CXmlsEntry* part = relationship->m_part) {
    // Only the pointer is stored, so the part and its bytes must stay in place for as long as the
    // record, or a copy of it, is used.
    fill.imageData = part->GetRawBytes();
    fill.imageSize = static_cast<int32_t>(part->GetRawCount());
  }
}

// Without an a:ln element the compound index stays 0; with one that has no cmpd it becomes -1. The
// colour is read even when noFill is present, so check noLine before using it.
void ReadLine(const CT_ln* ln, ShapeLineRecord& line) {
  if (!ln) return;
  line.width = Number(ln->w);
  line.compound = ParseCompoundLine(ln->cmpd.Get());  // -1 when absent
  ReadColor(ln->solidFill, line.color);
  if (ln->prstDash) line.dash = Text(ln->prstDash->val);
  if (const CT_headEnd* head = ln->headEnd) {
    line.headType = Text(head->type);
    line.headWidth = Text(head->w);
    line.headLength = Text(head->len);
  }
  // The tail end shares the head end's element class; only the target fields differ.
  if (const CT_headEnd* tail = ln->tailEnd) {
    line.tailType = Text(tail->type);
    line.tailWidth = Text(tail->w);
    line.tailLength = Text(tail->len);
  }
  if (ln->noFill) line.noLine = 1;
}

// Taking the array by reference to its exact size makes a call with any other length fail to
// compile. The order in the array is latitude, longitude, revolution.
void ReadRotation(const CT_rot* rot, int32_t (&out)[3]) {
  if (!rot) return;
  out[0] = Number(rot->lat);
  out[1] = Number(rot->lon);
  out[2] = Number(rot->rev);
}

void ReadScene(const CT_scene3d* scene, Scene3dRecord& out) {
  if (!scene) return;
  if (const CT_camera* camera = scene->camera) {
    out.cameraPreset = Text(camera->prst);
    ReadRotation(camera->rot, out.cameraRotation);
  }
  if (const CT_lightRig* rig = scene->lightRig) {
    out.lightRig = Text(rig->rig);
    out.lightDirection = Text(rig->dir);
    ReadRotation(rig->rot, out.lightRotation);
  }
}

// An absent bevel leaves width and height at 0, the same as a bevel written with zeros.
void ReadShape3d(const CT_sp3d* sp3d, Shape3dRecord& out) {
  if (!sp3d) return;
  out.extrusionHeight = Number(sp3d->extrusionH);
  out.contourWidth = Number(sp3d->contourW);
  if (sp3d->bevelB) {
    out.bevelBottomWidth = Number(sp3d->bevelB->w);
    out.bevelBottomHeight = Number(sp3d->bevelB->h);
  }
  if (sp3d->bevelT) {
    out.bevelTopWidth = Number(sp3d->bevelT->w);
    out.bevelTopHeight = Number(sp3d->bevelT->h);
  }
}

// Shared by shapes and connectors; pictures and groups take only the transform. Every helper
// called here accepts a null element, so no checks are needed before the calls. The fill kinds are
// not treated as exclusive: each one present is stored in its own field, and noFill is only a flag
// beside them.
void ReadShapeProperties(const CT_spPr* spPr, const CT_Relationships* relations, ShapeRecord& record) {
  if (!spPr) return;
  ReadTransform(spPr->xfrm, record);
  if (const CT_prstGeom* geometry = spPr->prstGeom) {
    // The preset's name is kept as text next to its table index, so a name the table does not know
    // is still available when presetShape is -1. For a picture the same field holds the full name
    // of the image part instead.
    record.path = Text(geometry->prst);
    record.presetShape = ParsePresetShape(geometry->prst.Get());  // -1 when absent or unknown
    if (geometry->avLst) {
      for (CXlsxBase* item : geometry->avLst->GetItems()) {
        const auto* guide = dynamic_cast<const CT_gd*>(item);
        if (!guide) continue;
        // Guides keep the order of the list, and the formula is stored as unparsed text, for
        // example name "adj" with "val 50000". The record's adjust values are not set from it
        // here.
        record.guides.push_back(std::make_unique<GuideRecord>(GuideRecord{Text(guide->name), Text(guide->fmla)}));
      }
    }
  }
  ReadColor(spPr->solidFill, record.fill);
  ReadGradient(spPr->gradFill, record.gradient);
  ReadPictureFill(spPr->blipFill, relations, record.pictureFill);
  ReadLine(spPr->ln, record.line);
  ReadScene(spPr->scene3d, record.scene3d);
  ReadShape3d(spPr->sp3d, record.shape3d);
  if (spPr->noFill) record.noFill = 1;
}

void ReadStyleRef(const CT_lnRef* ref, StyleRefRecord& out) {
  if (!ref) return;
  out.index = Number(ref->idx);
  if (const CT_scrgbClr* rgb = ref->scrgbClr) {
    out.red = Number(rgb->r);
    out.green = Number(rgb->g);
    out.blue = Number(rgb->b);
  }
  // The scheme colour and the red, green and blue numbers are read independently; whichever is
  // absent keeps the record's value.
  if (ref->schemeClr) out.schemeColor = ParseSchemeColor(ref->schemeClr->val.Get());
}

void ReadStyle(const CT_style* style, ShapeRecord& record) {
  if (!style) return;
  ReadStyleRef(style->lnRef, record.styleRefs[kStyleRefLine]);
  ReadStyleRef(style->fillRef, record.styleRefs[kStyleRefFill]);
  ReadStyleRef(style->effectRef, record.styleRefs[kStyleRefEffect]);
  ReadStyleRef(style->fontRef, record.styleRefs[kStyleRefFont]);
}

void ReadFont(const CT_latin* font, RunFontRecord& out) {
  if (!font) return;
  out.typeface = Text(font->typeface);
  // -1 keeps "not given" apart from a real 0: charset="0" is stored as 0, a missing charset as -1.
  out.pitchFamily = NumberOr(font->pitchFamily, -1);
  out.charset = NumberOr(font->charset, -1);
}

void ReadRun(const CT_r& run, TextRunRecord& out) {
  if (const CT_rPr* properties = run.rPr) {
    out.size = Number(properties->sz);
    out.underline = Text(properties->u);
    out.italic = Flag(properties->i);
    out.bold = Flag(properties->b);
    ReadFont(properties->latin, out.latin);
    ReadFont(properties->ea, out.eastAsian);
    ReadColor(properties->solidFill, out.color);
  }
  // Read outside the block above, so a run without properties still delivers its text, with size 0
  // and empty typefaces in a fresh record.
  out.text = run.GetRunText();
}

void ReadTextBody(const CT_txBody* body, TextBodyRecord& out) {
  // DrawingML requires a:bodyPr in a text body; a body without it is not read at all, paragraphs
  // included.
  if (!body || !body->bodyPr) return;
  const CT_bodyPr& properties = *body->bodyPr;
  out.anchor = ParseTextAnchor(properties.anchor.Get());  // -1 when absent or unknown
  // An absent direction leaves vertical at its earlier value, 0 in a fresh record, whereas an
  // absent anchor is stored as -1 by the line above.
  if (!properties.vert.View().empty()) out.vertical = ParseTextVertical(properties.vert.Get());
  out.wrapSquare = properties.wrap.View() == u"square" ? 1 : 0;
  out.rtlColumns = Flag(properties.rtlCol);
  out.leftInset = Number(properties.lIns);
  out.topInset = Number(properties.tIns);
  out.rightInset = Number(properties.rIns);
  out.bottomInset = Number(properties.bIns);
  for (CXlsxBase* item : body->GetItems()) {
    const auto* paragraph = dynamic_cast<const CT_p*>(item);
    if (!paragraph) continue;
    auto record = std::make_unique<ParagraphRecord>();
    if (paragraph->pPr && !paragraph->pPr->algn.View().empty()) record->align = Text(paragraph->pPr->algn);
    for (CXlsxBase* child : paragraph->GetItems()) {
      const auto* run = dynamic_cast<const CT_r*>(child);
      // The class alone does not decide: a CT_r element counts as a run only if its qualified name
      // is exactly "a:r".
      if (!run || run->GetNameText() != u"a:r") continue;
      auto runRecord = std::make_unique<TextRunRecord>();
      ReadRun(*run, *runRecord);
      record->runs.push_back(std::move(runRecord));
    }
    // A paragraph without runs is added too, so blank lines keep their place in the text.
    out.paragraphs.push_back(std::move(record));
  }
}

// Id, name and description from the non-visual properties; false when they
// are missing or the id is below 1.
bool ReadIdentity(const CT_cNvPr* properties, ShapeRecord& record) {
  if (!properties) return false;
  // The id is stored before it is checked, so after a false result the record may hold the refused
  // number and should be dropped.
  record.id = Number(properties->id);
  if (record.id < 1) return false;
  record.name = Text(properties->name);
  record.description = Text(properties->descr);
  return true;
}

// A picture needs an identity, a blip with an embed id, and shape properties. The last is tested
// only after the image fields are filled, so a 0 result can leave a partly filled record behind.
int ReadPicture(const CT_pic& picture, const CT_Relationships* relations, ShapeRecord& record) {
  if (!picture.nvPicPr || !ReadIdentity(picture.nvPicPr->cNvPr, record)) return 0;
  const CT_blip* blip = picture.blipFill ? picture.blipFill->blip : nullptr;
  if (!blip || blip->embed.View().empty()) return 0;
  const CT_Relationship* relationship = relations ? relations->FindById(blip->embed.View()) : nullptr;
  // An embed id that leads to no relationship or no part is accepted: the picture still gives a
  // record, with no path and null imageData. Only a part that exists but has no bytes is refused,
  // so users of the record must test imageData.
  if (relationship && relationship->m_part) {
    const CXmlsEntry* part = relationship->m_part;
    if (part->GetRawCount() == 0) return 0;
    record.path = part->GetFullName();
    record.imageData = part->GetRawBytes();
    record.imageSize = static_cast<int32_t>(part->GetRawCount());
  }
  if (!picture.spPr) return 0;
  ReadTransform(picture.spPr->xfrm, record);
  return 1;
}

// Only the identity is required. Style, text and properties may each be missing, and their helpers
// then leave the record's values alone.
int ReadShape(const CT_sp& shape, const CT_Relationships* relations, ShapeRecord& record) {
  if (!shape.nvSpPr || !ReadIdentity(shape.nvSpPr->cNvPr, record)) return 0;
  ReadStyle(shape.style, record);
  ReadTextBody(shape.txBody, record.textBody);
  if (shape.nvSpPr->cNvSpPr && !shape.nvSpPr->cNvSpPr->txBox.IsNull())
    record.isTextBox = Flag(shape.nvSpPr->cNvSpPr->txBox);
  if (shape.txBody) record.isTextBox = 1;
  ReadShapeProperties(shape.spPr, relations, record);
  // Points to the live element, not a copy, so the record gives access to the tree itself and must
  // not outlive it.
  if (shape.txBody) record.textBodyElement = shape.txBody;
  return 1;
}

int ReadConnector(const CT_cxnSp& connector, const CT_Relationships* relations, ShapeRecord& record) {
  if (!connector.nvCxnSpPr || !ReadIdentity(connector.nvCxnSpPr->cNvPr, record)) return 0;
  ReadStyle(connector.style, record);
  ReadShapeProperties(connector.spPr, relations, record);
  return 1;
}

// Takes only the group's own offset, size, rotation and flips. Members are stored with their
// coordinates as written, which DrawingML defines in the group's child space, not in that of the
// sheet.
int ReadGroup(const CT_grpSp& group, ShapeRecord& record) {
  if (!group.nvGrpSpPr || !ReadIdentity(group.nvGrpSpPr->cNvPr, record)) return 0;
  if (group.grpSpPr) ReadTransform(group.grpSpPr->xfrm, record);
  return 1;
}

// A graphic frame gives only its identity; its place on the sheet comes from the anchor corners
// that AddObjectRecords adds.
int ReadFrame(const CT_graphicFrame& frame, ShapeRecord& record) {
  return frame.nvGraphicFramePr && ReadIdentity(frame.nvGraphicFramePr->cNvPr, record) ? 1 : 0;
}

// A marker corner from its texts (builders leave the numeric copy unset),
// its cell clamped to the sheet: whoever lays the records out indexes
// columns and rows with it.
AnchorPoint ReadCorner(const CT_from& marker) {
  // A missing child element counts as 0.
  auto value = [](const CT_COMMON_has_int_only* child) {
    return child ? ParseLeadingInt32(child->GetTextContent()) : 0;
  };
  // Only the cell indexes are clamped: column 20000 becomes 16383 and row -3 becomes 0, while the
  // offsets pass through unchanged.
  return AnchorPoint{std::clamp(value(marker.col), 0, kLastSheetColumn), value(marker.colOff),
                     std::clamp(value(marker.row), 0, kLastSheetRow), value(marker.rowOff)};
}

}  // namespace

// ---------------------------------------------------------------- public

int FillShapeRecord(const CXlsxBaseDrw& object, const CT_Relationships* relations, ShapeRecord& record) {
  // The kind selects the reader and the cast confirms the class; if they disagree the result is 0.
  // Pass a fresh record: the readers skip absent parts and append to lists, so old values would
  // show through. Kind, depth and corners are not set here but in AddObjectRecords.
  switch (object.GetObjectKind()) {
    case kShapeKindPicture:
      if (const auto* picture = dynamic_cast<const CT_pic*>(&object)) return ReadPicture(*picture, relations, record);
      return 0;
    case kShapeKindShape:
      if (const auto* shape = dynamic_cast<const CT_sp*>(&object)) return ReadShape(*shape, relations, record);
      return 0;
    case kShapeKindConnector:
      if (const auto* connector = dynamic_cast<const CT_cxnSp*>(&object))
        return ReadConnector(*connector, relations, record);
      return 0;
    case kShapeKindGroup:
      if (const auto* group = dynamic_cast<const CT_grpSp*>(&object)) return ReadGroup(*group, record);
      return 0;
    case kShapeKindGraphicFrame:
      if (const auto* frame = dynamic_cast<const CT_graphicFrame*>(&object)) return ReadFrame(*frame, record);
      return 0;
    default:
      return 0;
  }
}

int AddObjectRecords(const CXlsxBase& object, const AnchorPoint& from, const AnchorPoint& to, int32_t depth,
                     const CT_Relationships* relations, ShapeRecordList& records) {
  const int32_t kind = DrawingObjectKind(&object);
  const auto* drawingObject = dynamic_cast<const CXlsxBaseDrw*>(&object);
  // The range test relies on the kind constants being consecutive, from picture (1) to graphic
  // frame (5). A new kind must extend the range here and get a case in FillShapeRecord.
  if (kind < kShapeKindPicture || kind > kShapeKindGraphicFrame || !drawingObject) return 0;
  ShapeRecord scratch;
  // Filling a local record first means a failed object leaves nothing in the list. For a group
  // that fails, this return also skips its members.
  if (!FillShapeRecord(*drawingObject, relations, scratch)) return 0;
  auto record = std::make_unique<ShapeRecord>();
  record->CopyFrom(scratch);
  // These four must be set after CopyFrom, which overwrites them with the values of the scratch
  // record.
  record->kind = kind;
  record->from = from;
  record->to = to;
  record->depth = depth;
  // Added before the members are visited, so a group comes directly before its contents. A group
  // holding a picture and an inner group with one shape gives depths 0, 1, 1, 2; a member's group
  // is the nearest earlier record whose depth is one less.
  records.push_back(std::move(record));
  if (kind == kShapeKindGroup) {
    for (CXlsxBase* member : drawingObject->GetItems()) {
      // The result is ignored on purpose of the walk: a child that gives no record does not stop
      // its siblings. Members carry the corners of the outer anchor, as they have none of their
      // own.
      AddObjectRecords(*member, from, to, depth + 1, relations, records);
    }
  }
  return 1;
}

bool ReadAnchorCorners(const CT_twoCellAnchor& anchor, AnchorPoint& from, AnchorPoint& to) {
  if (!anchor.from) return false;
  from = ReadCorner(*anchor.from);
  // Assigned even without a second corner, so a variable reused from an earlier anchor does not
  // keep its old cell.
  to = anchor.to ? ReadCorner(*anchor.to) : AnchorPoint();
  return true;
}

int AddAnchorRecords(const CT_twoCellAnchor& anchor, const CT_Relationships* relations, ShapeRecordList& records) {
  AnchorPoint from, to;
  if (!ReadAnchorCorners(anchor, from, to)) return 0;
  // Children that are no drawing objects add nothing; those that are start at depth 0.
  for (CXlsxBase* item : anchor.GetItems()) AddObjectRecords(*item, from, to, 0, relations, records);
  return 1;
}

void AddDrawingRecords(const CT_wsDr& root, const CT_Relationships* relations, ShapeRecordList& records) {
  for (CXlsxBase* item : root.GetItems()) {
    // Items of another class are passed over, and an anchor without a first corner does not stop
    // the ones after it.
    if (const auto* anchor = dynamic_cast<const CT_twoCellAnchor*>(item)) AddAnchorRecords(*anchor, relations, records);
  }
}

int32_t HighestObjectId(const CXlsxBase& root) {
  int32_t highest = 0;
  // Iterative: the tree may be as deep as the readers allow.
  std::vector<const CXlsxBase*> pending{&root};
  while (!pending.empty()) {
    const CXlsxBase* element = pending.back();
    pending.pop_back();
    // Compares the local name, so the namespace prefix does not matter.
    if (element->GetLocalName() == u"cNvPr") {
      const int32_t id = ParseLeadingInt32(element->GetAttribute(u"id"));
      // Starting from 0 means negative ids never count: ids 2, 7 and -1 give 7.
      if (id > highest) highest = id;
    }
    // Children are held in two places, the child entries and the typed children, and both must be
    // walked or ids in one of them would be missed. The order of visits, and visiting an element
    // twice, cannot change a maximum.
    for (int i = 0; i < element->GetChildEntryCount(); ++i) {
      const CXlsxBase* child = element->GetChildEntry(i);
      if (child && child->IsElement()) pending.push_back(child);
    }
    for (const CXlsxBase* child : element->GetTypedChildren()) pending.push_back(child);
  }
  return highest;
}
