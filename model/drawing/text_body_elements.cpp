// Text body element classes: read tables, construction, the run classes
// shared with the shared strings, and the replacement of a text box's text.
#include "model/drawing/text_body_elements.h"

#include <algorithm>
#include <span>
#include <vector>

#include "model/drawing/drawing_builders.h"
#include "model/drawing/fill_line_elements.h"

// Maps the XML of a text body onto typed members, and replaces the text a box shows. Each read
// table binds attribute and child names to members or to the item list. ReadElement fills an
// object from its class's table, whether the source is a parsed node or a running parser. A run
// first needs its name, because the name picks one of its two tables. SetFirstRunText relies on
// what was read: it finds the first paragraph and run as items, clears the siblings behind them
// and writes into the run's text element.
const CXlsxField CT_txBody::kFields[] = {
    DrawingChild<&CT_txBody::bodyPr>(u"a:bodyPr"),
    DrawingChild<&CT_txBody::lstStyle>(u"a:lstStyle"),
    DrawingItem<CT_p, CT_txBody>(u"a:p"),
};

// The attribute members are cf::Bstr strings, so insets, rotation and flags stay as the text that
// was read; code that needs a number has to convert it itself.
const CXlsxField CT_bodyPr::kFields[] = {
    CXlsxField::Attribute<&CT_bodyPr::anchor>(u"anchor"),
    CXlsxField::Attribute<&CT_bodyPr::anchorCtr>(u"anchorCtr"),
    CXlsxField::Attribute<&CT_bodyPr::bIns>(u"bIns"),
    CXlsxField::Attribute<&CT_bodyPr::compatLnSpc>(u"compatLnSpc"),
    CXlsxField::Attribute<&CT_bodyPr::forceAA>(u"forceAA"),
    CXlsxField::Attribute<&CT_bodyPr::fromWordArt>(u"fromWordArt"),
    CXlsxField::Attribute<&CT_bodyPr::horzOverflow>(u"horzOverflow"),
    CXlsxField::Attribute<&CT_bodyPr::lIns>(u"lIns"),
    CXlsxField::Attribute<&CT_bodyPr::numCol>(u"numCol"),
    CXlsxField::Attribute<&CT_bodyPr::rIns>(u"rIns"),
    CXlsxField::Attribute<&CT_bodyPr::rot>(u"rot"),
    CXlsxField::Attribute<&CT_bodyPr::rtlCol>(u"rtlCol"),
    CXlsxField::Attribute<&CT_bodyPr::spcCol>(u"spcCol"),
    CXlsxField::Attribute<&CT_bodyPr::spcFirstLastPara>(u"spcFirstLastPara"),
    CXlsxField::Attribute<&CT_bodyPr::tIns>(u"tIns"),
    CXlsxField::Attribute<&CT_bodyPr::upright>(u"upright"),
    CXlsxField::Attribute<&CT_bodyPr::vert>(u"vert"),
    CXlsxField::Attribute<&CT_bodyPr::vertOverflow>(u"vertOverflow"),
    CXlsxField::Attribute<&CT_bodyPr::wrap>(u"wrap"),
    DrawingChild<&CT_bodyPr::sp3d>(u"a:sp3d"),
    DrawingChild<&CT_bodyPr::scene3d>(u"a:scene3d"),
};

// Line breaks (a:br) and fields (a:fld) have no entry here, unlike runs. DeleteFollowingRuns
// therefore meets two kinds of child entries and removes each kind in its own way.
const CXlsxField CT_p::kFields[] = {
    DrawingChild<&CT_p::pPr>(u"a:pPr"),
    DrawingItem<CT_r, CT_p>(u"a:r"),
    DrawingItem<CT_rPr, CT_p>(u"a:endParaRPr"),
};

const CXlsxField CT_pPr::kFields[] = {
    CXlsxField::Attribute<&CT_pPr::algn>(u"algn"),
    CXlsxField::Attribute<&CT_pPr::defTabSz>(u"defTabSz"),
    CXlsxField::Attribute<&CT_pPr::eaLnBrk>(u"eaLnBrk"),
    CXlsxField::Attribute<&CT_pPr::fontAlgn>(u"fontAlgn"),
    CXlsxField::Attribute<&CT_pPr::hangingPunct>(u"hangingPunct"),
    CXlsxField::Attribute<&CT_pPr::indent>(u"indent"),
    CXlsxField::Attribute<&CT_pPr::latinLnBrk>(u"latinLnBrk"),
    CXlsxField::Attribute<&CT_pPr::lvl>(u"lvl"),
    CXlsxField::Attribute<&CT_pPr::marL>(u"marL"),
    CXlsxField::Attribute<&CT_pPr::marR>(u"marR"),
    CXlsxField::Attribute<&CT_pPr::rtl>(u"rtl"),
};

// Shared by a:rPr, a:endParaRPr and the shared strings' rPr. The child entries carry the "a:"
// prefix, so unprefixed children of a shared string's rPr match none of them.
const CXlsxField CT_rPr::kFields[] = {
    CXlsxField::Attribute<&CT_rPr::altLang>(u"altLang"),
    CXlsxField::Attribute<&CT_rPr::b>(u"b"),
    CXlsxField::Attribute<&CT_rPr::baseline>(u"baseline"),
    CXlsxField::Attribute<&CT_rPr::cap>(u"cap"),
    CXlsxField::Attribute<&CT_rPr::dirty>(u"dirty"),
    CXlsxField::Attribute<&CT_rPr::err>(u"err"),
    CXlsxField::Attribute<&CT_rPr::i>(u"i"),
    CXlsxField::Attribute<&CT_rPr::kern>(u"kern"),
    CXlsxField::Attribute<&CT_rPr::kumimoji>(u"kumimoji"),
    CXlsxField::Attribute<&CT_rPr::lang>(u"lang"),
    CXlsxField::Attribute<&CT_rPr::noProof>(u"noProof"),
    CXlsxField::Attribute<&CT_rPr::normalizeH>(u"normalizeH"),
    CXlsxField::Attribute<&CT_rPr::smtClean>(u"smtClean"),
    CXlsxField::Attribute<&CT_rPr::smtId>(u"smtId"),
    CXlsxField::Attribute<&CT_rPr::spc>(u"spc"),
    CXlsxField::Attribute<&CT_rPr::strike>(u"strike"),
    CXlsxField::Attribute<&CT_rPr::sz>(u"sz"),
    CXlsxField::Attribute<&CT_rPr::u>(u"u"),
    DrawingChild<&CT_rPr::latin>(u"a:latin"),
    DrawingChild<&CT_rPr::ea>(u"a:ea"),
    DrawingChild<&CT_rPr::solidFill>(u"a:solidFill"),
    DrawingChild<&CT_rPr::ln>(u"a:ln"),
    DrawingChild<&CT_rPr::noFill>(u"a:noFill"),
    DrawingChild<&CT_rPr::gradFill>(u"a:gradFill"),
    DrawingChild<&CT_rPr::blipFill>(u"a:blipFill"),
};

int CT_rPr::ReadFromParser(CQorXml& parser) { return ReadElement(parser, kFields); }

const CXlsxField CT_latin::kFields[] = {
    CXlsxField::Attribute<&CT_latin::typeface>(u"typeface"),
    CXlsxField::Attribute<&CT_latin::pitchFamily>(u"pitchFamily"),
    CXlsxField::Attribute<&CT_latin::charset>(u"charset"),
};

// ---------------------------------------------------------------- CT_t

int CT_t::ReadFromParser(CQorXml& parser) { return ReadElement(parser, {}); }

// ---------------------------------------------------------------- CT_r

const CXlsxField CT_r::kDrawingFields[] = {
    DrawingChild<&CT_r::rPr>(u"a:rPr"),
    DrawingChild<&CT_r::t>(u"a:t"),
};

// Binds the same two members as the drawing table, only under unprefixed names, so GetRunText
// works alike for both kinds of run.
const CXlsxField CT_r::kSheetFields[] = {
    DrawingChild<&CT_r::rPr>(u"rPr"),
    DrawingChild<&CT_r::t>(u"t"),
};

void CT_r::Init() {
  CXlsxBase::Init();
  rPr = nullptr;
  t = nullptr;
}

// The pointers are cleared after the children are gone because GetRunText decides by testing t; a
// stale pointer there would be read as a live element.
void CT_r::DeleteChildren() {
  DeleteDrawingChildren(*this);
  rPr = nullptr;
  t = nullptr;
}

namespace {

// The run's vocabulary follows its own name.
std::span<const CXlsxField> RunFields(const CT_r& run) {
  // The match is exact: an empty name would also fall through to the sheet table, which is why
  // both readers below settle the name before they ask for the fields.
  if (run.GetNameText() == u"a:r") return CT_r::kDrawingFields;
  return CT_r::kSheetFields;
}

}  // namespace

int CT_r::GetElementData(const cf::xml::Node& node) {
  // A name that is already set is kept. If an "a:r" element were read while the name was still
  // empty, the sheet table would be used, "a:t" would match no entry and t would stay null.
  if (GetName().IsEmpty()) SetNameFromNode(node);
  return ReadElement(node, RunFields(*this));
}

int CT_r::ReadFromParser(CQorXml& parser) {
  if (GetName().IsEmpty()) SetNameFromParser(parser);
  return ReadElement(parser, RunFields(*this));
}

// Returns an empty string both for a run without text element and for one whose text is empty;
// test t itself to tell them apart.
std::u16string CT_r::GetRunText() const { return t ? t->GetTextContent() : std::u16string(); }

// ---------------------------------------------------------------- text replacement

namespace {

// Deletes the items named `name` that directly follow `first` in the owner's list.
void DeleteFollowing(CXlsxBase& owner, const CDrawingElement& list, const CXlsxBase* first, std::u16string_view name) {
  // Only the unbroken row behind `first` goes: with items p1, p2, other, p3 and `first` = p1, p2
  // is deleted and p3 stays. If `first` is not in the list, nothing is deleted.
  const auto& items = list.GetItems();
  auto it = std::find(items.begin(), items.end(), first);
  if (it == items.end()) return;
  // The items are collected before any is deleted, so the walk does not depend on iterators
  // staying valid while the list shrinks.
  std::vector<CXlsxBase*> doomed;
  for (++it; it != items.end() && (*it)->GetNameText() == name; ++it) doomed.push_back(*it);
  for (CXlsxBase* item : doomed) DeleteDrawingChild(owner, item);
}

// Deletes the text runs right behind `first`: the runs, line breaks and
// fields (the schema's run group) up to the first other child. A break or a
// field left there would stand as stray content beside the new text.
void DeleteFollowingRuns(CT_p& paragraph, const CT_r* first) {
  // Works on the child entries and not on GetItems(), because breaks and fields are not in the
  // item list and their position between the runs matters.
  const int from = paragraph.IndexOfChildEntry(first);
  if (from < 0) return;
  std::vector<int> generic;
  std::vector<CXlsxBase*> typed;
  for (int i = from + 1; i < paragraph.GetChildEntryCount(); ++i) {
    CXlsxBase* entry = paragraph.GetChildEntry(i);
    // Such entries are stepped over and stay in the paragraph; they do not end the run group.
    if (!entry->IsElement()) continue;  // layout text, comments
    const std::u16string_view name = entry->GetNameText();
    // a:endParaRPr ends the walk, so the paragraph's closing properties survive. For run, a:br,
    // run, a:endParaRPr, the break and the second run go.
    if (name != u"a:r" && name != u"a:br" && name != u"a:fld") break;
    if (paragraph.IsPlaceholderAt(i)) {
      typed.push_back(entry);
    } else {
      generic.push_back(i);
    }
  }
  // Removal goes from the highest index down, so the indexes still waiting stay right: with 2 and
  // 4, removing 2 first would shift the other entry to 3. The typed runs come after this loop
  // because the indexes were taken while they were still in place; they are deleted by pointer and
  // need no index.
  for (auto it = generic.rbegin(); it != generic.rend(); ++it) paragraph.RemoveChildAt(*it);
  for (CXlsxBase* run : typed) DeleteDrawingChild(paragraph, run);
}

}  // namespace

int CT_txBody::SetFirstRunText(std::u16string_view text) {
  auto* paragraph = dynamic_cast<CT_p*>(FindItem(u"a:p"));
  if (!paragraph) return 0;
  // The body is passed twice, as owner and as list. This happens before the run is looked up, so
  // the later paragraphs go even when the first has no run.
  DeleteFollowing(*this, *this, paragraph, u"a:p");
  SetDirty();
  auto* run = dynamic_cast<CT_r*>(paragraph->FindItem(u"a:r"));
  if (!run) return 1;
  DeleteFollowingRuns(*paragraph, run);
  paragraph->SetDirty();
  const std::u16string clean = CleanHostText(text);
  // Only text and CDATA entries are taken out, again from the back because each removal shifts the
  // entries behind it; comments inside the element stay.
  if (CT_t* element = run->t) {
    // A text split by comments or CDATA is replaced whole.
    for (int i = element->GetChildEntryCount() - 1; i >= 0; --i) {
      const CXlsxBase* entry = element->GetChildEntry(i);
      if (entry->GetKind() == CXlsxBase::kTextNode || entry->GetKind() == CXlsxBase::kCData) element->RemoveChildAt(i);
    }
    element->SetText(clean);
  } else {
    // A run without text element would lose the value: it gets one.
    auto* created = static_cast<CT_t*>(AppendDrawingChild(*run, std::make_unique<CT_t>()));
    // The drawing name is right here without a check, since the run was found as "a:r" and its
    // table knows the text element as "a:t".
    created->SetName(u"a:t");
    created->SetText(clean);
    // The append call is not told about the member, so t is set by hand; without this GetRunText
    // would still return an empty string.
    run->t = created;
  }
  return 1;
}

// The shared members of the classes above, now that their read tables are
// complete.
#include "model/drawing/drawing_class_read.h"

// These definitions pair with the extern template lines in the header. A class added there needs
// its line here too, or uses of its shared members have nothing to link against.
template class CDrawingClass<CT_txBody>;
template class CDrawingClass<CT_bodyPr>;
template class CDrawingClass<CT_lstStyle>;
template class CDrawingClass<CT_p>;
template class CDrawingClass<CT_pPr>;
template class CDrawingClass<CT_rPr>;
template class CDrawingClass<CT_latin>;
template class CDrawingClass<CT_t>;
template class CDrawingClass<CT_r>;
