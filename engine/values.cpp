// Values, texts and formulas into the cells (and text boxes) of the current
// reference, and the value of one cell.
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "engine/xls_object.h"
#include "model/workbook/book.h"
#include "model/workbook/number_text.h"
#include "model/worksheet/sheet.h"
#include "platform/com/dispatch.h"

namespace {

// A VARIANT type of the hosts: a pointer to a UTF-16 text, read as a BSTR.
constexpr VARTYPE kVtWideText = 256;
// How deep objects and references may lead to the value they hold: an
// object whose value is itself ends here.
constexpr int kMostVariantDepth = 16;

// What a VARIANT gives the value writers.
struct VariantValue {
  enum Kind {
    kNothing,    // nothing is written (empty, a missing argument)
    kRefused,    // a type no cell holds
    kInteger,    // whole numbers of every width
    kNumber,
    kText,       // text, or no text at all (null)
    kObject,     // the value of an automation object
    kReference,  // the VARIANT it points to
  };
  Kind kind = kRefused;
  int64_t integer = 0;
  double number = 0;
  std::u16string_view text;
  IDispatch* object = nullptr;
  const VARIANT* referenced = nullptr;
};

VariantValue Integer(int64_t value) {
  VariantValue v;
  v.kind = VariantValue::kInteger;
  v.integer = value;
  return v;
}

VariantValue Number(double value) {
  VariantValue v;
  v.kind = VariantValue::kNumber;
  v.number = value;
  return v;
}

VariantValue Text(std::u16string_view text) {
  VariantValue v;
  v.kind = VariantValue::kText;
  v.text = text;
  return v;
}

VariantValue ReadVariant(const VARIANT& value) {
  VariantValue v;
  switch (value.vt) {
    case VT_EMPTY:
    case VT_ERROR:
      v.kind = VariantValue::kNothing;
      return v;
    case VT_NULL:
      return Text({});
    case VT_I2:
      return Integer(value.iVal);
    case VT_BOOL:
      return Integer(value.boolVal);  // VARIANT_TRUE is -1
    case VT_I1:
      return Integer(value.cVal);
    case VT_UI1:
      return Integer(value.bVal);
    case VT_UI2:
      return Integer(value.uiVal);
    case VT_I4:
    case VT_INT:
      return Integer(value.lVal);
    case VT_UI4:
    case VT_UINT:
      return Integer(value.ulVal);
    case VT_I8:
      return Integer(value.llVal);
    case VT_UI8:
      return Number(static_cast<double>(value.ullVal));
    case VT_R4:
      return Number(value.fltVal);
    case VT_R8:
    case VT_DATE:
      return Number(value.dblVal);
    case VT_CY: {
      double number = 0;
      VarR8FromCy(value.cyVal, &number);
      return Number(number);
    }
    case VT_DECIMAL: {
      const DECIMAL decimal = VariantDecimal(value);
      double number = 0;
      if (FAILED(VarR8FromDec(&decimal, &number))) return v;
      return Number(number);
    }
    case VT_BSTR:
      return Text(cf::BstrView(value.bstrVal));
    case kVtWideText:
      return Text(value.byref ? std::u16string_view(static_cast<const char16_t*>(value.byref))
                              : std::u16string_view());
    case VT_DISPATCH:
      v.kind = VariantValue::kObject;
      v.object = value.pdispVal;
      return v;
    case VT_BYREF | VT_VARIANT:
      if (!value.pvarVal) return v;
      v.kind = VariantValue::kReference;
      v.referenced = value.pvarVal;
      return v;
    default:
      // Arrays, unknown objects and the types no cell holds.
      return v;
  }
}

// A number as a text box shows it: at most 15 significant digits, no
// trailing point; none for a value that is no number.
std::optional<std::u16string> NumberText(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  char digits[32];
  const auto written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14);
  double rounded = value;
  std::from_chars(digits, written.ptr, rounded);
  return DoubleToString(rounded);
}

CellValueRecord IntegerRecord(int64_t value, int32_t style) {
  CellValueRecord record;
  if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
    record.type = CellValueRecord::kInteger;
    record.integer = static_cast<int32_t>(value);
  } else {
    record.type = CellValueRecord::kInteger64;
    record.integer64 = value;
  }
  record.styleIndex = style;
  return record;
}

CellValueRecord NumberRecord(double value, int32_t style) {
  CellValueRecord record;
  record.type = CellValueRecord::kNumber;
  record.number = value;
  record.styleIndex = style;
  return record;
}

CellValueRecord StringRecord(std::u16string_view text, int32_t style) {
  CellValueRecord record;
  record.type = CellValueRecord::kString;
  record.text = text;
  record.styleIndex = style;
  return record;
}

// A text as a cell stores it: a leading apostrophe only says "text".
std::u16string_view StoredText(std::u16string_view text) {
  if (!text.empty() && text.front() == u'\'') text.remove_prefix(1);
  return text;
}

bool IsFormulaText(std::u16string_view text) { return text.size() > 1 && text.front() == u'='; }

}  // namespace

// ---------------------------------------------------------------------------
// The walk that writes

int CXlsObject::WriteCells(const CellWrite& write) {
  CXlsxSheetData* sheet = nullptr;
  if (const int err = CheckModelSheet(sheet)) return err;
  // A text of several lines shows them: its cells wrap, each format made
  // once for the call.
  AttributeChange wrap(kAttrOverReturn, {}, 0, 1);
  const bool wraps = write.record.type == CellValueRecord::kString &&
                     write.record.text.find(u'\n') != std::u16string::npos;
  const auto writeCell = [&](int32_t col, int32_t row) {
    return (!wraps || RestyleCells(*sheet, wrap, col, row, col, row)) && sheet->PutValue(col, row, write.record);
  };
  return WalkReference(
      [&](int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        if ((int64_t{ex} - sx + 1) * (int64_t{ey} - sy + 1) > CXlsxSheetData::kMostRangeCells) return int{errParam};
        if (wraps && !RestyleCells(*sheet, wrap, sx, sy, ex, ey)) return int{errWrite};
        for (int32_t row = sy; row <= ey; ++row) {
          for (int32_t col = sx; col <= ex; ++col) {
            if (!sheet->PutValue(col, row, write.record)) return int{errWrite};
          }
        }
        return 0;
      },
      [&](const VariableTarget& target) {
        if (target.isCell) return writeCell(target.column, target.row) ? 0 : write.variableFailure;
        if (!write.textBoxes) return 0;
        const VarNameEntry* entry = sheet->GetVariables().GetAt(target.entry);
        const bool written = write.boxText && entry && sheet->SetTextBoxText(entry->textBody, *write.boxText);
        return written ? 0 : write.variableFailure;
      });
}

// ---------------------------------------------------------------------------
// The writers: PutValue's give text boxes the value as text; PutValue2's
// give each cell the format and pass text boxes over.

int CXlsObject::PutIntegerToRanges(int64_t value) {
  return WriteCells({IntegerRecord(value, -1), Int64ToString(value), true, errVarPoint});
}

int CXlsObject::PutNumberToRanges(double value) {
  return WriteCells({NumberRecord(value, -1), NumberText(value), true, errVarPoint});
}

int CXlsObject::PutText(std::u16string_view text) {
  const std::u16string_view stored = StoredText(text);
  return WriteCells({StringRecord(stored, -1), std::u16string(stored), true, errVarPoint});
}

int CXlsObject::PutIntegerWithStyle(int64_t value, int32_t xfno) {
  return WriteCells({IntegerRecord(value, xfno), std::nullopt, false, errWrite});
}

int CXlsObject::PutNumberWithStyle(double value, int32_t xfno) {
  return WriteCells({NumberRecord(value, xfno), std::nullopt, false, errWrite});
}

int CXlsObject::PutStringWithStyle(std::u16string_view text, int32_t xfno) {
  return WriteCells({StringRecord(StoredText(text), xfno), std::nullopt, false, errWrite});
}

int CXlsObject::PutFormulaAnswer(std::u16string_view formula, const VARIANT& answer) {
  if (const int err = CheckSheet()) return err;
  if (formula.size() < 2) return errFunction;
  CellValueRecord record;
  record.text = formula;
  record.type = CellValueRecord::kFormulaNumber;
  const VariantValue cached = ReadVariant(answer);
  if (answer.vt == VT_BSTR) {
    record.type = CellValueRecord::kFormulaString;
    record.resultText = cf::BstrView(answer.bstrVal);
  } else if (answer.vt == VT_CY || answer.vt == VT_DATE || answer.vt == VT_R4 || answer.vt == VT_R8) {
    record.number = cached.number;
  } else if (cached.kind == VariantValue::kInteger && answer.vt != VT_I8) {
    record.number = static_cast<double>(cached.integer);
  } else {
    record.noCachedResult = 1;  // no answer, or one whose type keeps no cached result
  }
  return WriteCells({std::move(record), std::nullopt, false, errVarPoint});
}

int CXlsObject::PutFormula(std::u16string_view formula) {
  VARIANT none;
  VariantInit(&none);
  none.vt = VT_ERROR;
  return PutFormulaAnswer(formula, none);
}

int CXlsObject::PutVariant(const VARIANT& value, std::optional<int32_t> xfno, int depth) {
  const VariantValue v = ReadVariant(value);
  switch (v.kind) {
    case VariantValue::kNothing:
      return 0;
    case VariantValue::kRefused:
      return errParam;
    case VariantValue::kInteger:
      return xfno ? PutIntegerWithStyle(v.integer, *xfno) : PutIntegerToRanges(v.integer);
    case VariantValue::kNumber:
      return xfno ? PutNumberWithStyle(v.number, *xfno) : PutNumberToRanges(v.number);
    case VariantValue::kText:
      if (IsFormulaText(v.text)) return PutFormula(v.text);
      return xfno ? PutStringWithStyle(v.text, *xfno) : PutText(v.text);
    case VariantValue::kObject: {
      if (depth >= kMostVariantDepth) return errParam;
      // The object's value, read and freed here.
      cf::Variant read;
      if (!cf::GetDispatchProperty(v.object, "Value", read)) return E_FAIL;
      return PutVariant(*read.Get(), xfno, depth + 1);
    }
    case VariantValue::kReference:
      if (depth >= kMostVariantDepth) return errParam;
      return PutVariant(*v.referenced, xfno, depth + 1);
  }
  return errParam;
}

// The result of a value method: stored, except that an object whose value
// cannot be read answers E_FAIL and stores nothing.
HRESULT CXlsObject::StoreValueResult(int result) { return result == E_FAIL ? E_FAIL : StoreError(result); }

// ---------------------------------------------------------------------------
// Methods

HRESULT CXlsObject::PutValue(const VARIANT& newVal) {
  if (const int err = CheckBook()) return StoreError(err);
  return StoreValueResult(PutVariant(newVal, std::nullopt, 0));
}

HRESULT CXlsObject::PutValue2(const VARIANT& newVal, INT xfno) {
  CXlsxBookData* book = nullptr;
  if (const int err = CheckModelBook(book)) return StoreError(err);
  if (!IsFormatIndex(*book, xfno)) return StoreError(errParam);
  return StoreValueResult(PutVariant(newVal, xfno, 0));
}

HRESULT CXlsObject::PutStr(const WCHAR* val) { return StoreError(PutText(CallerText(val))); }

HRESULT CXlsObject::PutFunc2(const WCHAR* pszFunc, const VARIANT& vAnswer) {
  return StoreError(PutFormulaAnswer(CallerText(pszFunc), vAnswer));
}

HRESULT CXlsObject::GetValue(VARIANT* pVal) {
  if (!pVal) return StoreError(errParam);
  // Whatever happens, no stale value goes back (and what the caller's
  // VARIANT held is freed, not overwritten).
  VariantClear(pVal);
  pVal->vt = VT_NULL;
  CXlsxSheetData* sheet = nullptr;
  int32_t col = -1, row = -1;
  if (const int err = FirstItemCell(sheet, col, row)) return StoreError(err);
  CellValueRecord record;
  if (!sheet->GetValue(col, row, &record)) return StoreError(errParam);
  switch (record.type) {
    case CellValueRecord::kStyle:
      pVal->vt = VT_BSTR;
      pVal->bstrVal = cf::AllocBstr(u"");
      break;
    case CellValueRecord::kInteger:
      pVal->vt = VT_I4;
      pVal->lVal = record.integer;
      break;
    case CellValueRecord::kNumber:
      pVal->vt = VT_R8;
      pVal->dblVal = record.number;
      break;
    case CellValueRecord::kString:
    case CellValueRecord::kFormulaString:
      pVal->vt = VT_BSTR;
      pVal->bstrVal = cf::AllocBstr(record.type == CellValueRecord::kString ? record.text : record.resultText);
      break;
    default:
      return StoreError(errParam);
  }
  return StoreError(0);
}
