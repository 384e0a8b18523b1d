// Builders of new anchored drawing objects: the record check, host texts
// made fit for XML, and the element trees of a new picture or shape.
#include "model/drawing/drawing_builders.h"

#include <memory>

#include "model/drawing/drawing_elements.h"
#include "model/drawing/shape_reader.h"
#include "model/workbook/element_base.h"
#include "model/workbook/enum_tables.h"
#include "model/workbook/number_text.h"

namespace {

// Turns a flat ShapeRecord into the element tree of one anchored picture or shape.
// BuildTwoCellAnchor checks the record, then appends the two corner markers, the object and the
// client data; AddTwoCellAnchor hands the finished anchor to the drawing. The small helpers create
// a child, let its parent own it and return a plain pointer, which callers keep in the parent's
// typed member when it has one. Children are appended, so the order of the calls is their order in
// the XML, which DrawingML prescribes. The building steps report no failure, so a bad index has to
// be caught by the check.
constexpr int32_t kMinFontSize = 100;
constexpr int32_t kMaxFontSize = 400000;
// Stands in for a line width of 0 or less, so a record that leaves the width unset still gets an
// explicit "w".
constexpr int32_t kDefaultLineWidth = 9525;

// ---------------------------------------------------------------- checks

bool OnSheet(const AnchorPoint& p) {
  // Both sheet limits are inclusive. The offsets have only a lower bound here; they are not
  // compared with the size of the cell.
  return p.col >= 0 && p.col <= kLastSheetColumn && p.row >= 0 && p.row <= kLastSheetRow && p.colOffset >= 0 &&
         p.rowOffset >= 0;
}

// -1 means not given and makes Transform leave the attribute out; 0 and 1 are written as they are.
bool IsFlip(int32_t flip) { return flip >= -1 && flip <= 1; }

// Empty passes because it selects the scheme colour in Color. Otherwise "FF8000" passes,
// "FFFF8000" fails on its length of 8, and "#FF800" has six characters but fails on the "#".
bool IsColorText(const std::u16string& rgb) {
  if (rgb.empty()) return true;
  if (rgb.size() != 6) return false;
  for (char16_t c : rgb) {
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
  }
  return true;
}

// An index that is set (above 0) must name an entry of its table.
bool Names(int32_t index, const char16_t* (*name)(int)) { return index <= 0 || name(index) != nullptr; }

// ---------------------------------------------------------------- building blocks

// A new typed single child at the end of `parent`'s children.
template <class T>
T* Child(CXlsxBase& parent, std::u16string_view name) {
  // The parent takes ownership and the returned pointer only refers to the child, so it is valid
  // no longer than the parent keeps it. The cast holds because the object appended is the T made
  // on this line.
  auto* child = static_cast<T*>(AppendDrawingChild(parent, std::make_unique<T>()));
  child->SetName(name);
  return child;
}

// A new repeated child, listed by `parent`.
template <class T>
T* Item(CXlsxBase& parent, std::u16string_view name) {
  auto* child = static_cast<T*>(AppendDrawingItem(parent, std::make_unique<T>()));
  child->SetName(name);
  return child;
}

// A plain element (a:noFill) owned by `parent`.
CXlsxBase* Plain(CXlsxBase& parent, std::u16string_view name) {
  CXlsxBase* child = AppendDrawingChild(parent, std::make_unique<CXlsxBase>());
  child->SetName(name);
  return child;
}

// Sets a member and binds it as the element's next attribute (an empty
// value is not written).
void Attribute(CXlsxBase& element, std::u16string_view name, cf::Bstr& field, std::u16string_view value) {
  // The address of the field is bound, not just its value, so pass a member of the element itself
  // and never a local variable.
  field = cf::Bstr(value);
  element.BindAttribute(name, &field);
}

void NumberAttribute(CXlsxBase& element, std::u16string_view name, cf::Bstr& field, int32_t value) {
  Attribute(element, name, field, IntToString(value));
}

// A text from one of the name tables, empty for an index it does not name.
std::u16string_view TableName(const char16_t* (*name)(int), int index) {
  // An empty result makes Attribute write nothing, so a required attribute needs its index checked
  // beforehand, as CheckShapeRecord does for the preset shape.
  const char16_t* text = name(index);
  return text ? std::u16string_view(text) : std::u16string_view();
}

void Marker(CT_twoCellAnchor& anchor, std::u16string_view name, const AnchorPoint& corner) {
  auto* marker = Child<CT_from>(anchor, name);
  // The element name picks the member: "xdr:from" sets `from`, and any other name sets `to`.
  if (name == u"xdr:from") {
    anchor.from = marker;
  } else {
    anchor.to = marker;
  }
  // The rows stand in the order the marker's children must have in the XML: column, column offset,
  // row, row offset. Each row pairs an element name with the member that will point to the new
  // child and the number that becomes its text.
  const struct {
    const char16_t* name;
    CT_COMMON_has_int_only* CT_from::*field;
    int32_t value;
  } parts[] = {
      {u"xdr:col", &CT_from::col, corner.col},
      {u"xdr:colOff", &CT_from::colOff, corner.colOffset},
      {u"xdr:row", &CT_from::row, corner.row},
      {u"xdr:rowOff", &CT_from::rowOff, corner.rowOffset},
  };
  for (const auto& part : parts) {
    auto* child = Child<CT_COMMON_has_int_only>(*marker, part.name);
    child->PutText(IntToString(part.value));
    marker->*part.field = child;
  }
}

// An "a:srgbClr" or "a:schemeClr" in `fill` with the colour's value.
CT_schemeClr* Color(CT_solidFill& fill, std::u16string_view rgb, int32_t schemeColor) {
  CT_schemeClr* color;
  // An RGB value wins over a scheme index. With "FF8000" and index 3 the result is a:srgbClr with
  // "FF8000"; with no RGB value the index is looked up, and an index of 0 or less gives "lt1".
  if (!rgb.empty()) {
    color = fill.srgbClr = Child<CT_schemeClr>(fill, u"a:srgbClr");
    Attribute(*color, u"val", color->val, rgb);
  } else {
    color = fill.schemeClr = Child<CT_schemeClr>(fill, u"a:schemeClr");
    Attribute(*color, u"val", color->val, schemeColor > 0 ? TableName(GetSchemeColorName, schemeColor) : u"lt1");
  }
  return color;
}

void Transform(CT_spPr& properties, const ShapeRecord& record) {
  auto* xfrm = properties.xfrm = Child<CT_xfrm>(properties, u"a:xfrm");
  // -1 leaves the attribute out for the rotation as for the flips, while 0 is written as an
  // explicit value.
  if (record.rotation != -1) NumberAttribute(*xfrm, u"rot", xfrm->rot, record.rotation);
  if (record.flipH != -1) NumberAttribute(*xfrm, u"flipH", xfrm->flipH, record.flipH);
  if (record.flipV != -1) NumberAttribute(*xfrm, u"flipV", xfrm->flipV, record.flipV);
  auto* off = xfrm->off = Child<CT_off>(*xfrm, u"a:off");
  NumberAttribute(*off, u"x", off->x, record.x);
  NumberAttribute(*off, u"y", off->y, record.y);
  auto* ext = xfrm->ext = Child<CT_ext>(*xfrm, u"a:ext");
  NumberAttribute(*ext, u"cx", ext->cx, record.cx);
  NumberAttribute(*ext, u"cy", ext->cy, record.cy);
}

void Geometry(CT_spPr& properties, const ShapeRecord& record) {
  auto* geometry = properties.prstGeom = Child<CT_prstGeom>(properties, u"a:prstGeom");
  Attribute(*geometry, u"prst", geometry->prst, TableName(GetPresetShapeName, record.presetShape));
  auto* list = geometry->avLst = Child<CT_avLst>(*geometry, u"a:avLst");
  for (int i = 0; i < kAdjustCount; ++i) {
    // An adjustment that is not set gets no a:gd, so the preset's own default applies to it. The
    // a:avLst itself is written even when it stays empty.
    if (record.adjust[i] == kAdjustNotSet) continue;
    auto* guide = Item<CT_gd>(*list, u"a:gd");
    // Presets with one adjustment call it "adj", those with several "adj1", "adj2" and so on;
    // whether the second value is set decides between the two. With 50000 alone the guide is "adj"
    // with "val 50000"; with 50000 and 25000 the guides are "adj1" with "val 50000" and "adj2"
    // with "val 25000".
    const bool single = i == 0 && record.adjust[1] == kAdjustNotSet;
    Attribute(*guide, u"name", guide->name, single ? std::u16string(u"adj") : u"adj" + IntToString(i + 1));
    Attribute(*guide, u"fmla", guide->fmla, u"val " + IntToString(record.adjust[i]));
  }
}

void Fill(CT_spPr& properties, const ShapeRecord& record) {
  // noFill takes precedence: any colour in the record is then ignored, and only one of the two
  // fill elements is made, as DrawingML allows a single fill.
  if (record.noFill) {
    properties.noFill = Plain(properties, u"a:noFill");
    return;
  }
  auto* fill = properties.solidFill = Child<CT_solidFill>(properties, u"a:solidFill");
  Color(*fill, record.fill.rgb, record.fill.schemeColor);
}

void LineEnd(CT_ln& line, CT_headEnd* CT_ln::*field, std::u16string_view name, const std::u16string& type,
             const std::u16string& width, const std::u16string& length) {
  // Without a type there is no line end at all, even if a width or a length is given. With a type,
  // an empty width or length is just not written.
  if (type.empty()) return;
  auto* end = line.*field = Child<CT_headEnd>(line, name);
  Attribute(*end, u"type", end->type, type);
  Attribute(*end, u"w", end->w, width);
  Attribute(*end, u"len", end->len, length);
}

void Line(CT_spPr& properties, const ShapeRecord& record) {
  const ShapeLineRecord& source = record.line;
  auto* line = properties.ln = Child<CT_ln>(properties, u"a:ln");
  NumberAttribute(*line, u"w", line->w, source.width > 0 ? source.width : kDefaultLineWidth);
  Attribute(*line, u"cmpd", line->cmpd, source.compound > 0 ? TableName(GetCompoundLineName, source.compound) : u"sng");
  // a:ln is written even for a shape without an outline: a:noFill inside it says explicitly that
  // no line is drawn.
  if (source.noLine) {
    line->noFill = Plain(*line, u"a:noFill");
  } else {
    auto* fill = line->solidFill = Child<CT_solidFill>(*line, u"a:solidFill");
    // The scheme index passed here is the fill's. Without an RGB value for the line, a fill index
    // naming "accent1" gives an outline of "accent1", which the shade below then darkens.
    CT_schemeClr* color = Color(*fill, source.color.rgb, record.fill.schemeColor);
    if (source.color.rgb.empty()) {
      // An outline in a scheme colour is that colour at half brightness.
      auto* shade = color->shade = Child<CT_shade>(*color, u"a:shade");
      Attribute(*shade, u"val", shade->val, u"50000");
    }
  }
  if (!source.dash.empty()) {
    auto* dash = line->prstDash = Child<CT_prstDash>(*line, u"a:prstDash");
    Attribute(*dash, u"val", dash->val, source.dash);
  }
  // The line ends come after the fill and the dash because the schema of a:ln asks for that order.
  LineEnd(*line, &CT_ln::headEnd, u"a:headEnd", source.headType, source.headWidth, source.headLength);
  LineEnd(*line, &CT_ln::tailEnd, u"a:tailEnd", source.tailType, source.tailWidth, source.tailLength);
}

void StyleRef(CT_style& style, CT_lnRef* CT_style::*field, std::u16string_view name) {
  auto* ref = style.*field = Child<CT_lnRef>(style, name);
  // Index 0 refers to no theme style, so line, fill and effect come from the shape's own
  // properties. The reference still carries a colour, here black.
  Attribute(*ref, u"idx", ref->idx, u"0");
  auto* color = ref->scrgbClr = Child<CT_scrgbClr>(*ref, u"a:scrgbClr");
  Attribute(*color, u"r", color->r, u"0");
  Attribute(*color, u"g", color->g, u"0");
  Attribute(*color, u"b", color->b, u"0");
}

void Style(CT_sp& shape) {
  auto* style = shape.style = Child<CT_style>(shape, u"xdr:style");
  StyleRef(*style, &CT_style::lnRef, u"a:lnRef");
  StyleRef(*style, &CT_style::fillRef, u"a:fillRef");
  StyleRef(*style, &CT_style::effectRef, u"a:effectRef");
  auto* font = style->fontRef = Child<CT_lnRef>(*style, u"a:fontRef");
  // The font reference differs from the other three: its index is a word, "minor" for the theme's
  // body font, and its colour is the scheme's "dk1". Text whose run has no fill of its own takes
  // that colour.
  Attribute(*font, u"idx", font->idx, u"minor");
  auto* color = font->schemeClr = Child<CT_schemeClr>(*font, u"a:schemeClr");
  Attribute(*color, u"val", color->val, u"dk1");
}

// The attributes a new run and its paragraph's end share.
void RunLanguage(CT_rPr& properties, int32_t size) {
  Attribute(properties, u"kumimoji", properties.kumimoji, u"1");
  Attribute(properties, u"lang", properties.lang, u"en-US");
  Attribute(properties, u"altLang", properties.altLang, u"ja-JP");
  NumberAttribute(properties, u"sz", properties.sz, size);
}

void Font(CT_rPr& properties, CT_latin* CT_rPr::*field, std::u16string_view name, const RunFontRecord& source) {
  // Without a typeface the whole element is left out, pitch family and character set included.
  if (source.typeface.empty()) return;
  auto* font = properties.*field = Child<CT_latin>(properties, name);
  Attribute(*font, u"typeface", font->typeface, CleanHostText(source.typeface));
  // -1 means not given.
  if (source.pitchFamily != -1) NumberAttribute(*font, u"pitchFamily", font->pitchFamily, source.pitchFamily);
  if (source.charset != -1) NumberAttribute(*font, u"charset", font->charset, source.charset);
}

// Makes a body of one paragraph with one run, whatever the text holds: line feeds that
// CleanHostText keeps stay inside the single a:t. The paragraph's children must come in the order
// properties, run, end properties, so the blocks below cannot be swapped.
void TextBody(CT_sp& shape, const ShapeRecord& record) {
  const TextBodyRecord& source = record.textBody;
  const TextRunRecord& run = source.defaultRun;
  auto* body = shape.txBody = Child<CT_txBody>(shape, u"xdr:txBody");
  auto* properties = body->bodyPr = Child<CT_bodyPr>(*body, u"a:bodyPr");
  // A vertical index of 0 or less leaves "vert" out, whereas the anchor below always gets a value,
  // "t" if none is given.
  if (source.vertical > 0) Attribute(*properties, u"vert", properties->vert, TableName(GetTextVerticalName, source.vertical));
  Attribute(*properties, u"wrap", properties->wrap, u"square");
  Attribute(*properties, u"rtlCol", properties->rtlCol, u"0");
  Attribute(*properties, u"anchor", properties->anchor,
            source.anchor > 0 ? TableName(GetTextAnchorName, source.anchor) : u"t");
  body->lstStyle = Child<CT_lstStyle>(*body, u"a:lstStyle");

  auto* paragraph = Item<CT_p>(*body, u"a:p");
  if (!run.paragraphAlign.empty()) {
    auto* alignment = paragraph->pPr = Child<CT_pPr>(*paragraph, u"a:pPr");
    Attribute(*alignment, u"algn", alignment->algn, run.paragraphAlign);
  }
  auto* textRun = Item<CT_r>(*paragraph, u"a:r");
  auto* runProperties = textRun->rPr = Child<CT_rPr>(*textRun, u"a:rPr");
  RunLanguage(*runProperties, run.size);
  if (run.bold) Attribute(*runProperties, u"b", runProperties->b, u"1");
  if (run.italic) Attribute(*runProperties, u"i", runProperties->i, u"1");
  // An empty underline is bound but not written, so no test is needed as for bold and italic.
  Attribute(*runProperties, u"u", runProperties->u, run.underline);
  // Only an RGB colour gives the run a fill. The 0 passed as scheme index is not used, since Color
  // looks at it only when the RGB value is empty.
  if (!run.color.rgb.empty()) {
    auto* fill = runProperties->solidFill = Child<CT_solidFill>(*runProperties, u"a:solidFill");
    Color(*fill, run.color.rgb, 0);
  }
  Font(*runProperties, &CT_rPr::latin, u"a:latin", run.latin);
  Font(*runProperties, &CT_rPr::ea, u"a:ea", run.eastAsian);
  textRun->t = Child<CT_t>(*textRun, u"a:t");
  textRun->t->PutText(CleanHostText(run.text));
  auto* end = Item<CT_rPr>(*paragraph, u"a:endParaRPr");
  RunLanguage(*end, run.size);
}

// The object's "xdr:cNvPr" with the placeholder identity the holder replaces.
template <class NonVisual>
void Identity(NonVisual& nonVisual, std::u16string_view name, std::u16string_view description) {
  auto* identity = nonVisual.cNvPr = Child<CT_cNvPr>(nonVisual, u"xdr:cNvPr");
  Attribute(*identity, u"id", identity->id, u"0");
  Attribute(*identity, u"name", identity->name, name);
  Attribute(*identity, u"descr", identity->descr, description);
}

// The object's "xdr:spPr" with the transform and the preset geometry.
template <class Object>
CT_spPr* ShapeProperties(Object& object, const ShapeRecord& record) {
  auto* properties = object.spPr = Child<CT_spPr>(object, u"xdr:spPr");
  Transform(*properties, record);
  Geometry(*properties, record);
  return properties;
}

void Picture(CT_twoCellAnchor& anchor, const ShapeRecord& record) {
  auto* picture = Item<CT_pic>(anchor, u"xdr:pic");
  auto* nonVisual = picture->nvPicPr = Child<CT_nvPicPr>(*picture, u"xdr:nvPicPr");
  Identity(*nonVisual, u"図 0", u"NoName.jpg");
  auto* pictureProperties = nonVisual->cNvPicPr = Child<CT_cNvPicPr>(*nonVisual, u"xdr:cNvPicPr");
  auto* locks = pictureProperties->picLocks = Child<CT_picLocks>(*pictureProperties, u"a:picLocks");
  Attribute(*locks, u"noChangeAspect", locks->noChangeAspect, u"1");

  auto* fill = picture->blipFill = Child<CT_blipFill>(*picture, u"xdr:blipFill");
  auto* blip = fill->blip = Child<CT_blip>(*fill, u"a:blip");
  // The "r" prefix is declared on a:blip itself, so that r:embed below does not depend on an
  // ancestor declaring it.
  blip->SetAttribute(u"xmlns:r", kRelationshipsNamespace, nullptr);
  Attribute(*blip, u"r:embed", blip->embed, u"rId0");
  auto* stretch = fill->stretch = Child<CT_stretch>(*fill, u"a:stretch");
  stretch->fillRect = Child<CT_COMMON_has_rect_only>(*stretch, u"a:fillRect");

  // The returned properties are not used: a picture gets no fill or outline from the record, which
  // is why CheckShapeRecord does not look at those for a picture.
  ShapeProperties(*picture, record);
}

void Shape(CT_twoCellAnchor& anchor, const ShapeRecord& record) {
  auto* shape = Item<CT_sp>(anchor, u"xdr:sp");
  auto* nonVisual = shape->nvSpPr = Child<CT_nvSpPr>(*shape, u"xdr:nvSpPr");
  Identity(*nonVisual, u"", u"");
  auto* shapeProperties = nonVisual->cNvSpPr = Child<CT_cNvSpPr>(*nonVisual, u"xdr:cNvSpPr");
  // Readers take txBox for a text box: only one is marked so.
  if (record.isTextBox) Attribute(*shapeProperties, u"txBox", shapeProperties->txBox, u"1");

  CT_spPr* properties = ShapeProperties(*shape, record);
  // The fill has to precede the outline, as ShapeProperties has already appended the transform and
  // the geometry and the schema wants fill, then a:ln, after them.
  Fill(*properties, record);
  Line(*properties, record);
  Style(*shape);
  if (record.isTextBox) TextBody(*shape, record);
}

}  // namespace

// ---------------------------------------------------------------- public

bool CheckShapeRecord(const ShapeRecord& r) {
  if (r.kind != kShapeKindPicture && r.kind != kShapeKindShape) return false;
  if (!OnSheet(r.from) || !OnSheet(r.to)) return false;
  if (r.x < 0 || r.y < 0 || r.cx < 0 || r.cy < 0) return false;
  if (!IsFlip(r.flipH) || !IsFlip(r.flipV)) return false;
  // "prst" is required: a geometry the table does not name would leave it out.
  if (r.presetShape <= 0 || !GetPresetShapeName(r.presetShape)) return false;
  // A picture is done here, because Picture reads only the fields tested so far, besides the
  // rotation and the adjustments.
  if (r.kind == kShapeKindPicture) return true;
  if (!IsColorText(r.fill.rgb) || !IsColorText(r.line.color.rgb)) return false;
  // Names lets 0 and below through, since the builders have an answer for an index that is not
  // set: "lt1" for the colour, "sng" for the compound line.
  if (!Names(r.fill.schemeColor, GetSchemeColorName) || !Names(r.line.compound, GetCompoundLineName)) return false;
  if (!r.isTextBox) return true;
  const TextRunRecord& run = r.textBody.defaultRun;
  if (run.size < kMinFontSize || run.size > kMaxFontSize || !IsColorText(run.color.rgb)) return false;
  return Names(r.textBody.vertical, GetTextVerticalName) && Names(r.textBody.anchor, GetTextAnchorName);
}

std::u16string CleanHostText(std::u16string_view text) {
  std::u16string out;
  // The output is never longer than the input: each code unit gives one unit or none, so one
  // reservation is enough.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // The pair test must come first, because the next branch replaces every surrogate that reaches
    // it. The bound on i + 1 covers a high surrogate at the very end. The units 0041 0001 D83D
    // become 0041 FFFD, while D83D DE00 passes unchanged and the index moves past both.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(text[++i]);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out.push_back(u'\uFFFD');
    } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF) {
      continue;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::unique_ptr<CT_twoCellAnchor> BuildTwoCellAnchor(std::u16string_view name, std::u16string_view editAs,
                                                     const ShapeRecord& record) {
  // An empty element name is refused as well. No later step returns early, so a result that is not
  // null is a whole anchor.
  if (!CheckShapeRecord(record) || name.empty()) return nullptr;
  auto anchor = std::make_unique<CT_twoCellAnchor>();
  anchor->SetName(name);
  Attribute(*anchor, u"editAs", anchor->editAs, editAs);
  Marker(*anchor, u"xdr:from", record.from);
  Marker(*anchor, u"xdr:to", record.to);
  if (record.kind == kShapeKindPicture) {
    Picture(*anchor, record);
  } else {
    Shape(*anchor, record);
  }
  // xdr:clientData is required by the schema and has to follow the object, even though it is empty
  // here.
  Item<CT_clientData>(*anchor, u"xdr:clientData");
  return anchor;
}

// The drawing owns the new anchor and the caller gets a plain pointer to it. On null nothing was
// appended and the drawing is as it was.
CT_twoCellAnchor* CT_wsDr::AddTwoCellAnchor(std::u16string_view name, std::u16string_view editAs,
                                            const ShapeRecord& record) {
  std::unique_ptr<CT_twoCellAnchor> anchor = BuildTwoCellAnchor(name, editAs, record);
  if (!anchor) return nullptr;
  return static_cast<CT_twoCellAnchor*>(AppendDrawingItem(*this, std::move(anchor)));
}
