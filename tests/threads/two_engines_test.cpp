// Two engines on two threads, as two controls on two threads of a host:
// each opens its own template with its own keyword and insert mode, fills
// and saves its own report. Built on its own under ThreadSanitizer too
// (CELLFORGE_TSAN), where any state the engines share without a lock fails
// the run.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/xls_object.h"
#include "platform/com/variant.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace cf::test {
namespace {

// What one thread does and what it found.
struct Report {
  std::u16string keyword;
  INT insertMode = 0;
  std::string templ, out;
  std::string failure;  // the first call that failed
  std::string readBack;
};

std::u16string W(const std::string& s) { return U16(s); }

std::string Text(CXlsObject& engine, const std::u16string& cell) {
  if (engine.Cell(cell.c_str(), 0, 0) != 0) return "no cell " + U8(cell);
  VARIANT v;
  VariantInit(&v);
  if (engine.GetValue(&v) != 0) return "no value at " + U8(cell);
  std::string text = v.vt == VT_BSTR ? U8(BstrView(v.bstrVal)) : v.vt == VT_I4 ? std::to_string(v.lVal)
                                       : v.vt == VT_R8 ? std::to_string(static_cast<int64_t>(v.dblVal))
                                                       : "type " + std::to_string(v.vt);
  VariantClear(&v);
  return text;
}

void Fill(Report& r, int rows) {
  const auto fail = [&](const std::string& what, HRESULT hr) {
    if (r.failure.empty() && hr != 0) r.failure = what + " gave " + std::to_string(hr);
    return hr != 0;
  };
  ComPtr<CXlsObject> engine = ComPtr<CXlsObject>::Attach(new CXlsObject());
  if (fail("SetKeyWord", engine->SetKeyWord(r.keyword.c_str())) ||
      fail("SetVarInsertMode", engine->SetVarInsertMode(r.insertMode)) ||
      fail("OpenBook", engine->OpenBook(W(r.out).c_str(), W(r.templ).c_str(), nullptr)))
    return;
  // The variable of this engine's keyword gets the title; the rows below
  // it grow one at a time, each new row 3 with a number and a text.
  if (fail("Cell(variable)", engine->Cell((r.keyword + u"Title").c_str(), 0, 0)) ||
      fail("PutStr(title)", engine->PutStr((u"report " + r.keyword).c_str())))
    return;
  for (int i = 0; i < rows; ++i) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = i;
    if (fail("RowInsert", engine->RowInsert(2, 1)) || fail("Cell", engine->Cell(u"A3", 0, 0)) ||
        fail("PutValue", engine->PutValue(number)) || fail("Cell", engine->Cell(u"B3", 0, 0)) ||
        fail("PutStr", engine->PutStr((u"row " + W(std::to_string(i)) + u" of " + r.keyword).c_str())))
      return;
  }
  if (fail("CloseBook", engine->CloseBook(1)) || fail("ReadBook", engine->ReadBook(W(r.out).c_str(), nullptr)))
    return;
  r.readBack = Text(*engine.Get(), u"A1") + " | " + Text(*engine.Get(), u"B1") + " | " + Text(*engine.Get(), u"A3") + " | " +
               Text(*engine.Get(), W("B" + std::to_string(rows + 2)));
  fail("CloseBook(read)", engine->CloseBook(0));
}

TEST(TwoEngines, OnTwoThreadsEachFillsAndSavesItsOwnBook) {
  ScratchDir dir;
  // One template for both: "**Title" in A1, "##Title" in B1.
  const std::string templ = dir.File("template.xlsx");
  ASSERT_TRUE(WriteVariableBook(templ,
                                "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>",
                                {"**Title", "##Title"}));
  constexpr int kRows = 150;
  std::vector<Report> reports(2);
  reports[0].keyword = u"**";
  reports[0].out = dir.File("stars.xlsx");
  reports[1].keyword = u"##";
  reports[1].insertMode = 2;  // text boxes left alone
  reports[1].out = dir.File("hashes.xlsx");
  for (Report& r : reports) r.templ = templ;
  std::vector<std::thread> threads;
  for (Report& r : reports) threads.emplace_back([&r] { Fill(r, kRows); });
  for (std::thread& t : threads) t.join();

  // Each book has its own title in its own variable's place, and its own
  // rows; the other engine's variable is no variable here and keeps its
  // text.
  EXPECT_EQ(reports[0].failure, "");
  EXPECT_EQ(reports[0].readBack, "report ** | ##Title | 149 | row 0 of **");
  EXPECT_EQ(reports[1].failure, "");
  EXPECT_EQ(reports[1].readBack, "**Title | report ## | 149 | row 0 of ##");
}

}  // namespace
}  // namespace cf::test
