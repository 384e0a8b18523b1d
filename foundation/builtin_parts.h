// Built-in part texts: the XML every new workbook and every part the models
// add (a sheet, a drawing, the shared strings, the calculation chain) starts from.
#pragma once

#include <string>

// The content types part of a new package: no Default, no Override.
std::u16string GetEmptyContentTypesXml();
// The content types of a new workbook's eight parts (the Defaults for "rels"
// and "xml" and one Override per part), so that a new package is complete
// before any sheet is added.
std::u16string GetNewBookContentTypesXml();
// "_rels/.rels": the workbook, core and extended properties relationships.
std::u16string GetPackageRelationshipsXml();
// "docProps/app.xml" and "docProps/core.xml" of a new workbook.
std::u16string GetAppPropertiesXml();
std::u16string GetCorePropertiesXml();
// "xl/styles.xml": two fonts, two fills, one border, one cell format, the normal style.
std::u16string GetStylesXml();
// "xl/workbook.xml" with an empty sheet list.
std::u16string GetWorkbookXml();
// A relationships part without relationships.
std::u16string GetEmptyRelationshipsXml();
// "xl/theme/theme1.xml": the standard theme.
std::u16string GetThemeXml();
// A new worksheet part.
std::u16string GetEmptyWorksheetXml();
// A new drawing part.
std::u16string GetEmptyDrawingXml();
// "xl/sharedStrings.xml" when a workbook has none.
std::u16string GetEmptySharedStringsXml();
// The calculation chain part when a workbook has none.
std::u16string GetEmptyCalcChainXml();
// Content type of printer-settings parts (no XML).
std::u16string GetPrinterSettingsContentType();
