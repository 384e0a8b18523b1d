// The last error: how numbers are stored, their messages and the message
// buffer rules; the methods whose group is not built yet.
#include "engine/engine_errors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "tests/engine/engine_fakes.h"

namespace cf::test {
namespace {

// Checks how error numbers turn into text. PutErrorNo stores a number in the engine, GetErrorNo
// reads it back and GetErrorMessage writes its UTF-8 message within the caller's length; Message
// chains the first and last over a buffer prefilled with x, so a missing terminator shows. Folding
// and cutting are tested directly on FoldErrorNumber and WideToCodePagePrefix, without an engine.
std::string Message(CXlsObject& engine, INT number, INT length = 256) {
  engine.PutErrorNo(number);
  std::string buffer(static_cast<size_t>(std::max(length, 1)), 'x');
  EXPECT_EQ(engine.GetErrorMessage(buffer.data(), length), S_OK);
  return buffer.substr(0, buffer.find('\0'));
}

TEST(EngineErrors, MessagesAreTheTextsOfTheTable) {
  EngineFixture e;
  EXPECT_EQ(Message(*e, 217), "変数文字列が見つかりません。");
  EXPECT_EQ(Message(*e, 1), "ファイルがオープンできません。");
  EXPECT_EQ(Message(*e, 32), "座標エラー。");
  EXPECT_EQ(Message(*e, 50), "内部エラー。");
  EXPECT_EQ(Message(*e, 304), "保護されたシート。");
  // A number without a text of its own gets the general message with the signed number in it.
  EXPECT_EQ(Message(*e, 999), "その他のエラーです(999)");
  EXPECT_EQ(Message(*e, -3), "その他のエラーです(-3)");
  EXPECT_EQ(Message(*e, 0), "");
}

TEST(EngineErrors, AShortBufferIsCutBeforeAWholeCharacter) {
  EngineFixture e;
  e->PutErrorNo(217);
  // Three bytes a character in UTF-8: 8 bytes hold two and the terminator.
  char buffer[12];
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(e->GetErrorMessage(buffer, 8), S_OK);
  EXPECT_STREQ(buffer, "変数");
  // The text fills bytes 0 to 5 and the terminator byte 6.
  EXPECT_EQ(buffer[7], 'x');  // never past the length given
  ASSERT_EQ(e->GetErrorMessage(buffer, 1), S_OK);
  EXPECT_EQ(buffer[0], 0);
}

TEST(EngineErrors, NoBufferOrNoLengthWritesNothing) {
  EngineFixture e;
  e->PutErrorNo(217);
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(e->GetErrorMessage(buffer, 0), S_OK);
  EXPECT_EQ(e->GetErrorMessage(buffer, -5), S_OK);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(e->GetErrorMessage(nullptr, 100), S_OK);
}

TEST(EngineErrors, TextsCutInEitherCodePageEndOnACharacter) {
  std::string out;
  ASSERT_TRUE(WideToCodePagePrefix(kCodePageShiftJis, u"変数文字", 5, out));
  // Shift_JIS takes two bytes for these characters, and the limit counts no terminator: 5 bytes
  // hold two characters, 4 bytes.
  EXPECT_EQ(out.size(), 4u);
  std::u16string back;
  ASSERT_TRUE(CodePageToWide(kCodePageShiftJis, out, back));
  EXPECT_EQ(back, u"変数");
  // A surrogate pair is one character.
  ASSERT_TRUE(WideToCodePagePrefix(kCodePageUtf8, u"a\U0001F600b", 4, out));
  EXPECT_EQ(out, "a");
  ASSERT_TRUE(WideToCodePagePrefix(kCodePageUtf8, u"a\U0001F600b", 5, out));
  EXPECT_EQ(out, "a\xF0\x9F\x98\x80");
  ASSERT_TRUE(WideToCodePagePrefix(kCodePageUtf8, u"abc", 3, out));
  EXPECT_EQ(out, "abc");
}

TEST(EngineErrors, StoredNumbersAreFolded) {
  // The sign is dropped, 100 to 199 become 100, and the magnitude of INT_MIN, one above INT_MAX,
  // is clamped: -150 becomes 150, then 100.
  const std::pair<int64_t, int32_t> cases[] = {
      {0, 0},     {5, 5},     {-5, 5},    {99, 99},    {100, 100},         {150, 100},         {-150, 100},
      {199, 100}, {200, 200}, {217, 217}, {-217, 217}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX},
  };
  for (auto [in, stored] : cases) EXPECT_EQ(FoldErrorNumber(in), stored) << in;
}

TEST(EngineErrors, PutErrorNoStoresTheNumberAsGiven) {
  EngineFixture e;
  for (INT n : {150, -7, 0, INT_MIN}) {
    ASSERT_EQ(e->PutErrorNo(n), S_OK);
    // Starts at a number the list lacks, so an untouched output fails.
    INT stored = 1;
    ASSERT_EQ(e->GetErrorNo(&stored), S_OK);
    EXPECT_EQ(stored, n);
  }
  EXPECT_EQ(e->GetErrorNo(nullptr), E_POINTER);
}

}  // namespace
}  // namespace cf::test
