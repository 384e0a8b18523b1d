// Built-in part texts. They are Unicode literals so that the Japanese names
// in them ("標準", "ＭＳ Ｐゴシック", "Office テーマ") come out the same whatever
// the system code page is.
#include "foundation/builtin_parts.h"

namespace {

// The declaration names UTF-8 while the text is held as UTF-16 units, so the two agree only once
// the string is converted to UTF-8 on its way into the package. Lengths change in that step: 標準 is
// two units here and six bytes in UTF-8, so a size must be taken from the converted bytes and not
// from the string's length.
constexpr char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The declaration is turned into a std::u16string first because two plain char16_t pointers cannot
// be added. XML allows a declaration only at the very start of a document, so a body begins
// directly with its root element and carries no declaration of its own. The body must be a
// non-null, null-terminated text. The caller gets a string of its own and can edit it without
// affecting later calls.
std::u16string WithDeclaration(const char16_t* body) { return std::u16string(kDeclaration) + body; }

}  // namespace

// A bare Types root with neither Default nor Override entries. A package starting from it has to
// register the rels extension as well as its parts, which GetNewBookContentTypesXml already does
// for a new book.
std::u16string GetEmptyContentTypesXml() {
  return WithDeclaration(u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>");
}

std::u16string GetNewBookContentTypesXml() {
  return WithDeclaration(
      u"<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      u"<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      u"<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      u"<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
      u"<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
      u"<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
      u"<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      u"<Override PartName=\"/xl/theme/theme1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.theme+xml\"/>"
      u"</Types>");
}

// Relationships of the package itself, by which a reader finds the workbook through the
// officeDocument type and not through a fixed path. Styles and theme are absent because they are
// related to the workbook and belong in the workbook's own relationships.
std::u16string GetPackageRelationshipsXml() {
  // Targets resolve against the package root, so xl/workbook.xml here is the same part as
  // /xl/workbook.xml in GetNewBookContentTypesXml. Renaming a part means changing both texts. Ids
  // have to be unique within this one text only; another relationships part may use rId1 again.
  return WithDeclaration(
      u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      u"<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
      u"<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
      u"<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
      u"</Relationships>");
}

// The sheet list is fixed at one worksheet named Sheet1; nothing is computed from a book.
std::u16string GetAppPropertiesXml() {
  // The size of 2 in HeadingPairs counts variants, a heading and its number, and not sheets. The
  // i4 value and the size of TitlesOfParts must move together: for three sheets the i4 becomes 3
  // and TitlesOfParts gets size 3 with three names, while HeadingPairs stays at 2.
  return WithDeclaration(
      u"<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
      u"xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
      u"<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop>"
      u"<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>ワークシート</vt:lpstr></vt:variant>"
      u"<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs>"
      u"<TitlesOfParts><vt:vector size=\"1\" baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr></vt:vector></TitlesOfParts>"
      u"<Company></Company><LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc>"
      u"<HyperlinksChanged>false</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>");
}

// The created and modified times are constants, so each call gives the same ones, and both author
// fields start empty. A caller that wants real values has to replace them in the text.
std::u16string GetCorePropertiesXml() {
  // The xsi:type value dcterms:W3CDTF is itself a prefixed name, so both the xsi and dcterms
  // declarations on the root must stay for the two times to be valid. The times end in Z and are
  // therefore UTC; a replacement has to be converted from local time first.
  return WithDeclaration(
      u"<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      u"xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      u"xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      u"<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy>"
      u"<dcterms:created xsi:type=\"dcterms:W3CDTF\">2006-11-16T00:13:03Z</dcterms:created>"
      u"<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2006-11-16T00:13:46Z</dcterms:modified>"
      u"</cp:coreProperties>");
}

// The smallest set of formats that the other texts can point into. Entries are referred to by
// zero-based position, so new fonts, fills or formats go at the end of their list and its count is
// raised; inserting in front would shift the existing references.
std::u16string GetStylesXml() {
  // A cell without a style index uses cellXfs entry 0, which leads to font 0, fill 0, border 0
  // and, through xfId 0, to the base format that 標準 also names. Font 1, the size 6 one, is used by
  // no format here but by phoneticPr in GetEmptyWorksheetXml. Fills 0 and 1 are reserved for none
  // and gray125, so the first added fill is number 2. Fonts with scheme minor follow the minor
  // font of GetThemeXml.
  return WithDeclaration(
      u"<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      u"<fonts count=\"2\">"
      u"<font><sz val=\"11\"/><color theme=\"1\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"2\"/><charset val=\"128\"/><scheme val=\"minor\"/></font>"
      u"<font><sz val=\"6\"/><name val=\"ＭＳ Ｐゴシック\"/><family val=\"2\"/><charset val=\"128\"/><scheme val=\"minor\"/></font>"
      u"</fonts>"
      u"<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill></fills>"
      u"<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
      u"<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment vertical=\"center\"/></xf></cellStyleXfs>"
      u"<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"><alignment vertical=\"center\"/></xf></cellXfs>"
      u"<cellStyles count=\"1\"><cellStyle name=\"標準\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
      u"<dxfs count=\"0\"/>"
      u"<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>"
      u"</styleSheet>");
}

// The sheets element is left empty for the caller to fill, and the file format requires at least
// one sheet in a finished workbook.
std::u16string GetWorkbookXml() {
  // The r prefix is declared on the root so that sheet entries can be inserted with an r:id as
  // they are. That id must exist in the workbook's own relationships. The order of the children is
  // fixed by the schema: sheets stays after bookViews and before calcPr. The single workbookView
  // has index 0, which GetEmptyWorksheetXml refers to.
  return WithDeclaration(
      u"<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      u"<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
      u"<workbookPr defaultThemeVersion=\"124226\"/>"
      u"<bookViews><workbookView xWindow=\"600\" yWindow=\"30\" windowWidth=\"18135\" windowHeight=\"11985\"/></bookViews>"
      u"<sheets></sheets><calcPr calcId=\"124519\"/></workbook>");
}

// Starting text for any part's relationships. It holds no ids, so numbering can begin at rId1,
// unlike GetPackageRelationshipsXml, where rId1 to rId3 are taken.
std::u16string GetEmptyRelationshipsXml() {
  return WithDeclaration(u"<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>");
}

// An empty sheet that leans on two other texts: workbookViewId 0 is the only view in
// GetWorkbookXml, and phoneticPr fontId 1 is the second font in GetStylesXml. Dropping either
// target would leave the sheet with a dangling index.
std::u16string GetEmptyWorksheetXml() {
  // The schema fixes the order of the children, so additions have their places: merged cells go
  // between sheetData and phoneticPr, a drawing reference after pageMargins. The dimension A1
  // describes the empty sheet and should be widened with the data, for example to A1:C5. Row
  // height is in points and margins are in inches.
  return WithDeclaration(
      u"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      u"<dimension ref=\"A1\"/><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"
      u"<sheetFormatPr defaultRowHeight=\"13.5\"/><sheetData/><phoneticPr fontId=\"1\"/>"
      u"<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
      u"</worksheet>");
}

// A drawing without anchors. Both prefixes sit on the root so that inserted anchors and shapes can
// use them directly; the relationships prefix is not declared, so a picture that uses r:embed must
// bring that declaration with it.
std::u16string GetEmptyDrawingXml() {
  return WithDeclaration(
      u"<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
      u"xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"></xdr:wsDr>");
}

// The two counters mean different things once strings are added: count is the number of cell
// references and uniqueCount the number of entries. One text used by three cells and another by
// one give count 4 and uniqueCount 2. Cells point to entries by zero-based position, so entries
// must not be reordered.
std::u16string GetEmptySharedStringsXml() {
  return WithDeclaration(
      u"<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"0\" uniqueCount=\"0\"></sst>");
}

// A frame for the cell entries of the calculation order. The schema expects at least one entry, so
// it is meant to be filled before it is stored.
std::u16string GetEmptyCalcChainXml() {
  return WithDeclaration(u"<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"></calcChain>");
}

// The one function here that returns a bare content type and not an XML document, hence no
// declaration in front. Neither content types text contains this type, so it has to be registered
// when a printer settings part is added.
std::u16string GetPrinterSettingsContentType() {
  return u"application/vnd.openxmlformats-officedocument.spreadsheetml.printerSettings";
}

// Colours, fonts and effects that styles refer to indirectly. The font colour theme 1 in
// GetStylesXml resolves to dk1, the window text colour, because spreadsheets count lt1 as 0 and
// dk1 as 1.
std::u16string GetThemeXml() {
  // The major and minor font lists look alike but differ, for example in the Latin, Arab, Hebr,
  // Khmr and Viet entries, so a change to one is not a change to both. phClr stands for the colour
  // of the shape using the style. Percentages are in thousandths, so alpha 38000 is 38%; angles
  // are in 60000ths of a degree, so 16200000 is 270 degrees; line widths have 12700 units to the
  // point, so 9525 is 0.75 pt. Each of the four style lists needs at least three entries.
  return WithDeclaration(
      u"<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"Office テーマ\">"
      u"<a:themeElements><a:clrScheme name=\"Office\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/>"
      u"</a:dk1><a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"1F497D\"/>"
      u"</a:dk2><a:lt2><a:srgbClr val=\"EEECE1\"/></a:lt2><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1>"
      u"<a:accent2><a:srgbClr val=\"C0504D\"/></a:accent2><a:accent3><a:srgbClr val=\"9BBB59\"/></a:accent3>"
      u"<a:accent4><a:srgbClr val=\"8064A2\"/></a:accent4><a:accent5><a:srgbClr val=\"4BACC6\"/></a:accent5>"
      u"<a:accent6><a:srgbClr val=\"F79646\"/></a:accent6><a:hlink><a:srgbClr val=\"0000FF\"/></a:hlink>"
      u"<a:folHlink><a:srgbClr val=\"800080\"/></a:folHlink></a:clrScheme><a:fontScheme name=\"Office\">"
      u"<a:majorFont><a:latin typeface=\"Cambria\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
      u"<a:font script=\"Jpan\" typeface=\"ＭＳ Ｐゴシック\"/><a:font script=\"Hang\" typeface=\"ハングル\"/>"
      u"<a:font script=\"Hans\" typeface=\"宋体\"/><a:font script=\"Hant\" typeface=\"新細明體\"/>"
      u"<a:font script=\"Arab\" typeface=\"Times New Roman\"/>"
      u"<a:font script=\"Hebr\" typeface=\"Times New Roman\"/><a:font script=\"Thai\" typeface=\"Tahoma\"/>"
      u"<a:font script=\"Ethi\" typeface=\"Nyala\"/><a:font script=\"Beng\" typeface=\"Vrinda\"/>"
      u"<a:font script=\"Gujr\" typeface=\"Shruti\"/><a:font script=\"Khmr\" typeface=\"MoolBoran\"/>"
      u"<a:font script=\"Knda\" typeface=\"Tunga\"/><a:font script=\"Guru\" typeface=\"Raavi\"/>"
      u"<a:font script=\"Cans\" typeface=\"Euphemia\"/>"
      u"<a:font script=\"Cher\" typeface=\"Plantagenet Cherokee\"/>"
      u"<a:font script=\"Yiii\" typeface=\"Microsoft Yi Baiti\"/>"
      u"<a:font script=\"Tibt\" typeface=\"Microsoft Himalaya\"/><a:font script=\"Thaa\" typeface=\"MV Boli\"/>"
      u"<a:font script=\"Deva\" typeface=\"Mangal\"/><a:font script=\"Telu\" typeface=\"Gautami\"/>"
      u"<a:font script=\"Taml\" typeface=\"Latha\"/><a:font script=\"Syrc\" typeface=\"Estrangelo Edessa\"/>"
      u"<a:font script=\"Orya\" typeface=\"Kalinga\"/><a:font script=\"Mlym\" typeface=\"Kartika\"/>"
      u"<a:font script=\"Laoo\" typeface=\"DokChampa\"/><a:font script=\"Sinh\" typeface=\"Iskoola Pota\"/>"
      u"<a:font script=\"Mong\" typeface=\"Mongolian Baiti\"/>"
      u"<a:font script=\"Viet\" typeface=\"Times New Roman\"/>"
      u"<a:font script=\"Uigh\" typeface=\"Microsoft Uighur\"/></a:majorFont><a:minorFont>"
      u"<a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>"
      u"<a:font script=\"Jpan\" typeface=\"ＭＳ Ｐゴシック\"/><a:font script=\"Hang\" typeface=\"ハングル\"/>"
      u"<a:font script=\"Hans\" typeface=\"宋体\"/><a:font script=\"Hant\" typeface=\"新細明體\"/>"
      u"<a:font script=\"Arab\" typeface=\"Arial\"/><a:font script=\"Hebr\" typeface=\"Arial\"/>"
      u"<a:font script=\"Thai\" typeface=\"Tahoma\"/><a:font script=\"Ethi\" typeface=\"Nyala\"/>"
      u"<a:font script=\"Beng\" typeface=\"Vrinda\"/><a:font script=\"Gujr\" typeface=\"Shruti\"/>"
      u"<a:font script=\"Khmr\" typeface=\"DaunPenh\"/><a:font script=\"Knda\" typeface=\"Tunga\"/>"
      u"<a:font script=\"Guru\" typeface=\"Raavi\"/><a:font script=\"Cans\" typeface=\"Euphemia\"/>"
      u"<a:font script=\"Cher\" typeface=\"Plantagenet Cherokee\"/>"
      u"<a:font script=\"Yiii\" typeface=\"Microsoft Yi Baiti\"/>"
      u"<a:font script=\"Tibt\" typeface=\"Microsoft Himalaya\"/><a:font script=\"Thaa\" typeface=\"MV Boli\"/>"
      u"<a:font script=\"Deva\" typeface=\"Mangal\"/><a:font script=\"Telu\" typeface=\"Gautami\"/>"
      u"<a:font script=\"Taml\" typeface=\"Latha\"/><a:font script=\"Syrc\" typeface=\"Estrangelo Edessa\"/>"
      u"<a:font script=\"Orya\" typeface=\"Kalinga\"/><a:font script=\"Mlym\" typeface=\"Kartika\"/>"
      u"<a:font script=\"Laoo\" typeface=\"DokChampa\"/><a:font script=\"Sinh\" typeface=\"Iskoola Pota\"/>"
      u"<a:font script=\"Mong\" typeface=\"Mongolian Baiti\"/><a:font script=\"Viet\" typeface=\"Arial\"/>"
      u"<a:font script=\"Uigh\" typeface=\"Microsoft Uighur\"/></a:minorFont></a:fontScheme>"
      u"<a:fmtScheme name=\"Office\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
      u"<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\">"
      u"<a:tint val=\"50000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs><a:gs pos=\"35000\">"
      u"<a:schemeClr val=\"phClr\"><a:tint val=\"37000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs>"
      u"<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:tint val=\"15000\"/><a:satMod val=\"350000\"/>"
      u"</a:schemeClr></a:gs></a:gsLst><a:lin ang=\"16200000\" scaled=\"1\"/></a:gradFill>"
      u"<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\">"
      u"<a:shade val=\"51000\"/><a:satMod val=\"130000\"/></a:schemeClr></a:gs><a:gs pos=\"80000\">"
      u"<a:schemeClr val=\"phClr\"><a:shade val=\"93000\"/><a:satMod val=\"130000\"/></a:schemeClr></a:gs>"
      u"<a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"94000\"/><a:satMod val=\"135000\"/>"
      u"</a:schemeClr></a:gs></a:gsLst><a:lin ang=\"16200000\" scaled=\"0\"/></a:gradFill></a:fillStyleLst>"
      u"<a:lnStyleLst><a:ln w=\"9525\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill>"
      u"<a:schemeClr val=\"phClr\"><a:shade val=\"95000\"/><a:satMod val=\"105000\"/></a:schemeClr>"
      u"</a:solidFill><a:prstDash val=\"solid\"/></a:ln><a:ln w=\"25400\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">"
      u"<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:prstDash val=\"solid\"/></a:ln>"
      u"<a:ln w=\"38100\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/>"
      u"</a:solidFill><a:prstDash val=\"solid\"/></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle>"
      u"<a:effectLst><a:outerShdw blurRad=\"40000\" dist=\"20000\" dir=\"5400000\" rotWithShape=\"0\">"
      u"<a:srgbClr val=\"000000\"><a:alpha val=\"38000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
      u"</a:effectStyle><a:effectStyle><a:effectLst>"
      u"<a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
      u"<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
      u"</a:effectStyle><a:effectStyle><a:effectLst>"
      u"<a:outerShdw blurRad=\"40000\" dist=\"23000\" dir=\"5400000\" rotWithShape=\"0\">"
      u"<a:srgbClr val=\"000000\"><a:alpha val=\"35000\"/></a:srgbClr></a:outerShdw></a:effectLst>"
      u"<a:scene3d><a:camera prst=\"orthographicFront\"><a:rot lat=\"0\" lon=\"0\" rev=\"0\"/></a:camera>"
      u"<a:lightRig rig=\"threePt\" dir=\"t\"><a:rot lat=\"0\" lon=\"0\" rev=\"1200000\"/></a:lightRig>"
      u"</a:scene3d><a:sp3d><a:bevelT w=\"63500\" h=\"25400\"/></a:sp3d></a:effectStyle></a:effectStyleLst>"
      u"<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
      u"<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\">"
      u"<a:tint val=\"40000\"/><a:satMod val=\"350000\"/></a:schemeClr></a:gs><a:gs pos=\"40000\">"
      u"<a:schemeClr val=\"phClr\"><a:tint val=\"45000\"/><a:shade val=\"99000\"/><a:satMod val=\"350000\"/>"
      u"</a:schemeClr></a:gs><a:gs pos=\"100000\"><a:schemeClr val=\"phClr\"><a:shade val=\"20000\"/>"
      u"<a:satMod val=\"255000\"/></a:schemeClr></a:gs></a:gsLst><a:path path=\"circle\">"
      u"<a:fillToRect l=\"50000\" t=\"-80000\" r=\"50000\" b=\"180000\"/></a:path></a:gradFill>"
      u"<a:gradFill rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\">"
      u"<a:tint val=\"80000\"/><a:satMod val=\"300000\"/></a:schemeClr></a:gs><a:gs pos=\"100000\">"
      u"<a:schemeClr val=\"phClr\"><a:shade val=\"30000\"/><a:satMod val=\"200000\"/></a:schemeClr></a:gs>"
      u"</a:gsLst><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path>"
      u"</a:gradFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/>"
      u"<a:extraClrSchemeLst/></a:theme>");
}
