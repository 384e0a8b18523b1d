// The style sheet: values read as the file means them, write-back only when
// changed with counts refreshed, every corpus styles part back unchanged,
// and find-or-add of every kind of entry: equal records reuse, near-equal
// ones do not, new entries read back (also in openpyxl) as they were given.
#include "model/workbook/styles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/package.h"
#include "model/workbook/enum_tables.h"
#include "platform/win/text.h"
#include "tests/model/workbook/element_test_support.h"
#include "tests/support/test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::Canonical;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// Expected positions in the tests are counted from this text: a new font lands at 4, a new fill or
// border at 2, a new cell format at 3. Adding an entry here shifts them. Tests also depend on its
// odd spots: fonts says count 3 but holds four, number format 2 carries a code that is not the
// built-in one, and booleans come as 0, 1, true and false.
constexpr char kStyles[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"42\" formatCode=\"#,##0 &quot;x&quot;\"/>"
    "<numFmt numFmtId=\"2\" formatCode=\"0.000\"/></numFmts>"
    "<fonts count=\"3\">"
    "<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family val=\"2\"/><scheme val=\"minor\"/></font>"
    "<font><b val=\"0\"/><sz val=\"10\"/><name val=\"Arial\"/></font>"
    "<font><b/><i val=\"true\"/><u/><strike val=\"false\"/><sz val=\"12.5\"/><color rgb=\"FFFF0000\"/>"
    "<name val=\"Arial\"/></font>"
    "<font><u val=\"double\"/><color auto=\"true\"/><name val=\"Arial\"/><vertAlign val=\"superscript\"/></font>"
    "</fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF00FF00\"/><bgColor indexed=\"64\"/></patternFill></fill>"
    "</fills>"
    "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
    "<border diagonalUp=\"0\" diagonalDown=\"1\"><left style=\"thin\"><color indexed=\"64\"/></left>"
    "<right><color rgb=\"FF00FF00\"/></right><top style=\"medium\"/><bottom/><diagonal style=\"thin\"/></border>"
    "</borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"true\" applyAlignment=\"0\">"
    "<alignment vertical=\"center\" wrapText=\"0\" shrinkToFit=\"1\"/></xf>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyProtection=\"1\">"
    "<protection hidden=\"1\"/></xf></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "<dxfs count=\"0\"/>"
    "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
    "<colors><themeColors><rgbColor rgb=\"FFFFFFFF\"/><rgbColor rgb=\"FF000000\"/></themeColors></colors>"
    "<extLst><ext uri=\"{46F421CA-312F-682F-3DD2-61675219B42D}\"><x/></ext></extLst>"
    "</styleSheet>";

// One loaded style sheet with the package around it. styles is declared after zip, so it is
// destroyed first, while the package it was loaded from still exists.
struct Sheet {
  CXlsxZip zip;
  CXmlsEntry* part = nullptr;
  CXlsxStyles styles;
  // Stays null when the part could not be added, which is why the tests assert on it before they
  // touch a list.
  CT_styleSheet* model = nullptr;

  // Load is given only the root element, so the part is handed over separately with SetPart. Both
  // come before a test calls Save and then looks at the part.
  explicit Sheet(const char* xml = kStyles) {
    part = AddPart(zip, "xl/styles.xml", xml);
    if (!part) return;
    styles.Load(part->GetRoot());
    styles.SetPart(part);
    model = styles.GetModel();
  }
};

// ----------------------------------------------------------- reading

TEST(Styles, FontFlagsAreBooleansWithTheirDefaults) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  ASSERT_NE(s.model->m_fonts, nullptr);
  // Four is the number of font elements found, not the count attribute, which says 3 in this text.
  ASSERT_EQ(s.model->m_fonts->GetItemCount(), 4);
  const FontRecord& plain = s.model->m_fonts->GetItem(1)->m_record;
  EXPECT_EQ(plain.bold, 0);  // val="0" is not bold
  EXPECT_EQ(plain.name.View(), u"Arial");
  EXPECT_EQ(plain.size, 10.0);
  const FontRecord& styled = s.model->m_fonts->GetItem(2)->m_record;
  EXPECT_EQ(styled.bold, 1);
  EXPECT_EQ(styled.italic, 1);  // "true"
  // A u element without a val reads as 1, a single underline, while "double" reads as 2 in the
  // next font. Underline is a number and not a flag.
  EXPECT_EQ(styled.underline, 1);
  EXPECT_EQ(styled.strike, 0);  // "false"
  EXPECT_EQ(styled.size, 12.5);
  // setFlags tells in which form the file gave the colour. Comparing the whole value also shows
  // that no second form was marked as set.
  EXPECT_EQ(styled.color.setFlags, ColorRecord::kRgb);
  EXPECT_EQ(styled.color.rgb, 0xFFFF0000u);
  const FontRecord& other = s.model->m_fonts->GetItem(3)->m_record;
  EXPECT_EQ(other.underline, 2);
  EXPECT_EQ(other.vertAlign, 2);
  EXPECT_EQ(other.color.setFlags, ColorRecord::kAuto);
  EXPECT_EQ(other.color.autoColor, 1);  // auto="true"
  const FontRecord& first = s.model->m_fonts->GetItem(0)->m_record;
  // The expected number comes from the enum parser, so this check does not depend on how the font
  // schemes are numbered.
  EXPECT_EQ(first.scheme, ParseFontScheme(u"minor"));
  EXPECT_EQ(first.family, 2);
  EXPECT_EQ(first.color.setFlags, ColorRecord::kTheme);
}

TEST(Styles, CellFormatsKeepWhatTheyShow) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  ASSERT_NE(s.model->m_cellXfs, nullptr);
  // Format 1 mixes an apply attribute that is on with one that is off. The whole flag word is
  // compared, so applyAlignment="0" must leave no bit behind.
  const XfRecord& font = s.model->m_cellXfs->GetItem(1)->m_record;
  EXPECT_EQ(font.applyFlags, XfRecord::kApplyFont);  // "true" applies; "0" does not
  // The alignment child counts although applyAlignment is "0".
  EXPECT_EQ(font.alignment.vertical, ParseVerticalAlignment(u"center"));
  EXPECT_EQ(font.alignment.wrapText, 0);
  EXPECT_EQ(font.alignment.shrinkToFit, 1);
  // protection is kept beside the values locked and hidden. It is 0 here, where the format has no
  // protection child, and 1 for format 2, whose child gives only hidden.
  EXPECT_EQ(font.protection, 0);
  const XfRecord& hidden = s.model->m_cellXfs->GetItem(2)->m_record;
  EXPECT_EQ(hidden.protection, 1);
  EXPECT_EQ(hidden.locked, 1);  // absent: locked
  EXPECT_EQ(hidden.hidden, 1);
  // Cell style formats and cell formats answer to the same calls, but the lists differ when
  // written: entries of cellStyleXfs carry no xfId, entries of cellXfs do.
  EXPECT_TRUE(s.model->m_cellStyleXfs->IsStyleFormats());
  EXPECT_FALSE(s.model->m_cellXfs->IsStyleFormats());
}

TEST(Styles, BordersFillsAndNumberFormats) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  const BorderRecord& b = s.model->m_borders->GetItem(1)->m_record;
  EXPECT_EQ(b.flags, BorderRecord::kDiagonalDown);  // diagonalUp="0" sets nothing
  EXPECT_EQ(b.left.style, ParseBorderStyle(u"thin"));
  EXPECT_EQ(b.left.color.setFlags, ColorRecord::kIndexed);
  EXPECT_EQ(b.left.color.indexed, 64);
  // A colour without a style is no line.
  EXPECT_EQ(b.right, BorderLineRecord());
  EXPECT_EQ(b.top.style, ParseBorderStyle(u"medium"));
  // The opposite case to the right side: a style without a colour is still a line, and its colour
  // simply has nothing set.
  EXPECT_EQ(b.top.color.setFlags, 0u);
  const FillRecord& f = s.model->m_fills->GetItem(1)->m_record;
  EXPECT_EQ(f.patternType, ParsePatternType(u"solid"));
  EXPECT_EQ(f.foreground.rgb, 0xFF00FF00u);
  EXPECT_EQ(f.background.indexed, 64);
  ASSERT_EQ(s.model->m_numFmts->GetItemCount(), 2);
  // GetItem takes a position and not an id: position 0 holds id 42. Cell formats refer to number
  // formats by this id.
  EXPECT_EQ(s.model->m_numFmts->GetItem(0)->m_id, 42);
  EXPECT_EQ(s.model->m_numFmts->GetItem(0)->m_key.text.View(), u"#,##0 \"x\"");
  EXPECT_EQ(s.model->m_cellStyles->GetItem(0)->m_record.builtinId, 0);
  // The file has no hidden attribute here. It reads as -1, so an absent value stays distinct from
  // a written 0, such as the builtinId above.
  EXPECT_EQ(s.model->m_cellStyles->GetItem(0)->m_record.hidden, -1);
}

TEST(Styles, BuiltinNumberFormats) {
  EXPECT_EQ(std::u16string(GetBuiltinNumFmtCode(31)), u"yyyy\"年\"m\"月\"d\"日\"");
  EXPECT_EQ(std::u16string(GetBuiltinNumFmtCode(13)), u"# ?\?/??");
  EXPECT_EQ(std::u16string(GetBuiltinNumFmtCode(5)), u"\"\\\"#,##0;\"\\\"\\-#,##0");
  // Only the last character is checked: the code ends in a space, which must not be trimmed.
  EXPECT_EQ(std::u16string(GetBuiltinNumFmtCode(41)).back(), u' ');
  // Ids without a built-in code give null, including 0, ids in gaps such as 27, and negative ones.
  // A caller has to test for null before making a string of the result, as std::u16string cannot
  // be built from a null pointer.
  EXPECT_EQ(GetBuiltinNumFmtCode(0), nullptr);
  EXPECT_EQ(GetBuiltinNumFmtCode(27), nullptr);
  EXPECT_EQ(GetBuiltinNumFmtCode(59), nullptr);
  EXPECT_EQ(GetBuiltinNumFmtCode(-1), nullptr);
}

// ----------------------------------------------------------- write-back

TEST(Styles, CleanSheetIsNotWrittenAndFindsChangeNothing) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  // The record is copied out and looked up by value, so getting 1 back means the comparison
  // matched an entry read from the file.
  XfRecord existing = s.model->m_cellXfs->GetItem(1)->m_record;
  EXPECT_EQ(s.model->m_cellXfs->FindOrAddXf(&existing), 1);
  FontRecord font = s.model->m_fonts->GetItem(2)->m_record;
  EXPECT_EQ(s.model->m_fonts->FindOrAddFont(&font), 2);
  // Save returns 1 also when there was nothing to write. The return value therefore cannot show
  // whether the part was touched, and the document's modified state is checked as well.
  ASSERT_EQ(s.styles.Save(), 1);
  EXPECT_FALSE(s.part->GetDocument().IsModified());
}

TEST(Styles, RewrittenSheetKeepsEverythingAndRefreshesChangedCounts) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  // Only the name is set. The written font below has a name child and nothing else, so values left
  // at their defaults produce no elements.
  FontRecord font;
  font.name = cf::Bstr(u"Courier");
  EXPECT_EQ(s.model->m_fonts->FindOrAddFont(&font), 4);
  EXPECT_TRUE(s.model->IsDirty());
  ASSERT_EQ(s.styles.Save(), 1);
  // The expectation is the canonical form of the input with two edits: the new count and the new
  // font. If the searched text were no longer there, find would give npos, and replace or insert
  // would throw std::out_of_range before the comparison is reached.
  std::string expected = CanonicalOf(kStyles);
  // fonts count="3" held four fonts; now five, and the count says so.
  expected.replace(expected.find("fonts {http://schemas.openxmlformats.org/spreadsheetml/2006/main} count=\"3\""),
                   std::string("fonts {http://schemas.openxmlformats.org/spreadsheetml/2006/main} count=\"3\"").size(),
                   "fonts {http://schemas.openxmlformats.org/spreadsheetml/2006/main} count=\"5\"");
  const std::string written = CanonicalOf(Serialized(*s.part));
  const std::string newFont =
      "    <font {http://schemas.openxmlformats.org/spreadsheetml/2006/main}\n"
      "      <name {http://schemas.openxmlformats.org/spreadsheetml/2006/main} val=\"Courier\"\n";
  // Inserting in front of the fills element puts the new font last among the children of fonts,
  // where index 4 says it is. The leading spaces in newFont follow the nesting depth of the
  // canonical form.
  expected.insert(expected.find("  <fills"), newFont);
  // Comparing the whole sheet also covers what no call touched: theme colours, the extension list,
  // table style defaults and the counts of the other lists must come through the rewrite.
  EXPECT_EQ(written, expected);
}

TEST(Styles, NewNumFmtsComesFirstWithoutCount) {
  Sheet s("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<fonts count=\"1\"><font><name val=\"A\"/></font></fonts></styleSheet>");
  ASSERT_NE(s.model, nullptr);
  ASSERT_EQ(s.model->m_numFmts, nullptr);
  // The list is created once. A second call gives null and not the existing list, so code that
  // needs number formats has to look at m_numFmts first and call this only when it is null.
  CT_numFmts* numFmts = s.model->AddNumFmts();
  ASSERT_NE(numFmts, nullptr);
  EXPECT_EQ(s.model->AddNumFmts(), nullptr);
  // An id of 0 means that the caller names no id and the code decides. This code is not built in
  // and the list is empty, so it gets 164, the first custom id.
  ValueTextRecord code{0, cf::Bstr(u"0.0000")};
  EXPECT_EQ(numFmts->FindOrAddNumFmt(&code), 0);
  ASSERT_EQ(s.styles.Save(), 1);
  // The schema fixes the order of the children of styleSheet with numFmts at the front, so the new
  // list must stand before fonts although it was added later. The untouched fonts list keeps its
  // count.
  EXPECT_EQ(CanonicalOf(Serialized(*s.part)),
            CanonicalOf("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0000\"/></numFmts>"
                        "<fonts count=\"1\"><font><name val=\"A\"/></font></fonts></styleSheet>"));
}

TEST(Styles, EveryCorpusStylesPartComesBackEqual) {
  CF_REQUIRE_SHARED();
  int parts = 0;
  for (const std::string& file : cf::test::CorpusFiles("excel")) {
    SCOPED_TRACE(file);
    CXlsxZip zip;
    ASSERT_EQ(zip.Open(cf::U16(file)), 1);
    CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/styles.xml");
    // A book without this part is passed over, not failed. The number of parts handled is checked
    // after the loop, so a run that found hardly any files cannot pass.
    if (!part) continue;
    ++parts;
    // Taken before anything is loaded or saved, because the later Save rewrites this same part.
    const std::string original = Canonical(part->GetRoot());
    CXlsxStyles styles(part->GetRoot());
    styles.SetPart(part);
    ASSERT_NE(styles.GetModel(), nullptr);
    // Untouched: the part is left as read.
    ASSERT_EQ(styles.Save(), 1);
    EXPECT_FALSE(part->GetDocument().IsModified());
    // Every format found again at its own place, nothing added.
    CT_styleSheet& m = *styles.GetModel();
    if (m.m_cellXfs) {
      for (int i = 0; i < m.m_cellXfs->GetItemCount(); ++i) {
        // A copy and not a reference, since the call may add to the list the record comes from,
        // and the values are needed again for the comparison.
        const XfRecord r = m.m_cellXfs->GetItem(i)->m_record;
        const int found = m.m_cellXfs->FindOrAddXf(&r);
        // Records are compared and not positions. Where a file lists the same format twice, the
        // first of them is found, so found may be smaller than i.
        EXPECT_EQ(m.m_cellXfs->GetItem(found)->m_record, r);
      }
    }
    // Adding an entry marks the sheet dirty, so this one check shows that the whole loop only
    // found existing formats.
    EXPECT_FALSE(m.IsDirty());
    // Rewritten whole, it reads the same.
    m.SetDirtyTree();
    // The sheet is marked dirty just before this call. Without that, Save would leave the part
    // alone as it did above, and the comparison would only hold the text read against itself.
    ASSERT_EQ(styles.Save(), 1);
    EXPECT_EQ(CanonicalOf(Serialized(*part)), original);
  }
  EXPECT_GT(parts, 100);
}

// ----------------------------------------------------------- find-or-add

TEST(StylesFind, EqualRecordsReuseTheirEntry) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  CT_styleSheet& m = *s.model;
  FontRecord font;
  font.name = cf::Bstr(u"Meiryo");
  font.size = 9;
  font.bold = 1;
  font.color.SetRgb(0x123456);
  const int f = m.m_fonts->FindOrAddFont(&font);
  EXPECT_EQ(f, 4);
  EXPECT_EQ(m.m_fonts->FindOrAddFont(&font), f);
  FillRecord fill;
  fill.patternType = ParsePatternType(u"solid");
  fill.foreground.SetRgb(0xFFEE00);
  const int fi = m.m_fills->FindOrAddFill(&fill);
  EXPECT_EQ(fi, 2);
  EXPECT_EQ(m.m_fills->FindOrAddFill(&fill), fi);
  BorderRecord border;
  border.bottom.style = ParseBorderStyle(u"double");
  const int b = m.m_borders->FindOrAddBorder(&border);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(m.m_borders->FindOrAddBorder(&border), b);
  ValueTextRecord code{0, cf::Bstr(u"0.0%")};
  const int n = m.m_numFmts->FindOrAddNumFmt(&code);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(m.m_numFmts->FindOrAddNumFmt(&code), n);
  // A format refers to its font, fill and border by list position, but to its number format by id.
  // That is why n is turned into m_id here, and why the four parts have to be added before the
  // format.
  XfRecord xf;
  xf.fontId = f;
  xf.fillId = fi;
  xf.borderId = b;
  xf.numFmtId = m.m_numFmts->GetItem(n)->m_id;
  xf.applyFlags = XfRecord::kApplyFont | XfRecord::kApplyFill | XfRecord::kApplyBorder | XfRecord::kApplyNumberFormat;
  const int x = m.m_cellXfs->FindOrAddXf(&xf);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(m.m_cellXfs->FindOrAddXf(&xf), x);
  // An engine colour (RGB) finds the file's ARGB with alpha FF.
  FontRecord red = m.m_fonts->GetItem(2)->m_record;
  // The copied colour is cleared first, so a match can only come from the value set next: 0xFF0000
  // has to equal the file's FFFF0000.
  red.color = ColorRecord();
  red.color.SetRgb(0xFF0000);
  EXPECT_EQ(m.m_fonts->FindOrAddFont(&red), 2);
  // Four fonts from the file and Meiryo. The red font matched entry 2 and added nothing.
  EXPECT_EQ(m.m_fonts->GetItemCount(), 5);
}

TEST(StylesFind, NearEqualRecordsAreDistinct) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  CT_styleSheet& m = *s.model;
  const XfRecord base = m.m_cellXfs->GetItem(0)->m_record;
  // Each differs from format 0 in one value.
  struct Case {
    const char* what;
    // Lambdas without captures convert to a plain function pointer, so a table row can carry its
    // own edit of the record.
    void (*change)(XfRecord&);
  };
  const Case cases[] = {
      {"numFmtId", [](XfRecord& r) { r.numFmtId = 14; }},
      {"fontId", [](XfRecord& r) { r.fontId = 1; }},
      {"fillId", [](XfRecord& r) { r.fillId = 1; }},
      {"borderId", [](XfRecord& r) { r.borderId = 1; }},
      {"apply", [](XfRecord& r) { r.applyFlags = XfRecord::kApplyFill; }},
      {"quotePrefix", [](XfRecord& r) { r.quotePrefix = 1; }},
      {"pivotButton", [](XfRecord& r) { r.pivotButton = 1; }},
      // Alignment counts without the apply flag.
      {"horizontal", [](XfRecord& r) { r.alignment.horizontal = 3; }},
      {"wrap", [](XfRecord& r) { r.alignment.wrapText = 1; }},
      {"locked", [](XfRecord& r) { r.protection = 1, r.locked = 1; }},
      {"unlocked", [](XfRecord& r) { r.protection = 1, r.locked = 0; }},
  };
  // Starts with the three formats of the file. Every index returned below must be new to this
  // list, so a case may equal neither a file format nor an earlier case.
  std::vector<int> seen = {0, 1, 2};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy per case, so changes do not pile up and each record differs from format 0 by
    // its own edit alone.
    XfRecord r = base;
    c.change(r);
    const int index = m.m_cellXfs->FindOrAddXf(&r);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), index), 0) << index;
    seen.push_back(index);
    // Asking again must give the same index. A value that counts in the comparison but is lost
    // when the entry is stored would fail here.
    EXPECT_EQ(m.m_cellXfs->FindOrAddXf(&r), index);
  }
  // Protection values count only where a format has protection.
  XfRecord noProtection = base;
  noProtection.locked = 0;
  noProtection.hidden = 1;
  EXPECT_EQ(m.m_cellXfs->FindOrAddXf(&noProtection), 0);

  // Font 1 is Arial at size 10 without a colour. The edits below show that names compare
  // case-sensitively, that half a point matters, and that a tint counts even where no colour is
  // set.
  const FontRecord font = m.m_fonts->GetItem(1)->m_record;
  const std::pair<const char*, void (*)(FontRecord&)> fonts[] = {
      {"name case", [](FontRecord& r) { r.name = cf::Bstr(u"arial"); }},
      {"size", [](FontRecord& r) { r.size = 10.5; }},
      {"bold", [](FontRecord& r) { r.bold = 1; }},
      {"underline", [](FontRecord& r) { r.underline = 2; }},
      {"theme", [](FontRecord& r) { r.color.SetTheme(1); }},
      {"tint", [](FontRecord& r) { r.color.SetTint(-0.25); }},
  };
  for (const auto& [what, change] : fonts) {
    SCOPED_TRACE(what);
    FontRecord r = font;
    change(r);
    // The size before the call is the index an appended entry gets. A result equal to it proves
    // that the font was added and not matched.
    const int count = m.m_fonts->GetItemCount();
    EXPECT_EQ(m.m_fonts->FindOrAddFont(&r), count);
  }
  BorderRecord border = m.m_borders->GetItem(1)->m_record;
  border.flags |= BorderRecord::kDiagonalUp;
  EXPECT_EQ(m.m_borders->FindOrAddBorder(&border), 2);
  // The original border is read again, so this case differs from it only in the colour index, 65
  // against 64, and not in the diagonal flag as well.
  border = m.m_borders->GetItem(1)->m_record;
  border.left.color.indexed = 65;
  EXPECT_EQ(m.m_borders->FindOrAddBorder(&border), 3);
}

TEST(StylesFind, NewFormatsAreWrittenAsTheirRecordsSay) {
  Sheet s("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<fonts count=\"1\"><font><name val=\"A\"/></font></fonts><fills count=\"0\"/><borders count=\"0\"/>"
          "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
          "<cellXfs count=\"0\"/><cellStyles count=\"0\"/></styleSheet>");
  ASSERT_NE(s.model, nullptr);
  CT_styleSheet& m = *s.model;
  // A record left at its defaults is a complete format. It is written with numFmtId, fontId,
  // fillId, borderId and xfId all 0.
  XfRecord plain;
  EXPECT_EQ(m.m_cellXfs->FindOrAddXf(&plain), 0);
  XfRecord aligned;
  aligned.fontId = 0;
  aligned.applyFlags = XfRecord::kApplyAlignment | XfRecord::kApplyProtection;
  aligned.alignment.horizontal = ParseHorizontalAlignment(u"center");
  aligned.alignment.wrapText = 1;
  aligned.protection = 1;
  aligned.locked = 0;
  aligned.pivotButton = 1;
  EXPECT_EQ(m.m_cellXfs->FindOrAddXf(&aligned), 1);
  // In cellStyleXfs, a format has no xfId, and asking twice finds it.
  XfRecord style;
  style.fontId = 0;
  style.fillId = 0;
  // The 5 points at nothing and is ignored in this list. If it took part in the comparison, the
  // stored entry without it would not match, and the second call would add a third format.
  style.xfId = 5;
  style.alignment.vertical = ParseVerticalAlignment(u"top");
  EXPECT_EQ(m.m_cellStyleXfs->FindOrAddXf(&style), 1);
  EXPECT_EQ(m.m_cellStyleXfs->FindOrAddXf(&style), 1);
  // A fill holds one pattern or one gradient; no image fill is made.
  FillRecord fill;
  // The record asks for a pattern, a gradient and an image at once. The pattern wins: the expected
  // text has a patternFill with its foreground and nothing of the other two.
  fill.patternType = ParsePatternType(u"solid");
  fill.gradientType = ParseGradientType(u"linear");
  fill.imageId = 3;
  fill.foreground.SetRgb(0x0000FF);
  EXPECT_EQ(m.m_fills->FindOrAddFill(&fill), 0);
  FillRecord gradient;
  gradient.gradientType = ParseGradientType(u"path");
  gradient.left = 0.5;
  // The gradient is written with all its numbers, including the three sides left at 0, and the
  // expected text gives them nine decimals.
  gradient.degree = 90;
  EXPECT_EQ(m.m_fills->FindOrAddFill(&gradient), 1);
  // Even a border without lines is an entry. It is written with its five empty side elements,
  // while vertical appears only in the next border, where it has a style.
  BorderRecord none;
  EXPECT_EQ(m.m_borders->FindOrAddBorder(&none), 0);
  BorderRecord box;
  box.flags = BorderRecord::kDiagonalUp;
  box.left.style = ParseBorderStyle(u"thin");
  box.left.color.SetArgb(0xFF0000FF);
  // This line has a style but no colour and is written with an empty color child. Read back, that
  // child must count as no colour set, or the later search for this border would add a new one.
  box.vertical.style = ParseBorderStyle(u"dashed");
  EXPECT_EQ(m.m_borders->FindOrAddBorder(&box), 1);
  FontRecord font;
  font.name = cf::Bstr(u"ＭＳ Ｐゴシック");
  font.size = 11;
  font.bold = 1;
  font.underline = 3;
  font.vertAlign = 9;  // not a name: not written
  font.color.SetTheme(1);
  font.color.SetTint(-0.25);
  font.charset = 128;
  EXPECT_EQ(m.m_fonts->FindOrAddFont(&font), 1);
  CellStyleRecord cs;
  cs.name = cf::Bstr(u"Mine");
  // Refers to the style format added above at position 1. The order matters, since a cell style
  // pointing past the end of cellStyleXfs is refused.
  cs.xfId = 1;
  cs.builtinId = 3;
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&cs), 0);
  ASSERT_EQ(s.styles.Save(), 1);
  // The lists that began with count 0 now state their real sizes. The new font's children stand in
  // the order size, colour, name, charset, bold, underline, and its tint has seventeen decimals.
  EXPECT_EQ(CanonicalOf(Serialized(*s.part)),
            CanonicalOf(
                "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                "<fonts count=\"2\"><font><name val=\"A\"/></font>"
                "<font><sz val=\"11\"/><color theme=\"1\" tint=\"-0.25000000000000000\"/>"
                "<name val=\"ＭＳ Ｐゴシック\"/><charset val=\"128\"/><b/><u val=\"singleAccounting\"/></font></fonts>"
                "<fills count=\"2\"><fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF0000FF\"/></patternFill></fill>"
                "<fill><gradientFill type=\"path\" left=\"0.500000000\" right=\"0.000000000\" top=\"0.000000000\""
                " bottom=\"0.000000000\" degree=\"90.000000000\"/></fill></fills>"
                "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
                "<border diagonalUp=\"1\"><left style=\"thin\"><color rgb=\"FF0000FF\"/></left><right/><top/><bottom/>"
                "<diagonal/><vertical style=\"dashed\"><color/></vertical></border></borders>"
                "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment vertical=\"top\"/></xf>"
                "</cellStyleXfs>"
                "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
                "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyAlignment=\"1\""
                " applyProtection=\"1\" pivotButton=\"1\"><alignment horizontal=\"center\" wrapText=\"1\"/>"
                "<protection locked=\"0\"/></xf></cellXfs>"
                "<cellStyles count=\"1\"><cellStyle name=\"Mine\" xfId=\"1\" builtinId=\"3\"/></cellStyles>"
                "</styleSheet>"));
  // Read again, every new entry is found where it was added.
  CXlsxStyles again(s.part->GetRoot());
  // This second model is loaded from the tree just saved and is never given a part. It serves for
  // searching only, to show that what was written reads back as the records that were asked for.
  CT_styleSheet& r = *again.GetModel();
  EXPECT_EQ(r.m_cellXfs->FindOrAddXf(&aligned), 1);
  EXPECT_EQ(r.m_cellStyleXfs->FindOrAddXf(&style), 1);
  // The fill was written with its pattern only: that is what it now is.
  FillRecord solid = fill;
  solid.gradientType = 0;
  solid.imageId = 0;
  EXPECT_EQ(r.m_fills->FindOrAddFill(&solid), 0);
  EXPECT_EQ(r.m_borders->FindOrAddBorder(&box), 1);
  // The 9 was never written, so the font read back has 0 here. With the 9 left in, the record
  // would no longer describe that entry.
  font.vertAlign = 0;
  EXPECT_EQ(r.m_fonts->FindOrAddFont(&font), 1);
  // Covers the finds above together: had one of them added an entry, the model would be dirty.
  EXPECT_FALSE(r.IsDirty());
}

TEST(StylesFind, RecordsThatCannotBeAdded) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  CT_styleSheet& m = *s.model;
  EXPECT_EQ(m.m_cellXfs->FindOrAddXf(nullptr), -1);
  EXPECT_EQ(m.m_fonts->FindOrAddFont(nullptr), -1);
  // A size alone does not make a font. The name is required, and a record without one is refused
  // with -1, like a null pointer.
  FontRecord nameless;
  nameless.size = 11;
  EXPECT_EQ(m.m_fonts->FindOrAddFont(&nameless), -1);
  EXPECT_EQ(m.m_fills->FindOrAddFill(nullptr), -1);
  EXPECT_EQ(m.m_borders->FindOrAddBorder(nullptr), -1);
  EXPECT_EQ(m.m_numFmts->FindOrAddNumFmt(nullptr), -1);
  // A cell style always has a name and points at a cell style format.
  CellStyleRecord style;
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&style), -1);
  // Asked a second time to show that the refused record left nothing behind which a later search
  // could find.
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&style), -1);
  style.name = cf::Bstr(u"Good");
  // With one entry in cellStyleXfs, 0 is the only valid position. The same record is accepted at 1
  // in the list once xfId is 0.
  style.xfId = 1;  // cellStyleXfs holds one
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&style), -1);
  style.xfId = 0;
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&style), 1);
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&style), 1);
  // Only the name is given, and the file's own Normal style comes back at 0, so no second style of
  // that name is made.
  CellStyleRecord normal;
  normal.name = cf::Bstr(u"Normal");
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&normal), 0);
  // Normal and Good. Together with the unchanged font count this shows that the refused calls
  // added nothing.
  EXPECT_EQ(m.m_cellStyles->GetItemCount(), 2);
  EXPECT_EQ(m.m_fonts->GetItemCount(), 4);
}

TEST(StylesFind, NumberFormatIds) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  CT_numFmts& n = *s.model->m_numFmts;
  struct Case {
    // 0 stands for no id given, so the search goes by code. An id that is already in the list is
    // found by the id alone, even with an empty code.
    int32_t id;
    const char16_t* code;
    int position;  // -1: refused
    int32_t newId;
  };
  // The cases share one list and run in order, so later rows build on earlier ones: "0.00" takes
  // 164, the date code 165 and "0.0" 166. Moving a row changes the positions and ids expected
  // after it.
  const Case cases[] = {
      {42, u"", 0, 42},                // present by id
      {14, u"", -1, 0},                // a built-in id that is not present
      {0, u"", -1, 0},                 // no id, no code
      {0, u"#,##0 \"x\"", 0, 42},      // present by code
      {0, u"0.00", 2, 164},            // "0.00" is built-in 2, but 2 is taken here
      {0, u"0%", 3, 9},                // built-in, free, the same in every locale
      {0, u"yyyy/m/d", 4, 165},        // built-in 14 means another thing elsewhere
      {0, u"@", 5, 49},
      {200, u"0.0", 6, 166},           // an unknown id past 57 goes by code
      {0, u"0.0", 6, 166},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cf::U8(c.code));
    ValueTextRecord r{c.id, cf::Bstr(c.code)};
    EXPECT_EQ(n.FindOrAddNumFmt(&r), c.position);
    // A refused record has no position, so there is no item whose id could be checked.
    if (c.position >= 0) {
      EXPECT_EQ(n.GetItem(c.position)->m_id, c.newId);
    }
  }
  // The built-in ids 9 and 49 joined the list after 164 and 165 were given out, yet the highest id
  // is that of the last custom code.
  EXPECT_EQ(n.GetHighestId(), 166);
}

TEST(StylesFind, CustomIdsNeverLandOnBuiltinIds) {
  // A Japanese template lists 41 to 44 only: the next id is not 45.
  Sheet s("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"4\">"
          "<numFmt numFmtId=\"41\" formatCode=\"a\"/><numFmt numFmtId=\"42\" formatCode=\"b\"/>"
          "<numFmt numFmtId=\"43\" formatCode=\"c\"/><numFmt numFmtId=\"44\" formatCode=\"d\"/></numFmts></styleSheet>");
  ASSERT_NE(s.model, nullptr);
  CT_numFmts& n = *s.model->m_numFmts;
  ValueTextRecord code{0, cf::Bstr(u"0.0\"kg\"")};
  EXPECT_EQ(n.FindOrAddNumFmt(&code), 4);
  // The highest id in this file is 44, but counting on from there would run into the built-in
  // range. Custom ids therefore start at 164 at the lowest.
  EXPECT_EQ(n.GetItem(4)->m_id, 164);
  Sheet high("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
             "<numFmt numFmtId=\"180\" formatCode=\"a\"/></numFmts></styleSheet>");
  ASSERT_NE(high.model, nullptr);
  // A built-in code added after a high custom id does not lower the next one.
  ValueTextRecord builtin{0, cf::Bstr(u"0.00")};
  // Here id 2 is free, so "0.00" gets its built-in id. In the shared sheet above that id is taken
  // by another code, and the same text becomes a custom format.
  EXPECT_EQ(high.model->m_numFmts->FindOrAddNumFmt(&builtin), 1);
  EXPECT_EQ(high.model->m_numFmts->GetItem(1)->m_id, 2);
  EXPECT_EQ(high.model->m_numFmts->FindOrAddNumFmt(&code), 2);
  // One above 180, the highest id in the file, and not one above the 2 that was added last.
  EXPECT_EQ(high.model->m_numFmts->GetItem(2)->m_id, 181);
}

TEST(StylesFind, OfEqualEntriesTheFirstIsFound) {
  Sheet s("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><fonts count=\"3\">"
          "<font><name val=\"B\"/></font><font><name val=\"A\"/></font><font><name val=\"A\"/></font>"
          "</fonts></styleSheet>");
  ASSERT_NE(s.model, nullptr);
  FontRecord a;
  a.name = cf::Bstr(u"A");
  // Fonts 1 and 2 are equal. A lookup table in which later entries replace earlier ones would
  // answer 2 here.
  EXPECT_EQ(s.model->m_fonts->FindOrAddFont(&a), 1);
  EXPECT_EQ(s.model->m_fonts->GetItemCount(), 3);
}

TEST(StylesFind, IndexFollowsItemsAddedElsewhere) {
  Sheet s;
  ASSERT_NE(s.model, nullptr);
  CT_fonts& fonts = *s.model->m_fonts;
  FontRecord r = fonts.GetItem(0)->m_record;
  EXPECT_EQ(fonts.FindOrAddFont(&r), 0);  // the index is built
  // A font put in without the index: the next find rebuilds it.
  auto extra = std::make_unique<CT_font>();
  // A font made by hand needs its element name set before it goes into the list.
  extra->SetName(u"font");
  extra->m_record.name = cf::Bstr(u"Elsewhere");
  // Position -1 appends, which puts the font at 4, behind the four from the file.
  fonts.InsertAt(std::move(extra), -1);
  FontRecord elsewhere;
  elsewhere.name = cf::Bstr(u"Elsewhere");
  // A stale index would miss this font and add a second one at 5. The count of five at the end
  // rules that out, and the search for r shows that old entries survive the rebuild.
  EXPECT_EQ(fonts.FindOrAddFont(&elsewhere), 4);
  EXPECT_EQ(fonts.FindOrAddFont(&r), 0);
  EXPECT_EQ(fonts.GetItemCount(), 5);
}

// After a series of find-or-add calls on a real book, the saved book passes
// the checker and openpyxl reads every added entry with the values given.
TEST(StylesFind, AddedFormatsReadBackInOpenpyxl) {
  CF_REQUIRE_SHARED();
  const std::string book = cf::test::SharedDir() + "/corpus/excel/format23.xlsx";
  CXlsxZip zip;
  ASSERT_EQ(zip.Open(cf::U16(book)), 1);
  CXmlsEntry* part = zip.FindEntry(nullptr, u"xl/styles.xml");
  ASSERT_NE(part, nullptr);
  CXlsxStyles styles(part->GetRoot());
  styles.SetPart(part);
  CT_styleSheet& m = *styles.GetModel();
  ASSERT_NE(m.m_fonts, nullptr);
  // AddNumFmts only gives a list where there is none, and the id 164 expected below depends on
  // that list starting empty. Another book in place of this one has to meet the same condition.
  ASSERT_EQ(m.m_numFmts, nullptr);
  CT_numFmts* numFmts = m.AddNumFmts();
  ASSERT_NE(numFmts, nullptr);

  FontRecord font;
  font.name = cf::Bstr(u"Arial");
  font.size = 14;
  font.bold = 1;
  font.italic = 1;
  font.underline = 2;
  font.color.SetRgb(0x3366FF);
  const int fontId = m.m_fonts->FindOrAddFont(&font);
  FillRecord fill;
  fill.patternType = ParsePatternType(u"solid");
  fill.foreground.SetRgb(0xFFFF00);
  const int fillId = m.m_fills->FindOrAddFill(&fill);
  BorderRecord border;
  border.flags = BorderRecord::kDiagonalUp;
  border.top.style = ParseBorderStyle(u"medium");
  border.top.color.SetRgb(0x00FF00);
  border.bottom.style = ParseBorderStyle(u"dotted");
  const int borderId = m.m_borders->FindOrAddBorder(&border);
  ValueTextRecord code{0, cf::Bstr(u"#,##0.000\"円\"")};
  const int numFmt = numFmts->FindOrAddNumFmt(&code);
  ASSERT_GE(numFmt, 0);
  XfRecord xf;
  // numFmt is a position in the list, while the format needs the id stored there.
  xf.numFmtId = numFmts->GetItem(numFmt)->m_id;
  xf.fontId = fontId;
  xf.fillId = fillId;
  xf.borderId = borderId;
  xf.applyFlags = XfRecord::kApplyFont | XfRecord::kApplyFill | XfRecord::kApplyBorder |
                  XfRecord::kApplyNumberFormat | XfRecord::kApplyAlignment | XfRecord::kApplyProtection;
  xf.alignment.horizontal = ParseHorizontalAlignment(u"right");
  xf.alignment.vertical = ParseVerticalAlignment(u"top");
  xf.alignment.wrapText = 1;
  xf.protection = 1;
  xf.locked = 0;
  xf.hidden = 1;
  const int xfId = m.m_cellXfs->FindOrAddXf(&xf);
  // A named style with its own cell style format (openpyxl wants one each).
  XfRecord styleFormat;
  styleFormat.fontId = fontId;
  styleFormat.applyFlags = XfRecord::kApplyFont;
  CellStyleRecord cellStyle;
  cellStyle.name = cf::Bstr(u"Report");
  cellStyle.xfId = m.m_cellStyleXfs->FindOrAddXf(&styleFormat);
  // Getting 1 means that the book had a single cell style format before. The expected line for the
  // style Report relies on this number.
  ASSERT_EQ(cellStyle.xfId, 1);
  EXPECT_EQ(m.m_cellStyles->FindOrAddCellStyle(&cellStyle), 1);
  // Asked again, nothing more is added.
  EXPECT_EQ(m.m_fonts->FindOrAddFont(&font), fontId);
  EXPECT_EQ(m.m_cellXfs->FindOrAddXf(&xf), xfId);
  // Two saves are needed: this one writes the model into the part, and the later one on the
  // package writes the parts to disk. Without the first, the file would lack the new entries.
  ASSERT_EQ(styles.Save(), 1);

  // Has to stay in scope until the checker and the script have read the saved file from it.
  cf::test::ScratchDir dir;
  const std::string saved = dir.File("styled.xlsx");
  ASSERT_EQ(zip.Save(cf::U16(saved)), 1);
  std::string output;
  EXPECT_TRUE(cf::test::OoxmlCheck({saved}, true, &output)) << output;
  // The script is looked for beside this source file, so the test does not depend on the directory
  // it is started from.
  const std::string script = (std::filesystem::path(__FILE__).parent_path() / "openpyxl_read.py").string();
  ASSERT_EQ(cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " " + script + " styles " + saved, &output), 0)
      << output;
  // The script prints one line per entry. Colours given as RGB come back with alpha FF, so 3366FF
  // reads FF3366FF, while the dotted bottom line, which has no colour, reads as 00000000.
  const std::string want[] = {
      "font " + std::to_string(fontId) + " name=Arial sz=14.0 b=1 i=1 u=double strike=0 color=rgb:FF3366FF",
      "fill " + std::to_string(fillId) + " pattern=solid fg=rgb:FFFFFF00",
      "border " + std::to_string(borderId) +
          " left=None:- right=None:- top=medium:rgb:FF00FF00 bottom=dotted:rgb:00000000 diagonal=None:- up=1 down=0",
      "numfmt 164 #,##0.000\"円\"",
      "xf " + std::to_string(xfId) + " numFmtId=164 fontId=" + std::to_string(fontId) +
          " fillId=" + std::to_string(fillId) + " borderId=" + std::to_string(borderId) +
          " horizontal=right vertical=top wrap=1 locked=0 hidden=1",
      "style Report xfId=1 builtinId=None",
  };
  // A newline is put in front so that the first line can be searched like the rest: each wanted
  // text must follow a newline, which keeps it from matching in the middle of another line.
  output.insert(0, "\n");
  for (const std::string& line : want) EXPECT_NE(output.find("\n" + line), std::string::npos) << line << output;
}

}  // namespace
