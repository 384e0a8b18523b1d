// Streams over memory: reads short at the end, writes past it, seeks and
// their refusals, the size bound, copies and clones sharing the bytes.
#include "platform/com/stream.h"

#include <gtest/gtest.h>

#include <string>

namespace cf::test {
namespace {

TEST(MemoryStream, ReadsWritesAndSeeks) {
  auto stream = CreateMemoryStream("hello");
  char buffer[16] = {};
  ULONG read = 0;
  ASSERT_EQ(stream->Read(buffer, 3, &read), S_OK);
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(std::string(buffer, 3), "hel");
  ASSERT_EQ(stream->Read(buffer, 16, &read), S_OK);
  EXPECT_EQ(read, 2u) << "short at the end, still S_OK";
  ASSERT_EQ(stream->Read(buffer, 16, &read), S_OK);
  EXPECT_EQ(read, 0u);

  // A write past the end fills the gap with zeros.
  ULONGLONG at = 0;
  ASSERT_EQ(stream->Seek(2, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at, 7u);
  ULONG written = 0;
  ASSERT_EQ(stream->Write("!!", 2, &written), S_OK);
  EXPECT_EQ(written, 2u);
  std::string all;
  ASSERT_TRUE(StreamBytes(stream.Get(), all));
  EXPECT_EQ(all, std::string("hello\0\0!!", 9));
  ASSERT_EQ(stream->Seek(0, STREAM_SEEK_CUR, &at), S_OK);
  EXPECT_EQ(at, 9u) << "StreamBytes leaves the position";

  EXPECT_EQ(stream->Seek(-10, STREAM_SEEK_CUR, &at), STG_E_SEEKERROR);
  EXPECT_EQ(at, 9u);
  EXPECT_EQ(stream->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
  ASSERT_EQ(stream->Seek(-4, STREAM_SEEK_END, &at), S_OK);
  EXPECT_EQ(at, 5u);

  STATSTG stat;
  ASSERT_EQ(stream->Stat(&stat, 0), S_OK);
  EXPECT_EQ(stat.cbSize, 9u);
  ASSERT_EQ(stream->SetSize(2), S_OK);
  ASSERT_TRUE(StreamBytes(stream.Get(), all));
  EXPECT_EQ(all, "he");
  EXPECT_TRUE(stream.As<ISequentialStream>());
}

TEST(MemoryStream, TheBoundCopiesAndClones) {
  auto small = CreateMemoryStream("", 4);
  ULONG written = 9;
  EXPECT_EQ(small->Write("12345", 5, &written), STG_E_MEDIUMFULL);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(small->SetSize(5), STG_E_MEDIUMFULL);
  EXPECT_EQ(small->Write("1234", 4, &written), S_OK);
  small->Seek(INT64_MAX, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(small->Write("x", 1, &written), STG_E_MEDIUMFULL) << "far past the end";
  EXPECT_EQ(small->Seek(1, STREAM_SEEK_CUR, nullptr), STG_E_SEEKERROR) << "past the largest position";

  auto source = CreateMemoryStream("0123456789");
  source->Seek(2, STREAM_SEEK_SET, nullptr);
  auto target = CreateMemoryStream();
  ULONGLONG read = 0, wrote = 0;
  ASSERT_EQ(source->CopyTo(target.Get(), 5, &read, &wrote), S_OK);
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(wrote, 5u);
  std::string bytes;
  ASSERT_TRUE(StreamBytes(target.Get(), bytes));
  EXPECT_EQ(bytes, "23456");
  // A copy into a stream that fills up says how far it got.
  auto full = CreateMemoryStream("", 3);
  source->Seek(0, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(source->CopyTo(full.Get(), 10, &read, &wrote), STG_E_MEDIUMFULL);
  EXPECT_EQ(wrote, 0u);

  // A clone shares the bytes, not the position.
  ComPtr<IStream> clone;
  ASSERT_EQ(source->Clone(clone.Put()), S_OK);
  clone->Seek(0, STREAM_SEEK_SET, nullptr);
  clone->Write("AB", 2, nullptr);
  ASSERT_TRUE(StreamBytes(source.Get(), bytes));
  EXPECT_EQ(bytes, "AB23456789");
  EXPECT_EQ(StreamBytes(nullptr, bytes), false);
}

}  // namespace
}  // namespace cf::test
