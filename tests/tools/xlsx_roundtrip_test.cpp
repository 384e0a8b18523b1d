// The xlsx-roundtrip tool as a user meets it: each failure says why, with a
// reason of its own, and a decrypted copy is a plain package for its owner.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/package.h"
#include "platform/win/files.h"
#include "platform/win/text.h"
#include "tests/model/workbook/book_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Output is one text to compare whole: a successful save is expected to leave it empty, a refusal
// to fill it with a single line.
struct ToolRun {
  int status;
  std::string output;
};

using cf::test::Quote;

// Runs the tool with the arguments; `password` (when given) goes through the
// environment, which is otherwise cleared of it.
ToolRun Tool(const std::vector<std::string>& args, const char* password = nullptr) {
  // A null password removes the variable, so one inherited from the caller's shell cannot change a
  // result. An empty string is not null: it sets the variable to an empty value, which the tool
  // must treat as a password given.
  std::string command = password ? "env CELLFORGE_PASSWORD=" + Quote(password) : std::string("env -u CELLFORGE_PASSWORD");
  command += " " + Quote(CELLFORGE_ROUNDTRIP_TOOL);
  // Each argument is quoted on its own, so a path with spaces stays one word and an empty password
  // still arrives as an argument.
  for (const auto& a : args) command += " " + Quote(a);
  ToolRun run;
  run.status = cf::test::RunCommand(command, &run.output);
  return run;
}

// The mask drops the file type and keeps the permission bits, so a regular file with mode 0100600
// gives 0600. A failed stat gives 0, which matches none of the modes expected here.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The arguments must end with IN and OUT, in that order, because ExpectRefusals takes the input's
// name from the last place but one. Options go in front.
struct Case {
  std::string label;
  std::vector<std::string> args;
  const char* password;  // through the environment
  std::string reason;    // what the one line says after "cannot open IN: "
};

// Each case fails with exit status 1, one line naming the input and its own reason.
void ExpectRefusals(const std::vector<Case>& cases, const std::string& out) {
  // Reasons seen so far in this call. Uniqueness is checked within one list of cases, not between
  // calls.
  std::set<std::string> lines;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ToolRun run = Tool(c.args, c.password);
    EXPECT_EQ(run.status, 1) << run.output;
    // With four arguments such as --password, a value, IN and OUT, index 4 - 2 = 2 is IN. The
    // whole output is compared, so an extra warning line fails the case too.
    const std::string expected = "xlsx-roundtrip: cannot open " + c.args[c.args.size() - 2] + ": " + c.reason + "\n";
    EXPECT_EQ(run.output, expected);
    EXPECT_TRUE(lines.insert(c.reason).second) << "a reason given twice: " << c.reason;
    // The cases share one output path, so it must not exist before the call; a file left by one
    // case would also fail those after it.
    EXPECT_FALSE(cf::FileExists(out));
  }
}

TEST(XlsxRoundtrip, FilesThatAreNoPackageSayWhy) {
  cf::test::ScratchDir dir;
  ASSERT_TRUE(cf::WriteFileAtomic(dir.File("empty.xlsx"), ""));
  ASSERT_TRUE(cf::WriteFileAtomic(dir.File("text.xlsx"), "a text file, not a package\n"));
  const std::string out = dir.File("out.xlsx");
  ExpectRefusals({{"missing", {dir.File("missing.xlsx"), out}, nullptr, "no such file"},
                  {"a folder", {dir.Path(), out}, nullptr, "not a regular file"},
                  {"empty", {dir.File("empty.xlsx"), out}, nullptr, "the file is empty"},
                  {"text", {dir.File("text.xlsx"), out}, nullptr, "not a zip package"}},
                 out);
}

TEST(XlsxRoundtrip, EncryptedPackagesSayWhyAndOpenWithTheirPassword) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const std::string folder = cf::test::SharedDir() + "/corpus/encrypted/";
  const std::string agile = folder + "5_encrypted_agile.xlsx", standard = folder + "7_encrypted_standard.xlsx";
  const std::string out = dir.File("out.xlsx");
  // The wrong password differs from the right one, used further down, only in its capital letter,
  // so this also shows that case matters.
  ExpectRefusals({{"agile", {agile, out}, nullptr, "encrypted with a method that is not supported"},
                  {"standard without a password", {standard, out}, nullptr, "encrypted: a password is needed"},
                  {"standard with a wrong password", {"--password", "Password", standard, out}, nullptr,
                   "wrong password"}},
                 out);
  // A damaged Agile package: the one line of the reason, without the
  // compound-file reader's own warnings before it.
  std::string agileBytes;
  ASSERT_TRUE(cf::ReadWholeFile(agile, agileBytes));
  const std::string damaged = dir.File("damaged.xlsx");
  ASSERT_TRUE(cf::WriteFileAtomic(damaged, agileBytes.substr(0, 6000)));
  const ToolRun cut = Tool({"--password", "secret", damaged, out});
  EXPECT_EQ(cut.status, 1);
  // The exact reason is left open here, only the start of the line is fixed. Together with the
  // next check, which wants the first line break to be the last character, this proves a single
  // line. Empty output would pass the next check alone, since both sides become npos, but it fails
  // this one.
  EXPECT_EQ(cut.output.rfind("xlsx-roundtrip: cannot open " + damaged + ": ", 0), 0u) << cut.output;
  EXPECT_EQ(cut.output.find('\n'), cut.output.size() - 1) << cut.output;
  EXPECT_FALSE(cf::FileExists(out));
  // An empty password is tried like any other, from the option or the environment.
  for (const auto& run : {Tool({"--password", "", standard, out}), Tool({standard, out}, "")}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "xlsx-roundtrip: cannot open " + standard + ": wrong password\n");
  }

  // With the right password (the option, then the environment): a plain
  // package that passes the checker, readable by its owner alone.
  const std::string viaEnvironment = dir.File("env.xlsx");
  // This is the first run meant to create the output file. It has to stay after the refusals
  // above, which check that the file does not exist.
  const ToolRun withOption = Tool({"--password", "password", standard, out});
  EXPECT_EQ(withOption.status, 0) << withOption.output;
  EXPECT_EQ(withOption.output, "");
  const ToolRun withEnvironment = Tool({standard, viaEnvironment}, "password");
  EXPECT_EQ(withEnvironment.status, 0) << withEnvironment.output;
  for (const auto& copy : {out, viaEnvironment}) {
    SCOPED_TRACE(copy);
    EXPECT_EQ(ModeOf(copy), 0600u);
    std::string bytes;
    ASSERT_TRUE(cf::ReadWholeFile(copy, bytes));
    // These four bytes start a zip entry, so the copy is a zip package and no longer the encrypted
    // container. A file shorter than four bytes compares unequal.
    EXPECT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
  }
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out, viaEnvironment}, false, &report)) << report;
}

TEST(XlsxRoundtrip, ASheetTheModelCannotReadWholeIsRefusedAndCarriedAsItWas) {
  cf::test::ScratchDir dir;
  // 256 levels of an unknown element in front of the sheet data.
  std::string deep;
  // The worksheet element is level 1, so the innermost of these 256 elements sits at level 257,
  // one past the limit named in the reason below.
  for (int i = 0; i < 256; ++i) deep += "<u>";
  for (int i = 0; i < 256; ++i) deep += "</u>";
  // The cell and the merge come after the deep part, so a reader that gave up there and saved what
  // it had would lose them.
  const std::string sheet = std::string("<worksheet xmlns=\"") + cf::test::kMainNs + "\">" + deep +
                            "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"
                            "<mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";
  const std::string in = dir.File("deep.xlsx"), out = dir.File("out.xlsx");
  ASSERT_TRUE(cf::test::WriteBook(in, {{"Deep", sheet}}));
  const std::string reason = "elements nested deeper than 256 levels in xl/worksheets/sheet1.xml";
  ExpectRefusals({{"through the model", {"--model", in, out}, nullptr, reason}}, out);
  // Rewriting must refuse the sheet by both routes. Without the model the package opens and the
  // rewriting step fails; with it the opening itself fails, hence the two wordings.
  for (const auto& args : {std::vector<std::string>{"--rewrite", in, out},
                           std::vector<std::string>{"--model", "--rewrite", in, out}}) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.status, 1);
    // The argument count tells the routes apart: three means --rewrite alone, four means --model
    // as well.
    EXPECT_EQ(run.output, "xlsx-roundtrip: " + std::string(args.size() == 3 ? "cannot rewrite the worksheets of "
                                                                             : "cannot open ") +
                              in + ": " + reason + "\n");
    EXPECT_FALSE(cf::FileExists(out));
  }
  // The package alone carries the sheet as it was.
  ASSERT_EQ(Tool({in, out}).status, 0);
  // With no option the tool does not need to understand the sheet, so the part must come out
  // exactly as it went in, deep elements included.
  EXPECT_EQ(cf::test::PartOf(out, "xl/worksheets/sheet1.xml"), cf::test::PartOf(in, "xl/worksheets/sheet1.xml"));
}

TEST(XlsxRoundtrip, ANewWorkbookHasOneSheetAndPassesTheChecker) {
  cf::test::ScratchDir dir;
  for (const auto& args : {std::vector<std::string>{"--new"}, std::vector<std::string>{"--model", "--new"}}) {
    // The argument count makes the names differ, new1.xlsx and new2.xlsx, so the second run cannot
    // pass on the file left by the first.
    const std::string out = dir.File("new" + std::to_string(args.size()) + ".xlsx");
    std::vector<std::string> withOut = args;
    withOut.push_back(out);
    const ToolRun made = Tool(withOut);
    ASSERT_EQ(made.status, 0) << made.output;
    EXPECT_EQ(made.output, "");
    std::string report;
    EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;
    EXPECT_EQ(cf::test::OpenpyxlRun(out, "print(wb.sheetnames)"), "['Sheet1']\n");
  }
}

TEST(XlsxRoundtrip, UsageAndSaveFailures) {
  cf::test::ScratchDir dir;
  // No arguments is a mistake and exits with 1, while asking for help below exits with 0.
  const ToolRun bare = Tool({});
  EXPECT_EQ(bare.status, 1);
  EXPECT_NE(bare.output.find("usage: xlsx-roundtrip [--password TEXT] IN OUT"), std::string::npos) << bare.output;
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("CELLFORGE_PASSWORD"), std::string::npos) << help.output;
  const ToolRun noValue = Tool({"--password"});
  EXPECT_EQ(noValue.status, 1);
  EXPECT_NE(noValue.output.find("--password needs a value"), std::string::npos) << noValue.output;
  // The second list puts the unknown option where OUT belongs, so it must be refused there and not
  // taken as a file name. Neither in.xlsx exists, so the options have to be checked before the
  // input is opened.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus", dir.File("in.xlsx"), dir.File("out.xlsx")},
        std::vector<std::string>{"--model", dir.File("in.xlsx"), "--bogus"}}) {
    const ToolRun unknown = Tool(args);
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.output.rfind("xlsx-roundtrip: unknown option --bogus\n", 0), 0u) << unknown.output;
  }

  // A new package, then saved over a read-only copy: refused, left as it was.
  const std::string fresh = dir.File("new.xlsx"), locked = dir.File("locked.xlsx");
  // The input is a good package made by the tool itself, so the refusal below can only come from
  // saving.
  ASSERT_EQ(Tool({"--new", fresh}).status, 0);
  ASSERT_TRUE(cf::WriteFileAtomic(locked, "keep me"));
  // The mode is changed after the text is written, since the file must have content worth keeping
  // before it is locked.
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  const ToolRun refused = Tool({fresh, locked});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "xlsx-roundtrip: cannot save " + locked + ": the file is read-only\n");
  std::string bytes;
  // Content and mode are both checked, because a save that replaced the file could keep one and
  // lose the other.
  ASSERT_TRUE(cf::ReadWholeFile(locked, bytes));
  EXPECT_EQ(bytes, "keep me");
  EXPECT_EQ(ModeOf(locked), 0444u);
}

TEST(XlsxRoundtrip, ModelModeOpensThroughTheWorkbookModel) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const ToolRun help = Tool({"--help"});
  EXPECT_NE(help.output.find("--model IN OUT"), std::string::npos) << help.output;

  const std::string in = cf::test::SharedDir() + "/corpus/excel/chart_order01.xlsx";
  const std::string out = dir.File("model.xlsx");
  const ToolRun run = Tool({"--model", in, out});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  std::string report;
  EXPECT_TRUE(cf::test::OoxmlCheck({out}, true, &report)) << report;

  // A new workbook made by the model has a sheet, so it passes the checker.
  const std::string fresh = dir.File("fresh.xlsx");
  const ToolRun made = Tool({"--model", "--new", fresh});
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_TRUE(cf::test::OoxmlCheck({fresh}, true, &report)) << report;

  // An encrypted template opens through the model with its password.
  const std::string standard = cf::test::SharedDir() + "/corpus/encrypted/7_encrypted_standard.xlsx";
  // The password option stands before --model here, so the two have to work together and not only
  // each alone.
  const ToolRun decrypted = Tool({"--password", "password", "--model", standard, dir.File("plain.xlsx")});
  EXPECT_EQ(decrypted.status, 0) << decrypted.output;

  // A package the model refuses says why in one line, and writes nothing.
  CXlsxZip strict;
  ASSERT_TRUE(strict.CreateNew());
  // The old workbook part goes first, so that the package holds one entry of that name when the
  // Strict one is added.
  strict.RemoveEntry(strict.FindEntry(nullptr, u"xl/workbook.xml"));
  ASSERT_NE(strict.AddXmlEntry(u"xl/workbook.xml",
                               u"<workbook xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><sheets/></workbook>"),
            nullptr);
  const std::string strictPath = dir.File("strict.xlsx");
  ASSERT_TRUE(strict.Save(cf::U16(strictPath)));
  const std::string refusedOut = dir.File("refused.xlsx");
  // Both inputs are readable zip packages, so these refusals come from the model looking at the
  // contents and not from opening the file.
  ExpectRefusals({{"Strict", {"--model", strictPath, refusedOut}, nullptr,
                   "the workbook uses the Strict namespaces, which are not supported"},
                  {"presentation",
                   {"--model", cf::test::SharedDir() + "/corpus/other/1_powerpoint_presentation.xlsx", refusedOut},
                   nullptr,
                   "not a workbook package"}},
                 refusedOut);
}

// The parts of OUT against IN: worksheets equal as trees (layout space
// aside), every other part byte for byte. Prints what differs.
constexpr const char* kCompareScript = R"(
import sys, zipfile, xml.etree.ElementTree as ET
def tree(e):
    text = (e.text or '') if (e.text or '').strip() or len(e) == 0 else ''
    return (e.tag, sorted(e.attrib.items()), text, [tree(k) for k in e])
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
if a.namelist() != b.namelist(): print('names differ')
rewritten = 0
for n in a.namelist():
    x, y = a.read(n), b.read(n)
    if n.startswith('xl/worksheets/sheet') and n.endswith('.xml'):
        if x != y: rewritten += 1
        if tree(ET.fromstring(x)) != tree(ET.fromstring(y)): print('differs as a tree:', n)
    elif x != y: print('bytes differ:', n)
print('rewritten', rewritten)
)";

TEST(XlsxRoundtrip, RewriteWritesEveryWorksheetAnewAndLeavesTheRest) {
  CF_REQUIRE_SHARED();
  cf::test::ScratchDir dir;
  const ToolRun help = Tool({"--help"});
  EXPECT_NE(help.output.find("--rewrite IN OUT"), std::string::npos) << help.output;
  const std::string script = dir.File("compare.py");
  ASSERT_TRUE(cf::WriteFileAtomic(script, kCompareScript));
  std::vector<std::string> outs;
  const std::string corpus = cf::test::SharedDir() + "/corpus/";
  // The fourth name holds a Greek letter and a character outside the basic plane, so non-ASCII
  // paths are tried through the shell, the tool and the script.
  for (const char* name : {"excel/array_formula04.xlsx", "excel/autofilter02.xlsx", "other/4_every_style.xlsx",
                           "other/9_unicode_\u039B_\U0001F607.xlsx", "other/Issue445_inline_str.xlsx"}) {
    SCOPED_TRACE(name);
    const std::string in = corpus + name;
    // The list's size before the push names the file, so each input takes two numbers: 0 and 1 for
    // the first, 2 and 3 for the second.
    outs.push_back(dir.File(std::to_string(outs.size()) + ".xlsx"));
    const ToolRun run = Tool({"--rewrite", in, outs.back()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    std::string report;
    // The script reports differences by printing them and still exits with 0, so this status only
    // catches a script that could not run to its end.
    EXPECT_EQ(cf::test::RunCommand(std::string(CELLFORGE_PYTHON) + " " + Quote(script) + " " + Quote(in) + " " +
                                       Quote(outs.back()),
                                   &report),
              0);
    // Differences are printed before the count, so a report that starts with "rewritten " has
    // none.
    EXPECT_EQ(report.rfind("rewritten ", 0), 0u) << report;
    // At least one worksheet must differ in its bytes while equal as a tree; otherwise a plain
    // copy of the package would pass as a rewrite.
    EXPECT_NE(report, "rewritten 0\n") << "no worksheet was written anew";
    // Through the workbook model: its sheets marked changed, saved by the book.
    outs.push_back(dir.File(std::to_string(outs.size()) + ".xlsx"));
    // The copy made through the model is not compared with its input by the script; it is checked
    // for errors and then by the checker below.
    const ToolRun viaModel = Tool({"--model", "--rewrite", in, outs.back()});
    ASSERT_EQ(viaModel.status, 0) << viaModel.output;
    EXPECT_EQ(viaModel.output, "");
  }
  std::string report;
  // Both copies of every input are checked in one call after the loop, ten files in all.
  EXPECT_TRUE(cf::test::OoxmlCheck(outs, false, &report)) << report;
}

}  // namespace
