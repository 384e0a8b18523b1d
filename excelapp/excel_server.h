// The in-process stand-in for the spreadsheet application's automation
// server: "Excel.Application" answered from the component's own workbook
// model, so that page workbooks are joined and printed where no spreadsheet
// program is installed. Its objects are reached only through the class
// table (CoCreateInstance of the ProgID), as the real server would be.
//
// What it answers: Application (Version, DisplayAlerts, CalculateFull, Quit,
// Workbooks), Workbooks (Open, Add, Close, Count), Workbook (Sheets, Styles,
// Names, SaveAs, Close, ActiveSheet), Sheets (Item, Count), Worksheet
// (Shapes, PageSetup, Name, Copy, Paste, Select, Cells, Delete, PrintOut),
// Range (Select, Activate), Shapes (Item, Count), Shape (LockAspectRatio,
// Height, Width, IncrementLeft, IncrementTop), Styles (Merge), Names (Count,
// Item), Name (Name, Delete), PageSetup (FirstPageNumber and the six header
// and footer sections). Members are looked up without regard to case; an
// unknown member or named argument is refused by the lookup. Once its
// application quit, every object fails every call.
#pragma once

#include "platform/com/guid.h"

namespace cf::excelapp {

// The application's class: the class id of the application of generation
// 97 and later, which a client finds by the ProgID.
inline constexpr CLSID kApplicationClsid = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The interfaces of the server's objects (dispatch only).
inline constexpr IID kApplicationIid = {0x6E1A0001, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x01}};
inline constexpr IID kWorkbooksIid = {0x6E1A0002, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x02}};
inline constexpr IID kWorkbookIid = {0x6E1A0003, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x03}};
inline constexpr IID kSheetsIid = {0x6E1A0004, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x04}};
inline constexpr IID kWorksheetIid = {0x6E1A0005, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x05}};
inline constexpr IID kRangeIid = {0x6E1A0006, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x06}};
inline constexpr IID kShapesIid = {0x6E1A0007, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x07}};
inline constexpr IID kShapeIid = {0x6E1A0008, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x08}};
inline constexpr IID kStylesIid = {0x6E1A0009, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x09}};
inline constexpr IID kNamesIid = {0x6E1A000A, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x0A}};
inline constexpr IID kNameIid = {0x6E1A000B, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x0B}};
inline constexpr IID kPageSetupIid = {0x6E1A000C, 0x5C24, 0x4E0A, {0x9B, 0x24, 0x43, 0x46, 0x58, 0x41, 0x50, 0x0C}};

// Puts the class ("Excel.Application", "Excel.Application.16"; in process,
// or asked for as a local server) in the class table, or takes it out.
void RegisterExcelServer();
void RevokeExcelServer();

}  // namespace cf::excelapp
