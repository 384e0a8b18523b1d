// The message table of the engine's error numbers.
#include "engine/engine_errors.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "foundation/variant_args.h"

namespace {

// Turns engine error numbers into message text and normalizes raw numbers into the form the engine
// stores. Text lookup is a binary search over a constant table, and the string-building function
// wraps that search with a fallback for numbers the table lacks. Folding is a separate step that
// neither lookup performs: 150 looked up directly gets the fallback text, while folded first it
// becomes 100 and finds the errFunction message. Nothing here changes after compilation, so calls
// share no mutable state.
struct ErrorMessage {
  int32_t number;
  const char* text;
};

// Sorted by number.
constexpr ErrorMessage kMessages[] = {
    {errDontOpen, "ファイルがオープンできません。"},
    {errFileHandle, "無効なファイルハンドルです。"},
    {errNotOpen, "未オープンエラー。"},
    {errSheetNo, "シート番号エラー。"},
    {errWrite, "書き込みエラー。"},
    {errAction, "動作モードエラー。"},
    {errDataCat, "データ種別エラー。"},
    {errClear, "クリアエラー。"},
    {errCopy, "コピーエラー。"},
    {errPaste, "貼り付けエラー。"},
    {errInsert, "挿入エラー。"},
    {errDelete, "削除エラー。"},
    {errLength, "長さエラー。"},
    {errLocate, "座標エラー。"},
    {errAttr, "属性番号エラー。"},
    {errParam, "パラメータエラー。"},
    {errNoData, "データが無い。"},
    {errEndOfData, "データの終わり。"},
    {errVarPoint, "指定した変数が存在しません。"},
    {errBreakCount, "改ページ数が制限を越えました。"},
    {errMemory1, "メモリー不足エラー１。"},
    {errMemory2, "メモリー不足エラー２。"},
    {errOther, "内部エラー。"},
    {errFunction, "計算式形式エラー。"},
    {errDupOpen, "既にオープンしています。"},
    {errDontEmbed, "埋め込みされていません。"},
    {errNotExcel, "Excel オブジェクトが見つかりません。"},
    {errExcelOpen, "Excel がオープンできません。"},
    {errBeginEnd, "Begin と End が一致していません。"},
    {errNotSheet, "指定したシートが存在しません。"},
    {errAppError, "アプリケーションエラー。"},
    {errStartOut, "Start と Out が対になっていないか、または、Begin と End が指定されていません。"},
    {errPropDesign, "このプロパティはデザイン時のみ設定可能です。"},
    {errVariantLong, "引数の型が違います。 (long 型を指定して下さい)"},
    {errVariantBool, "引数の型が違います。 (boolean型を指定して下さい)"},
    {errVariantString, "引数の型が違います。 (string 型を指定して下さい)"},
    {errVariantDouble, "引数の型が違います。 (double 型を指定して下さい)"},
    {errNotPrinter, "利用可能なプリンタが存在しません。"},
    {errSaveStop, "保存を中止しました。"},
    {errCanvasObject, "指定したオブジェクトは利用できません。"},
    {errSaveAbort, "何らかの原因で保存に失敗しました。"},
    {errNotVariable, "変数文字列が見つかりません。"},
    {errPrintStop, "印刷を中止しました。"},
    {errPrintAbort, "何らかの原因で印刷に失敗しました。"},
    {errFileType, "インストールされている Excel のバージョンでは処理できません。"},
    {errNowPrint, "印刷中なのでこの操作は行えません。"},
    {errPrintStart, " 印刷開始に失敗しました。"},
    {errPrintEnd, " 印刷終了に失敗しました。"},
    {errStartNext, "Start と Next が一致していません。"},
    {errInStartNext, "Start、Next 中はこのプロパティ、メソッドは使用できません。"},
    {errCancel, "キャンセルしました。"},
    {errCreate, "ファイル作成エラー。"},
    {errTempCreate, "一時ファイルが作成できない。"},
    {errTempOpen, "一時ファイルがオープンできない。"},
    {errStream, "ストリームエラー。"},
    {errProtect, "保護されたシート。"},
};

}  // namespace

namespace cf {

// The returned pointer refers to a string literal, so it stays valid for the whole run and must
// not be freed.
const char* FindErrorMessage(int32_t number) {
  // The search relies on ascending numbers in the table; an entry added out of order could make
  // existing numbers unfindable.
  const auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), number,
                                   [](const ErrorMessage& m, int32_t n) { return m.number < n; });
  // lower_bound gives the first entry not below the number, so a gap must be ruled out: 8 lands on
  // errClear (20) and yields null, and 305 reaches the end, which must not be dereferenced.
  return it != std::end(kMessages) && it->number == number ? it->text : nullptr;
}

std::string ErrorMessageText(int32_t number) {
  if (number == 0) return {};
  if (const char* text = FindErrorMessage(number)) return text;
  return "その他のエラーです(" + std::to_string(number) + ")";
}

int32_t FoldErrorNumber(int64_t number) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // Clamping before negating keeps the most negative 64-bit value from overflowing; -4 becomes 4.
  int64_t value = number < -kMax ? kMax : (number < 0 ? -number : std::min(number, kMax));
  if (value >= 100 && value <= 199) value = 100;
  return static_cast<int32_t>(value);
}

}  // namespace cf
