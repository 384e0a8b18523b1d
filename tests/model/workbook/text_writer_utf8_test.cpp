// The text writer's own buffer and its escaping of texts held as UTF-8, which
// must write exactly what the UTF-16 encoder writes.
#include <gtest/gtest.h>

#include <string>

#include "foundation/pull_parser.h"
#include "foundation/temp_file.h"
#include "model/workbook/text_writer.h"
#include "platform/win/files.h"
#include "platform/win/text.h"

namespace {

// What `write` puts into a new output file.
template <class Write>
std::string Output(Write write, bool* failed = nullptr) {
  CQorXml parser;
  CXlsTemporaryFile* file = parser.CreateOutputFile();
  if (!file) return "<no file>";
  {
    CXlsxTextWriter out(parser, *file);
    write(out);
    // The writer holds text in its own buffer, so it must be flushed before the file is closed and
    // read.
    out.Flush();
  }
  file->Close();
  // Asked after Close, so that a failure in the last flush is included.
  if (failed) *failed = file->HasFailed();
  std::string text;
  cf::ReadWholeFile(file->GetName(), text);
  return text;
}

TEST(TextWriterUtf8, EscapesExactlyAsTheUtf16Encoder) {
  const std::u16string texts[] = {
      u"",
      u"plain 123",
      u"a<b&c>d",
      u"\"q\" 'a'",
      u"tab\tlf\ncr\r.",
      std::u16string(u"nul") + char16_t(0) + u"\x01\x1F!",
      u"\uFFFE\uFFFF\uFFFD\uFEFF",
      u"\u00E9\u6E2C\U0001F607",
      u"]]>&amp;_x000D_",
  };
  for (const std::u16string& t : texts) {
    SCOPED_TRACE(cf::U8(t));
    const std::string utf8 = cf::U8(t);
    // Both encoders are compared with each other, so a change to one alone fails here.
    EXPECT_EQ(Output([&](CXlsxTextWriter& out) { out.TextUtf8(utf8); }),
              Output([&](CXlsxTextWriter& out) { out.Text(t); }));
    EXPECT_EQ(Output([&](CXlsxTextWriter& out) { out.AttributeValueUtf8(utf8); }),
              Output([&](CXlsxTextWriter& out) { out.AttributeValue(t); }));
  }
}

TEST(TextWriterUtf8, LargePiecesPassTheBufferInOrder) {
  // More than three buffers long and not a multiple of the buffer size. The "<" run below starts
  // at one buffer and grows to four, since each becomes "&lt;".
  const std::string big(3 * CXlsxTextWriter::kBufferSize + 17, 'x');
  const std::string escaped(CXlsxTextWriter::kBufferSize, '<');
  std::string expected = "<a>" + big;
  for (size_t i = 0; i < escaped.size(); ++i) expected += "&lt;";
  expected += "</a>";
  EXPECT_EQ(Output([&](CXlsxTextWriter& out) {
              out.Raw("<a>");
              out.Raw(big);
              out.TextUtf8(escaped);
              char* w = out.Reserve(4);
              ASSERT_NE(w, nullptr);
              std::memcpy(w, "</a>", 4);
              // Commit takes the position just past the last byte written, not a count; Reserve
              // only makes the room.
              out.Commit(w + 4);
            }),
            expected);
}

TEST(TextWriterUtf8, AFailureSticksAndFailsTheFile) {
  bool failed = false;
  const std::string text = Output(
      [](CXlsxTextWriter& out) {
        EXPECT_EQ(out.Raw("<a>"), 1);
        out.Fail();
        // After a failure no room is handed out, so callers must check for null before copying.
        EXPECT_EQ(out.Reserve(10), nullptr);
        EXPECT_EQ(out.Raw("more"), 0);
        EXPECT_EQ(out.TextUtf8("text"), 0);
        EXPECT_EQ(out.Flush(), 0);
        EXPECT_FALSE(out.Ok());
      },
      &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(text.find("more"), std::string::npos);
}

}  // namespace
