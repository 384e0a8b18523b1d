// The numbered errors of the report engine and the message table of the
// module: every number is also the identifier of its message text.
#pragma once

#include <cstdint>
#include <string>

// Error numbers; 0 is success. Inside the engine a result is an int tested
// against 0 (a positive number would pass SUCCEEDED()).
enum XLSX_ERRORTYPE : int32_t {
  errNone = 0,
  errDontOpen = 1,
  errFileHandle = 2,
  errNotOpen = 3,
  errSheetNo = 4,
  errWrite = 5,
  errAction = 6,
  errDataCat = 7,
  errClear = 20,
  errCopy = 21,
  errPaste = 22,
  errInsert = 23,
  errDelete = 24,
  errLength = 31,
  errLocate = 32,
  errAttr = 33,
  errParam = 34,
  errNoData = 35,
  errEndOfData = 36,
  errVarPoint = 37,
  errBreakCount = 38,
  errMemory1 = 40,
  errMemory2 = 41,
  errOther = 50,
  errFunction = 100,
  // The numbers of the host interfaces and the output.
  errDupOpen = 200,
  errDontEmbed = 201,
  errNotExcel = 202,
  errExcelOpen = 203,
  errBeginEnd = 204,
  errNotSheet = 205,
  errAppError = 206,
  errStartOut = 207,
  errPropDesign = 208,
  // 209 to 212, the argument conversions' numbers, are foundation/variant_args.h's.
  errNotPrinter = 213,
  errSaveStop = 214,
  errCanvasObject = 215,
  errSaveAbort = 216,
  errNotVariable = 217,
  errPrintStop = 218,
  errPrintAbort = 219,
  errFileType = 220,
  errNowPrint = 221,
  errPrintStart = 222,
  errPrintEnd = 223,
  errStartNext = 224,
  errInStartNext = 225,
  errCancel = 226,
  errCreate = 300,
  errTempCreate = 301,
  errTempOpen = 302,
  errStream = 303,
  errProtect = 304,
};

namespace cf {

// The message of an error number as UTF-8, or null when the table has none.
const char* FindErrorMessage(int32_t number);

// The text shown for a number: its message, else "その他のエラーです(N)";
// empty for 0.
std::string ErrorMessageText(int32_t number);

// The number as the engine stores it: its absolute value (computed in 64
// bits, so INT_MIN gives INT_MAX), with 100 to 199 folded into 100.
int32_t FoldErrorNumber(int64_t number);

}  // namespace cf
