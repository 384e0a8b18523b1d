// The attribute object: each member one engine call through the error
// path; number formats translated from their Japanese words first.
#include "host/xls_attr.h"

#include "engine/xls_interface.h"
#include "host/arg_readers.h"
#include "host/sheetcast_interface.h"

namespace cf::host {

namespace {

using A = IXlsAttr;
constexpr DispatchParam kLineParams[] = {{u"nBorderStyle", VT_I4}, OptionalParam(u"vColor", VT_VARIANT)};
// All three arguments may be left out; Box then supplies the defaults.
constexpr DispatchParam kBoxParams[] = {OptionalParam(u"vBorderStyle", VT_VARIANT),
                                        OptionalParam(u"vBoxType", VT_VARIANT), OptionalParam(u"vColor", VT_VARIANT)};
// Each entry ties a name and a DISPID, 600 to 621, to one method, and its parameter list must
// match that method's signature.
constexpr DispatchMember kAttrMembers[] = {
    DispPut<&A::put_Format>(u"Format", 600, kPutText),
    DispPut<&A::put_FontName>(u"FontName", 601, kPutText),
    DispPut<&A::put_FontPoint>(u"FontPoint", 602, kPutDouble),
    DispPut<&A::put_FontColor>(u"FontColor", 603, kPutLong),
    DispPut<&A::put_FontStyle>(u"FontStyle", 604, kPutLong),
    DispPut<&A::put_FontULine>(u"FontULine", 605, kPutLong),
    DispMethod<&A::LineTop>(u"LineTop", 606, kLineParams),
    DispMethod<&A::LineBottom>(u"LineBottom", 607, kLineParams),
    DispMethod<&A::LineLeft>(u"LineLeft", 608, kLineParams),
    DispMethod<&A::LineRight>(u"LineRight", 609, kLineParams),
    DispMethod<&A::LineLeftUp>(u"LineLeftUp", 610, kLineParams),
    DispMethod<&A::LineRightUp>(u"LineRightUp", 611, kLineParams),
    DispPut<&A::put_Pattern>(u"Pattern", 612, kPutLong),
    DispPut<&A::put_ForeColor>(u"ForeColor", 613, kPutLong),
    DispPut<&A::put_BackColor>(u"BackColor", 614, kPutLong),
    DispPut<&A::put_PosHorz>(u"PosHorz", 615, kPutLong),
    DispPut<&A::put_PosVert>(u"PosVert", 616, kPutLong),
    DispPut<&A::put_PosTurn>(u"PosTurn", 617, kPutLong),
    DispPut<&A::put_OverReturn>(u"OverReturn", 618, kPutFlag),
    DispPut<&A::put_Fit>(u"Fit", 619, kPutFlag),
    DispPut<&A::put_Joint>(u"Joint", 620, kPutFlag),
    DispMethod<&A::Box>(u"Box", 621, kBoxParams),
};

// The colour words a bracketed section may hold, in the order they are
// replaced, and the general format's name.
struct Word {
  // The views point at string literals, which live as long as the program.
  std::u16string_view from, to;
};
// The replacements are plain Latin words, so no later entry can match what an earlier one wrote. 色
// stands for the numbered colours: [色3] becomes [Color3].
constexpr Word kColorWords[] = {{u"赤", u"Red"},    {u"色", u"Color"}, {u"青", u"Blue"},
                                {u"緑", u"Green"},  {u"黄", u"Yellow"}, {u"白", u"White"},
                                {u"黒", u"Black"},  {u"水", u"Cyan"},  {u"紫", u"Magenta"}};
// Both cases of the letter are listed because the comparison is exact.
constexpr std::u16string_view kGeneralWords[] = {u"G/標準", u"g/標準"};
constexpr std::u16string_view kGeneral = u"General";

// The search resumes after the inserted text, so a replacement is never scanned again. `from` must
// not be empty, since an empty text would be found at every step.
void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The code units of the character at `i` (a surrogate pair is one character).
size_t CharacterAt(std::u16string_view text, size_t i) {
  // Past the end there is no character, so a backslash that ends the format is copied alone.
  if (i >= text.size()) return 0;
  const char16_t c = text[i];
  // Both halves must be present and in range; a lone surrogate counts as one unit.
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) return 2;
  return 1;
}

}  // namespace

constinit const DispatchInterface kXlsAttrInterface{u"IXlsAttr", kIidIXlsAttr, kAttrMembers};

// Walks the format once from left to right, and each branch copies or translates one piece and
// moves `i` past it. For example, [赤]G/標準"赤" becomes [Red]General"赤": the bracketed word and the
// general name change, the quoted one does not.
std::u16string TranslateFormatWords(std::u16string_view format) {
  std::u16string out;
  // The extra room only saves reallocations, as translations are often longer: G/標準 has 4 units
  // and General has 7.
  out.reserve(format.size() + 16);
  size_t i = 0;
  while (i < format.size()) {
    const char16_t c = format[i];
    if (c == u'"') {
      // Quoted text, up to its closing quote (or the end of a broken code).
      const size_t close = format.find(u'"', i + 1);
      // `end` lies just past the closing quote. A doubled quote inside quoted text simply ends one
      // run and starts the next, so both are copied unchanged.
      const size_t end = close == std::u16string_view::npos ? format.size() : close + 1;
      out.append(format.substr(i, end - i));
      i = end;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      // A literal character, a space as wide as one, a fill character.
      const size_t n = 1 + CharacterAt(format, i + 1);
      // The marker and its character go out together, so a quote or bracket after a backslash does
      // not open quoted text or a section.
      out.append(format.substr(i, n));
      i += n;
    } else if (c == u'[') {
      const size_t close = format.find(u']', i + 1);
      if (close == std::u16string_view::npos) {
        out.append(format.substr(i));  // no section: the engine judges the code
        break;
      }
      // The text between the brackets, without them: for [赤] at i = 0, close is 2 and the section
      // is the one unit at index 1.
      std::u16string section(format.substr(i + 1, close - i - 1));
      // A currency or locale section ("[$¥-411]") holds text, not a colour.
      if (section.empty() || section.front() != u'$')
        for (const Word& w : kColorWords) ReplaceAll(section, w.from, w.to);
      out += u'[';
      out += section;
      out += u']';
      i = close + 1;
    } else {
      bool general = false;
      for (const std::u16string_view word : kGeneralWords) {
        // substr stops at the end of the format, so a shorter tail compares unequal instead of
        // reading too far.
        if (format.substr(i, word.size()) == word) {
          out += kGeneral;
          i += word.size();
          general = true;
          break;
        }
      }
      if (!general) {
        // One unit at a time is enough here: the two halves of a surrogate pair are copied by
        // successive passes.
        out += c;
        ++i;
      }
    }
  }
  return out;
}

}  // namespace cf::host

using namespace cf::host;

// Attach takes over the new object without adding a reference, so the returned pointer is its
// owner.
cf::ComPtr<CXlsAttr> CXlsAttr::Create(ISheetcast* owner) { return cf::ComPtr<CXlsAttr>::Attach(new CXlsAttr(owner)); }

HRESULT CXlsAttr::put_Format(BSTR format) {
  // The translated text is held in a local because the engine call below receives only a pointer
  // into it.
  const std::u16string code = TranslateFormatWords(cf::BstrView(format));
  return Forward([&](IXlsObject& e) { return e.PutFormat(code.c_str()); });
}

HRESULT CXlsAttr::put_FontName(BSTR name) {
  // The name goes to the engine as given; only number formats are translated.
  return Forward([&](IXlsObject& e) { return e.PutFontName(name); });
}

HRESULT CXlsAttr::put_FontPoint(double points) {
  return Forward([&](IXlsObject& e) { return e.PutFontPoint(points); });
}

HRESULT CXlsAttr::put_FontColor(LONG color) {
  return Forward([&](IXlsObject& e) { return e.PutFontColor(color); });
}

HRESULT CXlsAttr::put_FontStyle(LONG style) {
  return Forward([&](IXlsObject& e) { return e.PutFontStyle(style); });
}

HRESULT CXlsAttr::put_FontULine(LONG underline) {
  return Forward([&](IXlsObject& e) { return e.PutFontULine(underline); });
}

// The six border members share this body, and `put` selects the engine method for the side. The
// owner is checked before the colour is read, so an object without an owner answers
// CO_E_OBJNOTCONNECTED even when the colour is unreadable.
HRESULT CXlsAttr::Line(HRESULT (IXlsObject::*put)(INT, INT), LONG borderStyle, const VARIANT& color) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  // kAutomaticColor is the fallback handed to the reader for a colour left out.
  const CArgBool c(&color, kAutomaticColor);
  if (c.Error()) return Report(c.Error());  // no cell changes
  return Forward([&](IXlsObject& e) { return (e.*put)(borderStyle, c.GetValue()); });
}

HRESULT CXlsAttr::LineTop(LONG borderStyle, VARIANT color) {
  return Line(&IXlsObject::PutLineTop, borderStyle, color);
}
HRESULT CXlsAttr::LineBottom(LONG borderStyle, VARIANT color) {
  return Line(&IXlsObject::PutLineBottom, borderStyle, color);
}
HRESULT CXlsAttr::LineLeft(LONG borderStyle, VARIANT color) {
  return Line(&IXlsObject::PutLineLeft, borderStyle, color);
}
HRESULT CXlsAttr::LineRight(LONG borderStyle, VARIANT color) {
  return Line(&IXlsObject::PutLineRight, borderStyle, color);
}
HRESULT CXlsAttr::LineLeftUp(LONG borderStyle, VARIANT color) {
  return Line(&IXlsObject::PutLineLeftUp, borderStyle, color);
}
HRESULT CXlsAttr::LineRightUp(LONG borderStyle, VARIANT color) {
  return Line(&IXlsObject::PutLineRightUp, borderStyle, color);
}

HRESULT CXlsAttr::put_Pattern(LONG pattern) {
  return Forward([&](IXlsObject& e) { return e.PutPattern(pattern); });
}
HRESULT CXlsAttr::put_ForeColor(LONG color) {
  return Forward([&](IXlsObject& e) { return e.PutForeColor(color); });
}
HRESULT CXlsAttr::put_BackColor(LONG color) {
  return Forward([&](IXlsObject& e) { return e.PutBackColor(color); });
}
HRESULT CXlsAttr::put_PosHorz(LONG position) {
  return Forward([&](IXlsObject& e) { return e.PutPosHorz(position); });
}
HRESULT CXlsAttr::put_PosVert(LONG position) {
  return Forward([&](IXlsObject& e) { return e.PutPosVert(position); });
}
HRESULT CXlsAttr::put_PosTurn(LONG turn) {
  return Forward([&](IXlsObject& e) { return e.PutPosTurn(turn); });
}

// The flags reach the engine as 1 or 0, whatever true value a caller uses.
HRESULT CXlsAttr::put_OverReturn(VARIANT_BOOL wrap) {
  // VARIANT_TRUE is -1, so the comparison turns it into 1 where passing it straight on would give
  // -1.
  return Forward([&](IXlsObject& e) { return e.PutOverReturn(wrap != 0 ? 1 : 0); });
}
HRESULT CXlsAttr::put_Fit(VARIANT_BOOL shrink) {
  return Forward([&](IXlsObject& e) { return e.PutFit(shrink != 0 ? 1 : 0); });
}
HRESULT CXlsAttr::put_Joint(VARIANT_BOOL merge) {
  return Forward([&](IXlsObject& e) { return e.PutJoint(merge != 0 ? 1 : 0); });
}

// All three arguments are read before the engine is called, so one bad argument leaves the cells
// as they were. The first error in the order style, type, colour is the one reported.
HRESULT CXlsAttr::Box(VARIANT borderStyle, VARIANT boxType, VARIANT color) {
  if (!m_owner) return CO_E_OBJNOTCONNECTED;
  // An omitted style or type falls back to 0, an omitted colour to kAutomaticColor.
  const CArgBool style(&borderStyle, 0), type(&boxType, 0), c(&color, kAutomaticColor);
  // An argument that cannot be read is refused, not taken as its default.
  for (const CArgBool* arg : {&style, &type, &c})
    if (arg->Error()) return Report(arg->Error());
  return Forward([&](IXlsObject& e) { return e.PutBox(style.GetValue(), type.GetValue(), c.GetValue()); });
}
