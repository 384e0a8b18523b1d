/* cellforge.h: the flat C interface of Cellforge, a component that builds
 * ".xlsx" reports from template workbooks.
 *
 * Plain C11; a C++ compiler takes it too. Link with -lcellforge (the CMake
 * target Cellforge::cellforge, or `pkg-config --libs cellforge`).
 *
 * How it is used: CellforgeCreate makes a control and gives its handle; a
 * start (CellforgeStartFile after CellforgePutFileName, or CellforgeStartCreate)
 * begins a report; each page is begun from a template sheet with
 * CellforgePageBegin, filled through the current cell (CellforgeCell or
 * CellforgePos, then CellforgePutValue..., CellforgeAttr..., CellforgeDrawing...)
 * and ended with CellforgePageEnd; CellforgeOutFile, CellforgeOutPreView or
 * CellforgeOutDoPrint ends the report; CellforgeRelease frees the handle.
 *
 * Results: unless a function says otherwise it returns 1 when the call
 * succeeded and 0 when it failed or the handle was not valid. A failure
 * leaves its error number with the control: CellforgeGetErrorNo reads it and
 * CellforgeGetErrorMessage gives its text. Getters return the value itself.
 * The numbers, in short: 3 no workbook, 4 no current sheet, 32 a cell or
 * range outside the sheet, 34 a bad argument (a name, a text, a count),
 * 37 no such template variable, 50 the component's lock was not had (or
 * nothing to install), 201 the embedded template is missing, 204 to 206 the
 * control's state does not allow the call, 205 no such template sheet,
 * 207 no pages, 209 to 212 an argument of the wrong type, 213 no printer,
 * 214 a save stopped, 216 the pages could not be joined, 218 a print
 * stopped, 221 a print is running, 222/223 the printer failed, 224/225 a
 * call that is wrong outside or inside a band.
 *
 * Handles: a CFHANDLE is an opaque value, not a pointer to anything the host
 * may read. A handle belongs to the thread that made it; a null, unknown,
 * released or other thread's handle gives 0 (or null) and does nothing.
 *
 * Texts: each function taking or giving text exists twice: the plain name
 * takes `const char *` in UTF-8 (the system code page; CELLFORGE_CODEPAGE=932
 * selects Shift-JIS), the name ending in W takes `const char16_t *` UTF-16.
 * A null text is passed on as no text. Functions that give text take a
 * buffer and its capacity (bytes for the plain form, UTF-16 units for the
 * W form) and return the size the whole text needs with its terminator;
 * they copy only when the capacity holds all of it, else write an empty
 * text when the capacity is at least 1. A null buffer only asks the size.
 *
 * Optional arguments: where a function says "optional", -1 (or -1.0) means
 * "not given", and the control keeps its default for it.
 */
#ifndef CELLFORGE_H
#define CELLFORGE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(__i386__)
#define CF_CALL __attribute__((stdcall))
#else
#define CF_CALL
#endif

#if defined(__GNUC__)
#define CF_API __attribute__((visibility("default")))
#else
#define CF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Types */

/* A control made by CellforgeCreate. */
typedef struct cf_control *CFHANDLE;
/* A picture object made by the library (CellforgeOlePicture,
 * CellforgeCanvasDraw2); given back with CellforgeReleasePicture. */
typedef struct cf_picture *CFPICTURE;
/* A length-prefixed UTF-16 text the library allocated (in a value of
 * CellforgeGetValue): freed with SysFreeString, or with the value by
 * VariantClear. */
typedef char16_t *CFBSTR;

/* A tagged value: the cell value CellforgeGetValue gives and the value
 * CellforgePutValue2 and CellforgePutFunc take. */
typedef struct CFVARIANT {
  uint16_t vt; /* one of CF_VT_... */
  uint16_t reserved1, reserved2, reserved3;
  union {
    int64_t llVal;   /* CF_VT_I8 */
    int32_t lVal;    /* CF_VT_I4 */
    double dblVal;   /* CF_VT_R8, CF_VT_DATE (a date serial) */
    int16_t boolVal; /* CF_VT_BOOL: -1 true, 0 false */
    int32_t scode;   /* CF_VT_ERROR */
    CFBSTR bstrVal;  /* CF_VT_BSTR: owned by the value */
    void *byref;
  };
} CFVARIANT;

enum {
  CF_VT_EMPTY = 0,
  CF_VT_NULL = 1,
  CF_VT_I4 = 3,
  CF_VT_R8 = 5,
  CF_VT_DATE = 7,
  CF_VT_BSTR = 8,
  CF_VT_ERROR = 10,
  CF_VT_BOOL = 11,
  CF_VT_I8 = 20
};

/* The host's error procedure: called with the error number of every failure
 * before the call returns; setting *error to 0 cancels the error (the call
 * then succeeds). It may call into the library, CellforgeRelease of its own
 * handle included. */
typedef void(CF_CALL *CellforgeErrorProc)(int32_t *error, intptr_t user);
/* The host's progress procedure: kind 1 printing, 2 writing a file; count
 * done of total; a nonzero *stop asks to stop the work. */
typedef void(CF_CALL *CellforgeProgressProc)(int32_t kind, int32_t count, int32_t total, int32_t *stop,
                                             intptr_t user);

/* ---- Handle, callbacks and pictures */

/* Makes a control: its handle into *handle (null on failure). `window` is
 * the host's window (null: none) that the preview is made under. */
CF_API int CF_CALL CellforgeCreate(void *window, CFHANDLE *handle);
/* Frees the handle; a second release gives 0. */
CF_API int CF_CALL CellforgeRelease(CFHANDLE h);
/* The host's procedures (null: none) with the value handed back to them. */
CF_API int CF_CALL CellforgeSetOnErrorProc(CFHANDLE h, CellforgeErrorProc proc, intptr_t user);
CF_API int CF_CALL CellforgeSetOnProgressProc(CFHANDLE h, CellforgeProgressProc proc, intptr_t user);
/* A picture from the bytes of a PNG, JPEG, GIF or BMP file, with one
 * reference for the caller; null for bytes that are no picture. */
CF_API CFPICTURE CF_CALL CellforgeOlePicture(const void *bytes, size_t size);
/* The picture of the handle's last canvas draw (null: none), no reference given. */
CF_API CFPICTURE CF_CALL CellforgeGetPicture(CFHANDLE h);
/* Gives back one reference; the picture of a handle's last draw leaves that
 * handle's slot too. An unknown or released picture is passed over. */
CF_API void CF_CALL CellforgeReleasePicture(CFPICTURE picture);

/* ---- Frees of what the library hands out */

/* Frees what a value holds (its text) and makes it CF_VT_EMPTY; 0. */
CF_API int32_t CF_CALL VariantClear(CFVARIANT *value);
/* Frees a text of a value. */
CF_API void CF_CALL SysFreeString(CFBSTR text);

/* ---- The report: cells, rows, columns, names, errors */

/* Makes a cell or range (an A1 text, a template variable "**Name", a defined
 * name, with offsets of columns and rows) the current cell. */
CF_API int CF_CALL CellforgeCell(CFHANDLE h, const char *cell, int xoff, int yoff);
CF_API int CF_CALL CellforgeCellW(CFHANDLE h, const char16_t *cell, int xoff, int yoff);
/* The same by 0-based column and row; ex, ey optional (-1: one cell). */
CF_API int CF_CALL CellforgePos(CFHANDLE h, int sx, int sy, int ex, int ey);
/* The template workbook's path. */
CF_API int CF_CALL CellforgePutFileName(CFHANDLE h, const char *file);
CF_API int CF_CALL CellforgePutFileNameW(CFHANDLE h, const char16_t *file);
/* The last error number (0: none) and its text (size needed with terminator). */
CF_API int CF_CALL CellforgeGetErrorNo(CFHANDLE h);
CF_API int CF_CALL CellforgeGetErrorMessage(CFHANDLE h, char *buffer, int capacity);
CF_API int CF_CALL CellforgeGetErrorMessageW(CFHANDLE h, char16_t *buffer, int capacity);
/* Rows and columns of the current page, 0-based. */
CF_API int CF_CALL CellforgeRowDelete(CFHANDLE h, int sy, int count);
CF_API int CF_CALL CellforgeTableRowDelete(CFHANDLE h, int sy, int count);
CF_API int CF_CALL CellforgeRowClear(CFHANDLE h, int sy, int count);
CF_API int CF_CALL CellforgeRowInsert(CFHANDLE h, int sy, int count);
CF_API int CF_CALL CellforgeTableRowInsert(CFHANDLE h, int sy, int count);
CF_API int CF_CALL CellforgeRowCopy(CFHANDLE h, int sy, int dy);
CF_API int CF_CALL CellforgeRowPaste(CFHANDLE h, int dy);
CF_API int CF_CALL CellforgeColumnDelete(CFHANDLE h, int sx, int count);
CF_API int CF_CALL CellforgeColumnClear(CFHANDLE h, int sx, int count);
CF_API int CF_CALL CellforgeColumnInsert(CFHANDLE h, int sx, int count);
CF_API int CF_CALL CellforgeColumnCopy(CFHANDLE h, int sx, int dx);
CF_API int CF_CALL CellforgeColumnPaste(CFHANDLE h, int dx);
/* The last used column and row (kind 0: the furthest point, 1: the end point). */
CF_API int CF_CALL CellforgeGetMaxData(CFHANDLE h, int *ex, int *ey, int kind);
CF_API int CF_CALL CellforgeGetMaxArea(CFHANDLE h, int *ex, int *ey, int kind);
/* -1 when the template variable is there, else 0. */
CF_API int CF_CALL CellforgeVarCheck(CFHANDLE h, const char *name);
CF_API int CF_CALL CellforgeVarCheckW(CFHANDLE h, const char16_t *name);
/* Where a template variable (its index-th cell) or a defined name is. */
CF_API int CF_CALL CellforgeGetVarNamePos(CFHANDLE h, const char *name, int *x, int *y, int index);
CF_API int CF_CALL CellforgeGetVarNamePosW(CFHANDLE h, const char16_t *name, int *x, int *y, int index);
CF_API int CF_CALL CellforgeGetNamePos(CFHANDLE h, const char *name, int *x, int *y);
CF_API int CF_CALL CellforgeGetNamePosW(CFHANDLE h, const char16_t *name, int *x, int *y);
/* Stops a save or print in progress: 0 on success (the call's result code). */
CF_API int CF_CALL CellforgeAbort(CFHANDLE h);

/* ---- Start and output */

/* Starts from the template file (CellforgePutFileName). */
CF_API int CF_CALL CellforgeStartFile(CFHANDLE h);
/* Starts from a module's embedded template (module 0: the control's own);
 * `name` is UTF-16 only. */
CF_API int CF_CALL CellforgeStartEmbed(CFHANDLE h, intptr_t module, const char16_t *name);
/* Starts with new workbooks of a version (2007). */
CF_API int CF_CALL CellforgeStartCreate(CFHANDLE h, int version);
CF_API int CF_CALL CellforgeOutCancel(CFHANDLE h);
/* The preview window at x, y, width, height (each optional). */
CF_API int CF_CALL CellforgeOutPreView(CFHANDLE h, int x, int y, int width, int height);
/* Writes the report into one workbook file (type optional: 2007). */
CF_API int CF_CALL CellforgeOutFile(CFHANDLE h, const char *file, int type);
CF_API int CF_CALL CellforgeOutFileW(CFHANDLE h, const char16_t *file, int type);
/* Prints the pages a range text selects ("1-3,5"; null: all), copies optional. */
CF_API int CF_CALL CellforgeOutDoPrint(CFHANDLE h, const char *document, const char *pages, int copies);
CF_API int CF_CALL CellforgeOutDoPrintW(CFHANDLE h, const char16_t *document, const char16_t *pages, int copies);
/* 1 while a print runs, else 0. */
CF_API int CF_CALL CellforgeOutGetIsPrint(CFHANDLE h);

/* ---- Pages */

/* Begins a page as a copy of a template sheet, with its page-range text. */
CF_API int CF_CALL CellforgePageBegin(CFHANDLE h, const char *sheet, const char *pages);
CF_API int CF_CALL CellforgePageBeginW(CFHANDLE h, const char16_t *sheet, const char16_t *pages);
CF_API int CF_CALL CellforgePageEnd(CFHANDLE h);
/* The number of pages (-1 when it cannot be told). */
CF_API int CF_CALL CellforgePageTotalCount(CFHANDLE h);
/* The page's sheet name. */
CF_API int CF_CALL CellforgePageName(CFHANDLE h, const char *name);
CF_API int CF_CALL CellforgePageNameW(CFHANDLE h, const char16_t *name);
/* Bands: the template rows (1-based row, count or -1), then each band. */
CF_API int CF_CALL CellforgePageStart(CFHANDLE h, int row, int count);
CF_API int CF_CALL CellforgePageNext(CFHANDLE h, int page_break);
/* Page setup of the current page. */
CF_API int CF_CALL CellforgePageAttrPutCenter(CFHANDLE h, int center);
CF_API int CF_CALL CellforgePageAttrPutPageOrder(CFHANDLE h, int order);
CF_API int CF_CALL CellforgePageAttrSize(CFHANDLE h, int orientation, int zoom, int paper);
CF_API int CF_CALL CellforgePageAttrSize2(CFHANDLE h, int orientation, int zoom, const char *paper);
CF_API int CF_CALL CellforgePageAttrSize2W(CFHANDLE h, int orientation, int zoom, const char16_t *paper);
CF_API int CF_CALL CellforgePageAttrSizeFree(CFHANDLE h, double width, double height, const char *paper);
CF_API int CF_CALL CellforgePageAttrSizeFreeW(CFHANDLE h, double width, double height, const char16_t *paper);
CF_API int CF_CALL CellforgePageAttrMargin(CFHANDLE h, int left, int right, int top, int bottom, int header,
                                           int footer);
CF_API int CF_CALL CellforgePageAttrHeader(CFHANDLE h, const char *left, const char *center, const char *right);
CF_API int CF_CALL CellforgePageAttrHeaderW(CFHANDLE h, const char16_t *left, const char16_t *center,
                                            const char16_t *right);
CF_API int CF_CALL CellforgePageAttrFooter(CFHANDLE h, const char *left, const char *center, const char *right);
CF_API int CF_CALL CellforgePageAttrFooterW(CFHANDLE h, const char16_t *left, const char16_t *center,
                                            const char16_t *right);
CF_API int CF_CALL CellforgePageAttrPrintArea(CFHANDLE h, int sx, int sy, int ex, int ey);
CF_API int CF_CALL CellforgePageAttrPrintTitle(CFHANDLE h, int sy, int ey, int sx, int ex);

/* ---- Options. Flag getters: the first group gives 1 or 0, the second
 * (ViewMinimizeBox, the button hides, PrintPropButton) -1 or 0. */

CF_API int CF_CALL CellforgeOptionPutExcelMode(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetExcelMode(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutDoubleMode(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetDoubleMode(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewCaption(CFHANDLE h, const char *text);
CF_API int CF_CALL CellforgeOptionPutViewCaptionW(CFHANDLE h, const char16_t *text);
CF_API int CF_CALL CellforgeOptionGetViewCaption(CFHANDLE h, char *buffer, int capacity);
CF_API int CF_CALL CellforgeOptionGetViewCaptionW(CFHANDLE h, char16_t *buffer, int capacity);
CF_API int CF_CALL CellforgeOptionPutViewSaveEnable(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewSaveEnable(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewPrintEnable(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewPrintEnable(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutSaveName(CFHANDLE h, const char *text);
CF_API int CF_CALL CellforgeOptionPutSaveNameW(CFHANDLE h, const char16_t *text);
CF_API int CF_CALL CellforgeOptionGetSaveName(CFHANDLE h, char *buffer, int capacity);
CF_API int CF_CALL CellforgeOptionGetSaveNameW(CFHANDLE h, char16_t *buffer, int capacity);
CF_API int CF_CALL CellforgeOptionPutPrintType(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetPrintType(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewMinimizeBox(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewMinimizeBox(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewZoom(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewZoom(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewPage(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewPage(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutScaleMode(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetScaleMode(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutDspInvalidArea(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetDspInvalidArea(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutDspMarginArea(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetDspMarginArea(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutProgressDialog(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetProgressDialog(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutOverFit(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetOverFit(CFHANDLE h);
/* Chooses the printer (through the dialog when `dialog` is set): 1 when chosen. */
CF_API int CF_CALL CellforgeOptionSetPrinter(CFHANDLE h, int dialog, const char *printer);
CF_API int CF_CALL CellforgeOptionSetPrinterW(CFHANDLE h, int dialog, const char16_t *printer);
CF_API int CF_CALL CellforgeOptionPutKeyWord(CFHANDLE h, const char *text);
CF_API int CF_CALL CellforgeOptionPutKeyWordW(CFHANDLE h, const char16_t *text);
CF_API int CF_CALL CellforgeOptionPutViewSaveButtonHide(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewSaveButtonHide(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewPrintButtonHide(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewPrintButtonHide(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewPrevButtonHide(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewPrevButtonHide(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewNextButtonHide(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewNextButtonHide(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewZoomButtonHide(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewZoomButtonHide(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutViewCloseButtonHide(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetViewCloseButtonHide(CFHANDLE h);
CF_API int CF_CALL CellforgeOptionPutDefaultSheet(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionPutDefaultCell(CFHANDLE h, const char *cell);
CF_API int CF_CALL CellforgeOptionPutDefaultCellW(CFHANDLE h, const char16_t *cell);
CF_API int CF_CALL CellforgeOptionPutSaveMessage(CFHANDLE h, const char *text);
CF_API int CF_CALL CellforgeOptionPutSaveMessageW(CFHANDLE h, const char16_t *text);
CF_API int CF_CALL CellforgeOptionPutVarInsertMode(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionPutCalcPage(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionPutViewProgressCount(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionPutPrintPropButton(CFHANDLE h, int value);
CF_API int CF_CALL CellforgeOptionGetPrintPropButton(CFHANDLE h);

/* ---- Printer settings of the next printout */

CF_API int CF_CALL CellforgePrinterPutPrintQuality(CFHANDLE h, int value);
CF_API int CF_CALL CellforgePrinterGetPrintQuality(CFHANDLE h);
CF_API int CF_CALL CellforgePrinterPutColorMode(CFHANDLE h, int value);
CF_API int CF_CALL CellforgePrinterGetColorMode(CFHANDLE h);
CF_API int CF_CALL CellforgePrinterPutDuplex(CFHANDLE h, int value);
CF_API int CF_CALL CellforgePrinterGetDuplex(CFHANDLE h);
CF_API int CF_CALL CellforgePrinterPutCopies(CFHANDLE h, int value);

/* ---- The current cell */

CF_API int CF_CALL CellforgePutValueLong(CFHANDLE h, int value);
CF_API int CF_CALL CellforgePutValueDouble(CFHANDLE h, double value);
CF_API int CF_CALL CellforgePutValueString(CFHANDLE h, const char *text);
CF_API int CF_CALL CellforgePutValueStringW(CFHANDLE h, const char16_t *text);
/* A text kept as text (never read as a number or formula). */
CF_API int CF_CALL CellforgePutValueString2(CFHANDLE h, const char *text);
CF_API int CF_CALL CellforgePutValueString2W(CFHANDLE h, const char16_t *text);
/* The value into *value, which the caller then frees with VariantClear. */
CF_API int CF_CALL CellforgeGetValue(CFHANDLE h, CFVARIANT *value);
/* A value with a cell format number. */
CF_API int CF_CALL CellforgePutValue2(CFHANDLE h, CFVARIANT value, int format);
/* The cell format number: 0 on success (the call's result code). */
CF_API int CF_CALL CellforgePutAttrNo(CFHANDLE h, int format);
/* The cell format number; -1 when it cannot be told. */
CF_API int CF_CALL CellforgeGetAttrNo(CFHANDLE h);
CF_API int CF_CALL CellforgePutColWidth(CFHANDLE h, double width);
CF_API double CF_CALL CellforgeGetColWidth(CFHANDLE h);
CF_API int CF_CALL CellforgePutRowHeight(CFHANDLE h, double height);
CF_API double CF_CALL CellforgeGetRowHeight(CFHANDLE h);
CF_API int CF_CALL CellforgePutBreak(CFHANDLE h, int page_break);
/* A formula with the value to show until it is calculated. */
CF_API int CF_CALL CellforgePutFunc(CFHANDLE h, const char *formula, CFVARIANT answer);
CF_API int CF_CALL CellforgePutFuncW(CFHANDLE h, const char16_t *formula, CFVARIANT answer);
CF_API int CF_CALL CellforgeCellClear(CFHANDLE h);
/* mode 0 all, 1 values, 2 formats. */
CF_API int CF_CALL CellforgeCellClear2(CFHANDLE h, int mode);
CF_API int CF_CALL CellforgeCellCopy(CFHANDLE h, const char *cell);
CF_API int CF_CALL CellforgeCellCopyW(CFHANDLE h, const char16_t *cell);
CF_API int CF_CALL CellforgeCellPaste(CFHANDLE h);

/* ---- Formats of the current cell. Colours: a negative value is a palette
 * index in the low 24 bits, a non-negative one 0x00BBGGRR. */

CF_API int CF_CALL CellforgeAttrPutFormat(CFHANDLE h, const char *format);
CF_API int CF_CALL CellforgeAttrPutFormatW(CFHANDLE h, const char16_t *format);
CF_API int CF_CALL CellforgeAttrPutFontName(CFHANDLE h, const char *name);
CF_API int CF_CALL CellforgeAttrPutFontNameW(CFHANDLE h, const char16_t *name);
CF_API int CF_CALL CellforgeAttrPutFontPoint(CFHANDLE h, double points);
CF_API int CF_CALL CellforgeAttrPutFontColor(CFHANDLE h, int color);
CF_API int CF_CALL CellforgeAttrPutFontStyle(CFHANDLE h, int style);
CF_API int CF_CALL CellforgeAttrPutFontULine(CFHANDLE h, int underline);
CF_API int CF_CALL CellforgeAttrPutLineTop(CFHANDLE h, int style, int color);
CF_API int CF_CALL CellforgeAttrPutLineBottom(CFHANDLE h, int style, int color);
CF_API int CF_CALL CellforgeAttrPutLineLeft(CFHANDLE h, int style, int color);
CF_API int CF_CALL CellforgeAttrPutLineRight(CFHANDLE h, int style, int color);
CF_API int CF_CALL CellforgeAttrPutLineLeftUp(CFHANDLE h, int style, int color);
CF_API int CF_CALL CellforgeAttrPutLineRightUp(CFHANDLE h, int style, int color);
CF_API int CF_CALL CellforgeAttrPutPattern(CFHANDLE h, int pattern);
CF_API int CF_CALL CellforgeAttrPutForeColor(CFHANDLE h, int color);
CF_API int CF_CALL CellforgeAttrPutBackColor(CFHANDLE h, int color);
CF_API int CF_CALL CellforgeAttrPutPosHorz(CFHANDLE h, int position);
CF_API int CF_CALL CellforgeAttrPutPosVert(CFHANDLE h, int position);
CF_API int CF_CALL CellforgeAttrPutPosTurn(CFHANDLE h, int turn);
CF_API int CF_CALL CellforgeAttrPutOverReturn(CFHANDLE h, int wrap);
CF_API int CF_CALL CellforgeAttrPutFit(CFHANDLE h, int shrink);
CF_API int CF_CALL CellforgeAttrPutJoint(CFHANDLE h, int merge);
CF_API int CF_CALL CellforgeAttrPutBox(CFHANDLE h, int style, int box_type, int color);

/* ---- The canvas of the current cell: free drawing on the page */

/* Draws a picture from image bytes; the picture stays in the handle's slot
 * (CellforgeGetPicture) until the next draw. Draw2 returns the picture with
 * a reference for the caller (null on failure). */
CF_API int CF_CALL CellforgeCanvasDraw(CFHANDLE h, const void *bytes, size_t size, double x, double y,
                                       double width, double height, int bottom, int repeat_x, int repeat_y);
CF_API CFPICTURE CF_CALL CellforgeCanvasDraw2(CFHANDLE h, const void *bytes, size_t size, double x, double y,
                                              double width, double height, int bottom, int repeat_x,
                                              int repeat_y);
CF_API int CF_CALL CellforgeCanvasMoveTo(CFHANDLE h, double x, double y, int arrow);
CF_API int CF_CALL CellforgeCanvasLineTo(CFHANDLE h, double x, double y, int style, double weight, int fore_color,
                                         int back_color, int arrow);
CF_API int CF_CALL CellforgeCanvasFillColor(CFHANDLE h, int color, int translucence);
CF_API int CF_CALL CellforgeCanvasFillPattern(CFHANDLE h, int pattern, int fore_color, int back_color);
CF_API int CF_CALL CellforgeCanvasFillTexture(CFHANDLE h, int texture);
CF_API int CF_CALL CellforgeCanvasFillGradation(CFHANDLE h, int type, int color1, int color2);
CF_API int CF_CALL CellforgeCanvasTextOut(CFHANDLE h, double x, double y, const char *text, const char *font,
                                          double size, int style, int underline, int color);
CF_API int CF_CALL CellforgeCanvasTextOutW(CFHANDLE h, double x, double y, const char16_t *text,
                                           const char16_t *font, double size, int style, int underline, int color);
CF_API int CF_CALL CellforgeCanvasTextRect(CFHANDLE h, double x, double y, double width, double height,
                                           int horizontal, int vertical, int orientation, int fit);
CF_API int CF_CALL CellforgeCanvasTextOut2(CFHANDLE h, const char *text, const char *font, double size, int style,
                                           int underline, int color);
CF_API int CF_CALL CellforgeCanvasTextOut2W(CFHANDLE h, const char16_t *text, const char16_t *font, double size,
                                            int style, int underline, int color);
CF_API int CF_CALL CellforgeCanvasShape(CFHANDLE h, double x, double y, double width, double height,
                                        int shape_type, int line_style, double line_weight, int line_fore_color,
                                        int line_back_color, int angle, double point);

/* ---- Drawing objects at the current cell: the look set first, then an Add.
 * Offsets and sizes are in pixels; -1 leaves one to the cell. */

CF_API int CF_CALL CellforgeDrawingInit(CFHANDLE h);
CF_API int CF_CALL CellforgeDrawingPutLineColor(CFHANDLE h, int color);
CF_API int CF_CALL CellforgeDrawingPutLineWeight(CFHANDLE h, double points);
CF_API int CF_CALL CellforgeDrawingPutLineStyle(CFHANDLE h, int style);
CF_API int CF_CALL CellforgeDrawingPutArrowTypeS(CFHANDLE h, int arrow);
CF_API int CF_CALL CellforgeDrawingPutArrowTypeE(CFHANDLE h, int arrow);
CF_API int CF_CALL CellforgeDrawingPutFillColor(CFHANDLE h, int color);
CF_API int CF_CALL CellforgeDrawingPutFontName(CFHANDLE h, const char *name);
CF_API int CF_CALL CellforgeDrawingPutFontNameW(CFHANDLE h, const char16_t *name);
CF_API int CF_CALL CellforgeDrawingPutFontPoint(CFHANDLE h, double points);
CF_API int CF_CALL CellforgeDrawingPutFontColor(CFHANDLE h, int color);
CF_API int CF_CALL CellforgeDrawingPutTextAnchor(CFHANDLE h, int anchor);
CF_API int CF_CALL CellforgeDrawingPutTextVertical(CFHANDLE h, int direction);
CF_API int CF_CALL CellforgeDrawingPutTextAlign(CFHANDLE h, int align);
CF_API int CF_CALL CellforgeDrawingPutFontStyle(CFHANDLE h, int style);
CF_API int CF_CALL CellforgeDrawingPutFontULine(CFHANDLE h, int underline);
CF_API int CF_CALL CellforgeDrawingAddImage(CFHANDLE h, const char *file, double sxoff, double syoff, double exoff,
                                            double eyoff, double width, double height);
CF_API int CF_CALL CellforgeDrawingAddImageW(CFHANDLE h, const char16_t *file, double sxoff, double syoff,
                                             double exoff, double eyoff, double width, double height);
CF_API int CF_CALL CellforgeDrawingAddLine(CFHANDLE h, int line_type, double sxoff, double syoff, double exoff,
                                           double eyoff, double width, double height);
CF_API int CF_CALL CellforgeDrawingAddShape(CFHANDLE h, int shape_type, double sxoff, double syoff, double exoff,
                                            double eyoff, double width, double height);
CF_API int CF_CALL CellforgeDrawingAddTextBox(CFHANDLE h, int shape_type, const char *text, double sxoff,
                                              double syoff, double exoff, double eyoff, double width, double height);
CF_API int CF_CALL CellforgeDrawingAddTextBoxW(CFHANDLE h, int shape_type, const char16_t *text, double sxoff,
                                               double syoff, double exoff, double eyoff, double width,
                                               double height);

/* ---- Installation (no handle) */

/* Register or unregister the spreadsheet add-in: 0 on success, else an
 * error number (50: no add-in workbook ships with this library). */
CF_API int CF_CALL CellforgeAddInInstall(const char *text);
CF_API int CF_CALL CellforgeAddInUnInstall(void);
/* Removes the entries an installation left in the user's settings. */
CF_API void CF_CALL CellforgeUnInstall(void);

#ifdef __cplusplus
}
#endif

#endif /* CELLFORGE_H */
