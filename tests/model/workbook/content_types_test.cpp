// The content types part: lookups without case, no duplicate entries, the
// order of a rewritten part and removal.
#include "model/workbook/content_types.h"

#include <gtest/gtest.h>

#include "foundation/package.h"
#include "tests/model/workbook/element_test_support.h"

namespace {

using cf::test::AddPart;
using cf::test::CanonicalOf;
using cf::test::Serialized;

// Checks the content types model on a small part and on models built from nothing. Overrides give
// the type of one part name, Defaults the type of an extension, and a lookup tries them in that
// order. Names are compared without ASCII case and with or without a leading slash, both when
// finding and when adding, which is what prevents duplicates. Changes stay in the model until
// SetElementData writes them to the part. The sample mixes the two kinds of entry and has one
// extension in capitals, so that order and case both matter.
constexpr char kTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
    "</Types>";

TEST(ContentTypes, ReadsOverridesAndDefaults) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "[Content_Types].xml", kTypes);
  ASSERT_NE(part, nullptr);
  CT_Types types(part->GetRoot(), nullptr);
  EXPECT_EQ(types.GetOverrideCount(), 2);
  EXPECT_EQ(types.GetDefaultCount(), 3);
  int index = -1;
  ASSERT_NE(types.FindOverride(u"/xl/styles.xml", &index), nullptr);
  // The index counts overrides only: styles.xml is the third element of the part but the second
  // Override.
  EXPECT_EQ(index, 1);
  EXPECT_EQ(types.FindOverride(u"xl/styles.xml"), types.FindOverride(u"/xl/styles.xml"));
  // Part names are compared without ASCII case, as the package rules say.
  EXPECT_EQ(types.FindOverride(u"/XL/Styles.xml"), types.FindOverride(u"/xl/styles.xml"));
  EXPECT_EQ(types.FindOverride(u"/xl/other.xml"), nullptr);
  // No Override names this image, so its extension decides, and png matches the Default written as
  // PNG.
  EXPECT_EQ(types.GetContentType(u"xl/media/image1.png"), u"image/png");
  // The xml Default would fit this name too, but the Override wins.
  EXPECT_EQ(types.GetContentType(u"/xl/styles.xml"),
            u"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
  // An unknown extension gives an empty string, not a fallback type.
  EXPECT_EQ(types.GetContentType(u"xl/x.bin"), u"");
  EXPECT_FALSE(types.IsDirty());
}

// Finds stay right while overrides come and go, as a report adds and drops
// the parts of many pages.
TEST(ContentTypes, FindsFollowAddsAndRemoves) {
  CT_Types types;
  ASSERT_NE(types.AddOverride(u"/xl/a.xml", u"text/a"), nullptr);
  EXPECT_NE(types.FindOverride(u"xl/A.XML"), nullptr);  // the index is built here
  CT_Override* b = types.AddOverride(u"xl/b.xml", u"text/b");
  // The index already existed when b.xml was added, so the add has to enter it there too, or this
  // find would miss it.
  EXPECT_EQ(types.FindOverride(u"/xl/b.xml"), b);
  // Removing the first override moves b.xml from position 1 to 0. An index of positions that is
  // not corrected would now miss b.xml or find the wrong entry.
  ASSERT_EQ(types.RemoveOverride(u"/xl/a.xml"), 1);
  EXPECT_EQ(types.FindOverride(u"/xl/a.xml"), nullptr);
  EXPECT_EQ(types.FindOverride(u"/xl/b.xml"), b);
  EXPECT_EQ(types.RemoveOverride(u"/xl/a.xml"), 0);
  CT_Override* again = types.AddOverride(u"/xl/a.xml", u"text/a2");
  // The removed name can be used again and must lead to the new entry with its new type, text/a2,
  // not to anything left of the old one.
  EXPECT_EQ(types.FindOverride(u"/XL/a.xml"), again);
  EXPECT_EQ(types.GetContentType(u"xl/a.xml"), u"text/a2");
  EXPECT_EQ(types.GetOverrideCount(), 2);
  EXPECT_EQ(types.FindOverride(u"/"), nullptr);
}

TEST(ContentTypes, AddingAnExistingEntryChangesItInsteadOfDuplicating) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "[Content_Types].xml", kTypes);
  ASSERT_NE(part, nullptr);
  CT_Types types(part->GetRoot(), nullptr);
  // Only the case differs from the name in the part, so the existing Override gets the new type
  // and the count stays 2.
  CT_Override* o = types.AddOverride(u"/XL/STYLES.XML", u"text/x-test");
  EXPECT_EQ(types.GetOverrideCount(), 2);
  EXPECT_EQ(o, types.FindOverride(u"/xl/styles.xml"));
  EXPECT_EQ(o->m_contentType.View(), u"text/x-test");
  EXPECT_TRUE(types.IsDirty());
  // The given suffix is put behind the common office document prefix, and the part name gets the
  // leading slash it lacks.
  CT_Override* added = types.AddOverrideBySuffix(u"xl/worksheets/sheet1.xml", u".spreadsheetml.worksheet+xml");
  EXPECT_EQ(added->m_partName.View(), u"/xl/worksheets/sheet1.xml");
  EXPECT_EQ(added->m_contentType.View(), u"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
  EXPECT_EQ(types.GetOverrideCount(), 3);

  CT_Default* png = types.FindDefault(u"png");
  // The last argument decides what happens to an extension that is already there: 0 keeps its
  // type, 1 replaces it. Either way the existing entry is returned, and a new extension is added
  // with both.
  EXPECT_EQ(types.SetDefault(u"png", u"image/x-other", 0), png);
  EXPECT_EQ(png->m_contentType.View(), u"image/png");  // kept without replace
  EXPECT_EQ(types.SetDefault(u"png", u"image/x-other", 1), png);
  EXPECT_EQ(png->m_contentType.View(), u"image/x-other");
  EXPECT_EQ(types.GetDefaultCount(), 3);
  CT_Default* jpeg = types.SetDefault(u"jpeg", u"image/jpeg", 0);
  EXPECT_EQ(types.GetDefaultCount(), 4);
  EXPECT_EQ(types.SetDefault(u"JPEG", u"image/jpeg", 1), jpeg);
  EXPECT_EQ(types.GetDefaultCount(), 4);
}

TEST(ContentTypes, ARewrittenPartKeepsTheOrderReadWithNewEntriesLast) {
  CXlsxZip zip;
  CXmlsEntry* part = AddPart(zip, "[Content_Types].xml", kTypes);
  ASSERT_NE(part, nullptr);
  const std::string original = Serialized(*part);
  CT_Types types(part->GetRoot(), nullptr);
  // An unchanged model leaves the part exactly as it was, which the comparison of the raw text,
  // not the canonical form, shows.
  ASSERT_EQ(types.SetElementData(part, cf::xml::Node()), 1);
  EXPECT_EQ(Serialized(*part), original);  // clean: untouched
  types.SetDefault(u"gif", u"image/gif", 0);
  EXPECT_EQ(types.RemoveOverride(u"xl/workbook.xml"), 1);
  // Returns the number removed, so a second removal gives 0 and is not an error.
  EXPECT_EQ(types.RemoveOverride(u"xl/workbook.xml"), 0);
  types.AddOverride(u"/docProps/core.xml", u"application/vnd.openxmlformats-package.core-properties+xml");
  ASSERT_EQ(types.SetElementData(part, cf::xml::Node()), 1);
  // The canonical form puts this namespace after each element name, so it is repeated in every
  // expected line.
  const std::string ns = "{http://schemas.openxmlformats.org/package/2006/content-types}";
  // Defaults and Overrides stay mixed as they were read, without the workbook entry. gif comes
  // before core.xml because it was added first; new entries are not grouped by kind.
  EXPECT_EQ(CanonicalOf(Serialized(*part)),
            "<Types " + ns + " xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"\n"
            "  <Default " + ns + " Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"\n"
            "  <Override " + ns + " PartName=\"/xl/styles.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"\n"
            "  <Default " + ns + " Extension=\"xml\" ContentType=\"application/xml\"\n"
            "  <Default " + ns + " Extension=\"PNG\" ContentType=\"image/png\"\n"
            "  <Default " + ns + " Extension=\"gif\" ContentType=\"image/gif\"\n"
            "  <Override " + ns + " PartName=\"/docProps/core.xml\" "
            "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"\n");
}

TEST(ContentTypes, ANewPartStartsEmpty) {
  CT_Types types;
  EXPECT_EQ(types.GetNameText(), u"Types");
  EXPECT_EQ(types.GetAttribute(u"xmlns"), kContentTypesNamespace);
  EXPECT_EQ(types.GetOverrideCount(), 0);
  // An entry without a part name or extension could match nothing, so it is refused with null and
  // callers must check the result.
  EXPECT_EQ(types.AddOverride(u"", u"x"), nullptr);
  EXPECT_EQ(types.SetDefault(u"", u"x", 1), nullptr);
}

}  // namespace
