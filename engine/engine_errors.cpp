// The message table of the engine's error numbers.
#include "engine/engine_errors.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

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
    {errNotSheet, "指定したシートが存在しません。"},
    {errNotVariable, "変数文字列が見つかりません。"},
    {errCreate, "ファイル作成エラー。"},
    {errTempCreate, "一時ファイルが作成できない。"},
    {errTempOpen, "一時ファイルがオープンできない。"},
    {errStream, "ストリームエラー。"},
    {errProtect, "保護されたシート。"},
};

}  // namespace

namespace cf {

const char* FindErrorMessage(int32_t number) {
  const auto it = std::lower_bound(std::begin(kMessages), std::end(kMessages), number,
                                   [](const ErrorMessage& m, int32_t n) { return m.number < n; });
  return it != std::end(kMessages) && it->number == number ? it->text : nullptr;
}

std::string ErrorMessageText(int32_t number) {
  if (number == 0) return {};
  if (const char* text = FindErrorMessage(number)) return text;
  return "その他のエラーです(" + std::to_string(number) + ")";
}

int32_t FoldErrorNumber(int64_t number) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  int64_t value = number < -kMax ? kMax : (number < 0 ? -number : std::min(number, kMax));
  if (value >= 100 && value <= 199) value = 100;
  return static_cast<int32_t>(value);
}

}  // namespace cf
