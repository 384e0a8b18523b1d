// Seeded pseudo-random call sequences through IXlsObject over books made,
// opened and read from corpus workbooks and a template with variables:
// every call returns 0 or an error number, and every book a sequence saves
// passes the package checker and loads in openpyxl. The sanitizers of the
// suite catch what a return value cannot show. A failing seed is printed
// with its calls; CELLFORGE_SEQUENCE_TRACE=1 prints every call as it is
// made, CELLFORGE_SEQUENCE_SEEDS=first:count[:calls] runs other seeds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_errors.h"
#include "engine/xls_object.h"
#include "model/drawing/shape_record.h"
#include "platform/win/text.h"
#include "tests/engine/engine_fakes.h"
#include "tests/support/test_support.h"
#include "tests/support/value_object.h"

namespace cf::test {
namespace {

// A small generator of our own, so that a seed gives the same calls on
// every standard library.
class Rng {
 public:
  // The seed is mixed first, so that neighbouring seeds give unrelated calls.
  explicit Rng(uint64_t seed) : m_state(Mix(seed ^ 0x5DEECE66Dull)) {}
  // The SplitMix64 scheme: the state steps by a fixed odd constant, so it visits 2^64 values
  // before it repeats, and Mix scrambles only the returned number, not the stored state.
  uint64_t Next() { return Mix(m_state += 0x9E3779B97F4A7C15ull); }
  // Gives 0 to n - 1. For n of 0 or less it gives 0 and draws nothing, so the state stays where it
  // was.
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // Uses up one draw whatever the percentage, even for 0 (never true) or 100 (always true). An
  // added Chance therefore shifts the later choices of a seed.
  bool Chance(int percent) { return Below(100) < percent; }
  // The list must not be empty, because Below(0) is 0 and would index a missing item. The result
  // refers into the list, so when the list is a temporary the caller has to copy the item within
  // the same statement.
  template <typename T>
  const T &Pick(const std::vector<T> &items) {
    return items[static_cast<size_t>(Below(static_cast<int>(items.size())))];
  }

 private:
  // Each step, a shift with xor or a product with an odd number, can be undone, so different
  // inputs give different outputs. The arithmetic is unsigned and wraps without undefined
  // behaviour.
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t m_state;
};

// Integers that edges are made of, and small ones for the common case.
INT AnyInt(Rng &rng) {
  // Several values come in pairs around a limit: 16383 and 1048575 are the last column and row
  // counted from 0, and 16384 and 1048576 are the first ones off the sheet. INT_MIN and INT_MAX
  // catch sums and negations that overflow.
  static const std::vector<INT> edges = {-1000000, -2,      -1,      0,        1,       2,      3,     7,
                                         15,       16,      255,     256,      1023,    16383,  16384, 65535,
                                         65536,    1048575, 1048576, 0xFFFFFF, INT_MAX, INT_MIN};
  return rng.Chance(60) ? rng.Below(12) : rng.Pick(edges);
}

// Half the draws are amounts with two decimals from 0.00 to 999.99. The other half are edges,
// among them NaN, both infinities and the smallest denormal, which slip through a range check
// written as two plain comparisons or overflow a conversion to an integer.
double AnyDouble(Rng &rng) {
  static const std::vector<double> edges = {0.0,
                                            -1.0,
                                            -0.5,
                                            0.25,
                                            8.43,
                                            409.5,
                                            410.0,
                                            255.0,
                                            256.0,
                                            1e-300,
                                            1e308,
                                            -1e308,
                                            std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(),
                                            -std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::denorm_min()};
  return rng.Chance(50) ? rng.Below(100000) / 100.0 : rng.Pick(edges);
}

std::u16string AnyText(Rng &rng) {
  // Control characters, a lone surrogate and U+FFFE and U+FFFF are not allowed in XML 1.0, and the
  // markup characters need escaping. A book that takes these texts must still save as well-formed
  // parts.
  static const std::vector<std::u16string> texts = {
      u"",
      u"x",
      u"Report",
      u"<&>\"' ]]>",
      u"line\nfeed\r\nand\ttab",
      u"'apostrophe",
      u"日本語のテキスト",
      u"\U0001F600 emoji",
      u"\x01\x02\x1f control",
      std::u16string(1, char16_t(0xD800)) + u" lone surrogate",
      u"\xFFFE\xFFFF",
      u"=SUM(A1:A3)",
      u"**Company",
      u"  spaces  ",
      u"#REF!",
  };
  // Lengths of 32767 to 32769 lie on and just past the longest text an Excel cell holds.
  if (rng.Chance(3)) return std::u16string(static_cast<size_t>(32767 + rng.Below(3)), u'w');
  if (rng.Chance(3)) return std::u16string(static_cast<size_t>(rng.Below(600)), u'a');
  return rng.Pick(texts);
}

std::string ColumnLetters(int col) {
  std::string s;
  // Column names are base 26 without a zero, hence the c - 1 in both places. For col 27, c is 28:
  // 27 % 26 = 1 gives B, then c = 27 / 26 = 1 gives A in front, so AB. Column 25 ends after one
  // turn as Z.
  for (int c = col + 1; c > 0; c = (c - 1) / 26) s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// A reference text: cells and ranges (on, off and at the edge of the
// sheet, reversed), lists, defined names, variables with offsets, garbage.
std::u16string AnyReference(Rng &rng) {
  // Edge cells stand alone: a range of millions of cells is a fair request
  // but no quick one.
  const auto near = [&rng]() { return ColumnLetters(rng.Below(12)) + std::to_string(1 + rng.Below(30)); };
  const auto cell = [&rng, &near]() {
    // The last cell of the sheet, then one column too far, one row too far, row 0, and a column
    // name far past the end.
    if (rng.Chance(10)) return rng.Pick(std::vector<std::string>{"XFD1048576", "XFE1", "A1048577", "A0", "ZZZZ9"});
    return near();
  };
  // The suffix _[x:y] moves by columns and rows. In the template ReportNo is G3, so _[-5:0] lands
  // on B3, while A1_[0:-1] leaves the sheet at the top and B2_[-2147483648:0] tests the addition
  // at the end of the integer range. The rest are lists with gaps, open ranges, sheet prefixes and
  // lower case.
  static const std::vector<std::string> fixed = {"**ReportTitle",
                                                 "**Company",
                                                 "**Customer_[1:0]",
                                                 "**IssueDate_[0:-1]",
                                                 "**ReportNo_[-5:0]",
                                                 "**Nope",
                                                 "TableArea",
                                                 "TableTotal",
                                                 "Nope",
                                                 "A1:BZ1",
                                                 "A1048570:B1048576",
                                                 "XFA1:XFD3",
                                                 "",
                                                 ",",
                                                 "A1,,B2",
                                                 "A1:",
                                                 ":B2",
                                                 "**",
                                                 "_[1:1]",
                                                 "A1_[99999999:0]",
                                                 "A1_[0:-1]",
                                                 "B2_[-2147483648:0]",
                                                 "Sheet1!A1",
                                                 "$A$1:$B$3",
                                                 "a1:b2",
                                                 "\xE3\x82\xA2",
                                                 "A1:B2:C3",
                                                 "1A",
                                                 "**Company,A1:C3",
                                                 "print_area"};
  // The five kinds are equally likely; the last one again splits between the fixed list and
  // arbitrary text, so most references can be parsed and a share can't.
  switch (rng.Below(5)) {
    case 0:
      return W(cell());
    case 1:
      return W(near() + ":" + near());
    case 2:
      return W(cell() + "," + near() + ":" + near());
    case 3:
      return W(rng.Pick(fixed));
    default:
      return rng.Chance(50) ? W(rng.Pick(fixed)) : AnyText(rng);
  }
}

// The calls of one sequence, kept for the message of a failure.
class CallLog {
 public:
  // Only the presence of the variable is tested, not its value.
  explicit CallLog(uint64_t seed) : m_seed(seed), m_trace(std::getenv("CELLFORGE_SEQUENCE_TRACE") != nullptr) {}
  void Add(std::string call) {
    // std::endl flushes each line, so the calls that already returned are visible when a later one
    // ends the process.
    if (m_trace) std::cerr << "[seed " << m_seed << "] " << call << std::endl;
    m_calls.push_back(std::move(call));
  }
  std::string Text() const {
    std::string out = "seed " + std::to_string(m_seed) + ":\n";
    for (const auto &c : m_calls) out += "  " + c + "\n";
    return out;
  }

 private:
  uint64_t m_seed;
  bool m_trace;
  std::vector<std::string> m_calls;
};

// Makes a text fit for one log line: the first 40 units, with anything outside printable ASCII as
// a question mark, and the full length when it was cut. A text of 32767 letters becomes 40 letters
// and ...(32767).
std::string Narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text.substr(0, 40)) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  if (text.size() > 40) out += "...(" + std::to_string(text.size()) + ")";
  return out;
}

// 0, an error number the engine knows, or a failed HRESULT.
bool IsResultNumber(HRESULT r) { return r == 0 || r < 0 || cf::FindErrorMessage(r) != nullptr; }

// Filled once by MakeFixtures and then only read by the sequences. Both lists need at least one
// entry, because OpenOne picks from them without a check.
struct Fixtures {
  std::vector<std::string> books;  // corpus workbooks and the template
  std::vector<std::string> bad;    // files no book opens from: missing, empty,
                                   // garbage, encrypted, no workbook
  std::string png;                 // a small picture
};

// One open book of a sequence.
struct OpenedBook {
  INT id = 0;
  std::string target;  // empty for a book read only
};

// One seeded walk over an engine, together with a small model of what the engine should hold: the
// open books with their targets, the ids already closed and the current id. The model decides
// which ids to select and which files must exist at the end, so a step that opens, selects or
// closes has to update it. The choices come from m_rng in call order; a new draw anywhere changes
// what an old seed does afterwards.
class Sequence {
 public:
  Sequence(uint64_t seed, const Fixtures &fixtures, const ScratchDir &dir)
      : m_rng(seed),
        m_log(seed),
        m_fixtures(fixtures),
        m_dir(dir),
        m_seed(seed),
        m_engine(ComPtr<CXlsObject>::Attach(new CXlsObject())) {}

  // Runs `calls` calls; returns the files the sequence saved.
  std::vector<std::string> Run(int calls) {
    OpenSome();
    for (int i = 0; i < calls; ++i) Step();
    // Books still open are written here, so the returned list is complete and a failed save is
    // reported as a result number, not lost in the release of the engine.
    CloseAll();
    return m_saved;
  }
  std::string Log() const { return m_log.Text(); }

 private:
  // The engine call has already run as the second argument. It is logged before the check, so the
  // failure text ends with the call that failed. A failure is not fatal: the sequence goes on, and
  // the loop over the seeds stops after it.
  void Check(const std::string &call, HRESULT r) {
    m_log.Add(call + " -> " + std::to_string(r));
    EXPECT_TRUE(IsResultNumber(r)) << call << " returned " << r << "\n" << m_log.Text();
  }
  // The name joins the seed and a counter, as in s7_0.xlsx for the first file of seed 7. Sequences
  // share one folder, so both parts are needed to keep names apart, and the final check traces a
  // file back to its log by this name.
  std::string NewTarget() {
    return m_dir.File("s" + std::to_string(m_seed) + "_" + std::to_string(m_files++) + ".xlsx");
  }

  // A second book in 30 of 100 sequences gives Select something to switch between from the start.
  void OpenSome() {
    OpenOne();
    if (m_rng.Chance(30)) OpenOne();
  }

  // Of ten draws two create a book, seven open one for writing and one reads without a target. A
  // failed attempt is a fair result: the model then stays as it was, and the sequence may go on
  // with no book.
  void OpenOne() {
    INT id = -1;
    const int how = m_rng.Below(10);
    if (how < 2) {
      const std::string target = NewTarget();
      // Counts of 0, -1 and 300 come up in a tenth of the cases. The engine may accept or refuse
      // them; only the kind of result is checked.
      const INT sheets = m_rng.Chance(90) ? 1 + m_rng.Below(3) : m_rng.Pick(std::vector<INT>{0, -1, 300});
      const HRESULT r = m_engine->CreateBook(W(target).c_str(), m_rng.Chance(95) ? 2007 : 2003, sheets, &id);
      Check("CreateBook(" + std::to_string(sheets) + ")", r);
      if (r == 0) Opened(id, target);
    } else if (how < 9) {
      // Now and then a target whose folder is missing (the save must fail)
      // or a source that is no workbook.
      const std::string target = m_rng.Chance(5) ? m_dir.File("missing/book.xlsx") : NewTarget();
      // Both choices are members that outlive the call, so holding a reference is fine here. A bad
      // source has to come back as an error number.
      const std::string &source = m_rng.Pick(m_rng.Chance(8) ? m_fixtures.bad : m_fixtures.books);
      const HRESULT r = m_engine->OpenBook(W(target).c_str(), W(source).c_str(), &id);
      Check("OpenBook(" + std::filesystem::path(source).filename().string() + ")", r);
      if (r == 0) Opened(id, target);
    } else {
      const std::string &source = m_rng.Pick(m_fixtures.books);
      const HRESULT r = m_engine->ReadBook(W(source).c_str(), &id);
      Check("ReadBook(" + std::filesystem::path(source).filename().string() + ")", r);
      // The empty target marks a book that has no file to write, so CloseCurrent does not list it
      // as saved.
      if (r == 0) Opened(id, {});
    }
  }

  // A successful open makes its book current.
  void Opened(INT id, const std::string &target) {
    m_books.push_back({id, target});
    m_currentId = id;
  }

  // Closes the engine's current book and brings the model in line. The close has no id argument,
  // so m_currentId must name the same book the engine holds; otherwise the wrong entry would leave
  // m_books.
  void CloseCurrent(LONG write) {
    const HRESULT r = m_engine->CloseBook(write);
    Check("CloseBook(" + std::to_string(write) + ")", r);
    // errNotOpen means that the engine had no current book, so no entry goes away. After any other
    // result, a failed write included, the book counts as closed.
    if (r != errNotOpen) {
      for (auto it = m_books.begin(); it != m_books.end(); ++it) {
        if (it->id != m_currentId) continue;
        // A file is expected on disk only after a successful close with writing on and a target
        // given. A save into the missing folder, for example, must not reach the list the checker
        // gets.
        if (r == 0 && write && !it->target.empty()) m_saved.push_back(it->target);
        // The id is kept for Select, which offers closed ids again. It has to be read before
        // erase, which also makes the iterator invalid; the break keeps the loop from using it.
        m_stale.push_back(it->id);
        m_books.erase(it);
        break;
      }
    }
    // After a close no book is current, even when others are open, so the next step has to select
    // one.
    m_currentId = -1;
  }

  // Takes books from the back and selects each by id first, because the close before it left none
  // current. The loop ends only because CloseCurrent removes an entry each time, which relies on
  // the select having worked.
  void CloseAll() {
    while (!m_books.empty()) {
      m_currentId = m_books.back().id;
      Check("SelectBook(" + std::to_string(m_currentId) + ")", m_engine->SelectBook(m_currentId));
      CloseCurrent(1);
    }
  }

  // With both lists filled, 60 of 100 draws name an open book, 24 a closed one and 16 an arbitrary
  // number. The last two should mostly be refused, and a lucky hit on an open id is still tracked
  // below.
  void Select() {
    INT id = 0;
    if (!m_books.empty() && m_rng.Chance(60)) {
      id = m_rng.Pick(m_books).id;
    } else if (!m_stale.empty() && m_rng.Chance(60)) {
      id = m_rng.Pick(m_stale);
    } else {
      id = AnyInt(m_rng);
    }
    const HRESULT r = m_engine->SelectBook(id);
    Check("SelectBook(" + std::to_string(id) + ")", r);
    // A refused id is recorded as no current book at all, not as the former one staying current.
    m_currentId = r == 0 ? id : -1;
  }

  // Sets the place that the value, attribute and edit calls after it work on, by a reference text
  // in 70 of 100 cases and otherwise by numbers.
  void Reference() {
    if (m_rng.Chance(70)) {
      const std::u16string text = AnyReference(m_rng);
      const INT x = m_rng.Chance(80) ? 0 : AnyInt(m_rng), y = m_rng.Chance(80) ? 0 : AnyInt(m_rng);
      // The pointer leads into text, which lives until the call has returned.
      const WCHAR *p = m_rng.Chance(3) ? nullptr : text.c_str();
      Check("Cell(" + (p ? Narrow(text) : "null") + "," + std::to_string(x) + "," + std::to_string(y) + ")",
            m_engine->Cell(p, x, y));
    } else {
      INT sx = Line(), sy = Line(), ex = m_rng.Chance(30) ? -1 : Line(), ey = Line();
      // The conditional yields the variable itself, so the assignment replaces one of the two
      // coordinates and leaves the other near the data.
      if (m_rng.Chance(30)) (m_rng.Chance(50) ? sx : sy) = AnyInt(m_rng);
      if (m_rng.Chance(30)) (m_rng.Chance(50) ? ex : ey) = AnyInt(m_rng);
      // A range of millions of cells is a fair request but no quick one:
      // a large one keeps to a few rows.
      const auto on = [](INT col, INT row) { return col >= 0 && col < 16384 && row >= 0 && row < 1048576; };
      // The limit applies only when both corners are on the sheet; other ranges go through
      // unchanged. The product can reach 16384 * 1048576 = 2^34, so it is counted in 64 bits.
      // Above 4096 cells the range shrinks to at most three rows, even across the full width at
      // most 49152 cells.
      if (ex != -1 && on(sx, sy) && on(ex, ey) &&
          (std::abs(static_cast<int64_t>(ex) - sx) + 1) * (std::abs(static_cast<int64_t>(ey) - sy) + 1) > 4096)
        ey = sy + m_rng.Below(3);
      Check("Pos(" + std::to_string(sx) + "," + std::to_string(sy) + "," + std::to_string(ex) + "," +
                std::to_string(ey) + ")",
            m_engine->Pos(sx, sy, ex, ey));
    }
  }

  // A VARIANT of any type, the objects and references kept alive in `keep`.
  void AnyVariant(Variant &v, std::vector<Variant> &keep, std::vector<ComPtr<ValueObject>> &objects,
                  std::string &what) {
    VARIANT &raw = *v.Get();
    // Releases what the variant held, because the fields are written directly from here on.
    VariantClear(&raw);
    static const std::vector<VARTYPE> types = {
        VT_EMPTY,         VT_NULL,     VT_I2,    VT_I4,   VT_R4,      VT_R8,      VT_CY, VT_DATE,
        VT_BSTR,          VT_DISPATCH, VT_ERROR, VT_BOOL, VT_UNKNOWN, VT_DECIMAL, VT_I1, VT_UI1,
        VT_UI2,           VT_UI4,      VT_I8,    VT_UI8,  VT_INT,     VT_UINT,    256,   VT_BYREF | VT_VARIANT,
        VT_ARRAY | VT_I4, 0x0FFF};
    const VARTYPE vt = m_rng.Pick(types);
    what = "vt=" + std::to_string(vt);
    raw.vt = vt;
    // Random bits fill the payload, which is what types without a case below, such as VT_I2,
    // VT_BOOL or VT_UI8, carry to the engine. A type whose payload is a pointer must have a case
    // that overwrites them, or the engine would follow a random address.
    raw.llVal = static_cast<LONGLONG>(m_rng.Next());
    switch (vt) {
      case VT_R4:
        raw.fltVal = static_cast<float>(AnyDouble(m_rng));
        break;
      case VT_R8:
      case VT_DATE:
        raw.dblVal = AnyDouble(m_rng);
        what += " " + std::to_string(raw.dblVal);
        break;
      case VT_I4:
      case VT_INT:
        // Clears the upper half first, so no random bits remain beside the 32-bit number.
        raw.llVal = 0;
        raw.lVal = AnyInt(m_rng);
        break;
      case VT_BSTR: {
        // By COM convention a null BSTR stands for an empty text, so a reader of the variant must
        // not look at its characters unchecked.
        if (m_rng.Chance(10)) {
          raw.bstrVal = nullptr;
          what += " null";
        } else {
          const std::u16string text = AnyText(m_rng);
          // The variant owns this copy, and PutValues leaves the type in place so that it is freed
          // with the variant.
          raw.bstrVal = AllocBstr(text);
          what += " " + Narrow(text);
        }
        break;
      }
      case 256: {
        // Here the payload is a bare pointer to text that an element of keep owns. The variant
        // only borrows it, so keep has to last until the engine call is over.
        keep.emplace_back(AnyText(m_rng));
        raw.byref = m_rng.Chance(20) ? nullptr : keep.back().Get()->bstrVal;
        break;
      }
      case VT_DISPATCH: {
        // Four equal cases: no object, an object whose value is a number, one whose value is
        // itself, and one that fails when asked.
        const int kind = m_rng.Below(4);
        if (kind == 0) {
          raw.pdispVal = nullptr;
          what += " null";
          break;
        }
        Variant inner(static_cast<LONG>(m_rng.Below(100)));
        objects.push_back(kind == 1   ? ValueObject::Holding(*inner.Get())
                          : kind == 2 ? ValueObject::OfItself()
                                      : ValueObject::Failing());
        raw.pdispVal = objects.back().Get();
        // The list holds one reference and the variant needs its own, because both give one up at
        // the end.
        raw.pdispVal->AddRef();
        break;
      }
      case VT_BYREF | VT_VARIANT: {
        // The reference is null in 20 of 100 cases, leads back to this same variant in 16 and to a
        // kept text in the remaining 64. Code that follows references without a limit would never
        // return from the second kind.
        if (m_rng.Chance(20)) {
          raw.pvarVal = nullptr;
          what += " null";
        } else if (m_rng.Chance(20)) {
          raw.pvarVal = &raw;  // a reference to itself
          what += " self";
        } else {
          keep.emplace_back(AnyText(m_rng));
          raw.pvarVal = keep.back().Get();
        }
        break;
      }
      case VT_UNKNOWN:
      case VT_ARRAY | VT_I4:
        // No real object or array stands behind these types, so the random bits must give way to
        // null.
        raw.byref = nullptr;
        break;
      case VT_DECIMAL: {
        // In the COM layout a DECIMAL covers the whole VARIANT and its first two bytes share the
        // place of vt, so the type can't simply be set beforehand and the value assigned after it.
        // Scales run to 31 although 28 is the largest valid one, which brings in malformed
        // numbers.
        DECIMAL d{};
        d.Hi32 = static_cast<ULONG>(m_rng.Chance(50) ? 0 : m_rng.Next());
        d.Lo64 = m_rng.Next();
        d.scale = static_cast<BYTE>(m_rng.Below(32));
        d.sign = m_rng.Chance(50) ? 0x80 : 0;
        SetVariantDecimal(raw, d);
        break;
      }
      default:
        break;
    }
  }

  // Draws one variant and hands it to a value method. PutValue2 and PutFunc2 take a quarter each;
  // PutStr gets 30 of 100 of the third quarter, 7.5 in all, and PutValue the remaining 42.5.
  void PutValues() {
    Variant v;
    std::vector<Variant> keep;
    std::vector<ComPtr<ValueObject>> objects;
    std::string what;
    // AnyVariant stores pointers to elements of keep in the variant, so the elements must not
    // move. One call adds at most one, and the room reserved rules out a reallocation.
    keep.reserve(2);
    AnyVariant(v, keep, objects, what);
    const int how = m_rng.Below(4);
    if (how == 0) {
      const INT xfno = m_rng.Chance(70) ? m_rng.Below(8) - 1 : AnyInt(m_rng);
      Check("PutValue2(" + what + "," + std::to_string(xfno) + ")", m_engine->PutValue2(*v.Get(), xfno));
    } else if (how == 1) {
      // Sound formulas stand beside unbalanced brackets, an unknown function, a lone equals sign,
      // a variable's name and a range over the whole sheet. The engine may refuse them, but a
      // formula it takes must not spoil the saved file.
      static const std::vector<std::u16string> formulas = {u"SUM(A1:A3)", u"=A1+1",         u"",
                                                           u"(((",        u"A1&\"x\"",      u"Sheet1!A1*2",
                                                           u"#REF!",      u"\"<&>\"",       u"IF(A1>0,\"正\",\"負\")",
                                                           u"NOSUCH(1)",  u"A1:XFD1048576", u"1/0",
                                                           u"=",          u"**Company"};
      const std::u16string formula = m_rng.Chance(5) ? AnyText(m_rng) : m_rng.Pick(formulas);
      Check("PutFunc2(" + Narrow(formula) + "," + what + ")", m_engine->PutFunc2(formula.c_str(), *v.Get()));
    } else if (how == 2 && m_rng.Chance(30)) {
      const std::u16string text = AnyText(m_rng);
      Check("PutStr(" + Narrow(text) + ")", m_engine->PutStr(m_rng.Chance(5) ? nullptr : text.c_str()));
    } else {
      Check("PutValue(" + what + ")", m_engine->PutValue(*v.Get()));
    }
    // Only texts and objects are the variant's own to free.
    if (v->vt != VT_BSTR && v->vt != VT_DISPATCH) v->vt = VT_EMPTY;
  }

  // Draws the numbers for the call before the kind is chosen. b stays below 64 half the time, so
  // that some calls get past the range checks and change the cells.
  void Attributes() {
    const INT a = AnyInt(m_rng), b = m_rng.Chance(50) ? m_rng.Below(64) : AnyInt(m_rng);
    const std::string args = "(" + std::to_string(a) + "," + std::to_string(b) + ")";
    using Method = HRESULT (IXlsObject::*)(INT);
    using LineMethod = HRESULT (IXlsObject::*)(INT, INT);
    using FlagMethod = HRESULT (IXlsObject::*)(LONG);
    // The methods are grouped by signature, because a pointer to a member has one exact type; INT
    // and LONG parameters need separate lists even though both get the same number. A new
    // attribute method goes into the list that matches its parameters.
    static const std::vector<std::pair<const char *, Method>> single = {
        {"PutFontColor", &IXlsObject::PutFontColor}, {"PutFontStyle", &IXlsObject::PutFontStyle},
        {"PutFontULine", &IXlsObject::PutFontULine}, {"PutPattern", &IXlsObject::PutPattern},
        {"PutForeColor", &IXlsObject::PutForeColor}, {"PutBackColor", &IXlsObject::PutBackColor},
        {"PutPosHorz", &IXlsObject::PutPosHorz},     {"PutPosVert", &IXlsObject::PutPosVert},
        {"PutPosTurn", &IXlsObject::PutPosTurn},     {"PutAttrNo", &IXlsObject::PutAttrNo}};
    static const std::vector<std::pair<const char *, LineMethod>> lines = {
        {"PutLineTop", &IXlsObject::PutLineTop},       {"PutLineBottom", &IXlsObject::PutLineBottom},
        {"PutLineLeft", &IXlsObject::PutLineLeft},     {"PutLineRight", &IXlsObject::PutLineRight},
        {"PutLineLeftUp", &IXlsObject::PutLineLeftUp}, {"PutLineRightUp", &IXlsObject::PutLineRightUp}};
    static const std::vector<std::pair<const char *, FlagMethod>> flags = {
        {"PutOverReturn", &IXlsObject::PutOverReturn},
        {"PutFit", &IXlsObject::PutFit},
        {"PutJoint", &IXlsObject::PutJoint},
        {"PutBreak", &IXlsObject::PutBreak}};
    IXlsObject &e = *m_engine.Get();
    switch (m_rng.Below(7)) {
      case 0: {
        const auto &[name, method] = m_rng.Pick(single);
        Check(std::string(name) + "(" + std::to_string(a) + ")", (e.*method)(a));
        break;
      }
      case 1: {
        const auto &[name, method] = m_rng.Pick(lines);
        Check(std::string(name) + args, (e.*method)(a, b));
        break;
      }
      case 2: {
        const auto &[name, method] = m_rng.Pick(flags);
        Check(std::string(name) + "(" + std::to_string(a) + ")", (e.*method)(a));
        break;
      }
      case 3: {
        static const std::vector<std::u16string> formats = {u"0.00", u"#,##0",           u"yyyy/mm/dd", u"@",
                                                            u"",     u"[Red]0;[Blue]-0", u"\"<&>\"0",   u"General"};
        // A tenth or so of these formats is arbitrary text, control characters included; the null
        // pointer is chosen separately at the call.
        const std::u16string format = m_rng.Chance(20) ? AnyText(m_rng) : m_rng.Pick(formats);
        Check("PutFormat(" + Narrow(format) + ")", e.PutFormat(m_rng.Chance(5) ? nullptr : format.c_str()));
        break;
      }
      case 4: {
        const std::u16string font = m_rng.Chance(50) ? u"ＭＳ ゴシック" : AnyText(m_rng);
        Check("PutFontName(" + Narrow(font) + ")", e.PutFontName(font.c_str()));
        break;
      }
      case 5: {
        const double point = AnyDouble(m_rng);
        Check("PutFontPoint(" + std::to_string(point) + ")", e.PutFontPoint(point));
        break;
      }
      default:
        Check("PutBox" + args, e.PutBox(a, b, AnyInt(m_rng)));
        break;
    }
  }

  // Row and column numbers: mostly near the data, sometimes at the edges.
  INT Line() { return m_rng.Chance(75) ? m_rng.Below(30) : AnyInt(m_rng); }
  // Mostly 1 to 4. The rest can be 0, negative or INT_MAX, where the sum of start and count
  // overflows if it is taken in 32 bits.
  INT Count() { return m_rng.Chance(80) ? 1 + m_rng.Below(4) : AnyInt(m_rng); }

  // Twenty equally likely edits of rows, columns and cells, so each case has a share of 5 in 100.
  // Copies and pastes are drawn independently, so a paste also happens with nothing copied, after
  // the source was deleted, or in another book.
  void Edit() {
    IXlsObject &e = *m_engine.Get();
    const INT a = Line(), n = Count();
    const std::string args = "(" + std::to_string(a) + "," + std::to_string(n) + ")";
    switch (m_rng.Below(20)) {
      case 0:
        Check("RowInsert" + args, e.RowInsert(a, n));
        break;
      case 1:
        Check("RowDelete" + args, e.RowDelete(a, n));
        break;
      case 2:
        Check("TableRowInsert" + args, e.TableRowInsert(a, n));
        break;
      case 3:
        Check("TableRowDelete" + args, e.TableRowDelete(a, n));
        break;
      case 4:
        Check("ColumnInsert" + args, e.ColumnInsert(a, n));
        break;
      case 5:
        Check("ColumnDelete" + args, e.ColumnDelete(a, n));
        break;
      case 6:
        Check("RowClear" + args, e.RowClear(a, n));
        break;
      case 7:
        Check("ColumnClear" + args, e.ColumnClear(a, n));
        break;
      case 8:
        Check("Clear()", e.Clear());
        break;
      case 9: {
        const INT mode = m_rng.Chance(70) ? m_rng.Below(4) : AnyInt(m_rng);
        Check("Clear2(" + std::to_string(mode) + ")", e.Clear2(mode));
        break;
      }
      case 10: {
        const std::u16string to = AnyReference(m_rng);
        const bool none = m_rng.Chance(40);
        Check("Copy(" + (none ? std::string("null") : Narrow(to)) + ")", e.Copy(none ? nullptr : to.c_str()));
        break;
      }
      case 11:
        Check("Paste()", e.Paste());
        break;
      case 12: {
        const INT to = m_rng.Chance(30) ? -1 : Line();
        Check("RowCopy(" + std::to_string(a) + "," + std::to_string(to) + ")", e.RowCopy(a, to));
        break;
      }
      case 13:
        Check("RowPaste(" + std::to_string(a) + ")", e.RowPaste(a));
        break;
      case 14: {
        // Below(3) less an occasional 1 gives -1 to 2, where -1 needs a 0 and the 30 of 100
        // chance, a tenth of these draws. RowPasteEx below gets -1 in a third of them.
        const INT sheet = m_rng.Chance(70) ? m_rng.Below(3) - (m_rng.Chance(30) ? 1 : 0) : AnyInt(m_rng);
        const INT to = m_rng.Chance(30) ? -1 : Line();
        Check("RowCopyEx(" + std::to_string(sheet) + "," + std::to_string(a) + "," + std::to_string(to) + "," +
                  std::to_string(n) + ")",
              e.RowCopyEx(sheet, a, to, n));
        break;
      }
      case 15: {
        const INT sheet = m_rng.Chance(70) ? m_rng.Below(3) - 1 : AnyInt(m_rng);
        Check("RowPasteEx(" + std::to_string(sheet) + "," + std::to_string(a) + "," + std::to_string(n) + ")",
              e.RowPasteEx(sheet, a, n));
        break;
      }
      case 16: {
        const INT to = m_rng.Chance(30) ? -1 : Line();
        Check("ColumnCopy(" + std::to_string(a) + "," + std::to_string(to) + ")", e.ColumnCopy(a, to));
        break;
      }
      case 17:
        Check("ColumnPaste(" + std::to_string(a) + ")", e.ColumnPaste(a));
        break;
      case 18: {
        const INT x = Line(), y = Line();
        const LONG on = m_rng.Below(2);
        const INT sheet = m_rng.Below(3) - 1;
        Check("SetBreak(" + std::to_string(sheet) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                  std::to_string(on) + ")",
              e.SetBreak(sheet, x, y, on));
        break;
      }
      default: {
        // Sizes can be NaN, infinite or negative, and the same number serves for either a width or
        // a height.
        const double size = AnyDouble(m_rng);
        if (m_rng.Chance(50)) {
          Check("PutColWidth(" + std::to_string(size) + ")", e.PutColWidth(size));
        } else {
          Check("PutRowHeight(" + std::to_string(size) + ")", e.PutRowHeight(size));
        }
        break;
      }
    }
  }

  // Mostly 0 to 3. Books created here usually have one to three sheets, so even the common draws
  // go past the last sheet now and then.
  INT SheetIndex() { return m_rng.Chance(80) ? m_rng.Below(4) : AnyInt(m_rng); }

  void Sheets() {
    IXlsObject &e = *m_engine.Get();
    switch (m_rng.Below(6)) {
      case 0: {
        // -1 as the place is drawn on purpose in 30 of 100 cases, beyond what SheetIndex gives.
        const INT from = SheetIndex(), at = m_rng.Chance(30) ? -1 : SheetIndex();
        Check("CopySheet(" + std::to_string(from) + "," + std::to_string(at) + ")", e.CopySheet(from, at));
        break;
      }
      case 1: {
        const INT from = SheetIndex(), count = m_rng.Chance(80) ? 1 : AnyInt(m_rng);
        Check("DelSheet(" + std::to_string(from) + "," + std::to_string(count) + ")", e.DelSheet(from, count));
        break;
      }
      case 2: {
        // Excel refuses brackets, a colon, an apostrophe at either end, the reserved name History,
        // an empty name and more than 31 characters. A name that gets through has to leave a
        // workbook that loads.
        static const std::vector<std::u16string> names = {
            u"Sheet1", u"Sheet2", u"集計", u"a[b]", u"x:y", u"'q'", u"History", u"", std::u16string(32, u'n'), u"<&>"};
        const std::u16string name = m_rng.Chance(20) ? AnyText(m_rng) : m_rng.Pick(names);
        Check("PutSheetName(" + Narrow(name) + ")", e.PutSheetName(name.c_str()));
        break;
      }
      case 3: {
        const INT n = SheetIndex();
        Check("SheetNo(" + std::to_string(n) + ")", e.SheetNo(n));
        break;
      }
      case 4: {
        // A changed keyword lasts for later calls, so after ## the references with ** can stop
        // finding the template's variables until ** is drawn again.
        const std::u16string keyword = m_rng.Pick(std::vector<std::u16string>{u"**", u"##", u"", u"*", u"<&"});
        Check("SetKeyWord(" + Narrow(keyword) + ")", e.SetKeyWord(keyword.c_str()));
        break;
      }
      default: {
        const INT mode = m_rng.Below(4) - 1;
        Check("SetVarInsertMode(" + std::to_string(mode) + ")", e.SetVarInsertMode(mode));
        break;
      }
    }
  }

  // The four numbers come from AnyInt without regard to what a setting accepts, so these calls
  // lean on the range checks. Whatever is accepted ends up in the page settings of a saved file,
  // where the package checker judges it.
  void PageSetup() {
    IXlsObject &e = *m_engine.Get();
    const INT a = AnyInt(m_rng), b = AnyInt(m_rng), c = AnyInt(m_rng), d = AnyInt(m_rng);
    const std::string args =
        "(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d) + ")";
    switch (m_rng.Below(9)) {
      case 0:
        Check("SetPageMode2" + args, e.SetPageMode2(a, b, c, d));
        break;
      case 1:
        Check("SetMargin2" + args, e.SetMargin2(a, b, c, d, AnyInt(m_rng), AnyInt(m_rng)));
        break;
      case 2:
        Check("SetPrintCenter" + args, e.SetPrintCenter(a));
        break;
      case 3: {
        // &P and &N are Excel's codes for the page number and the page count. The outer parts are
        // arbitrary text, so a stray ampersand or a very long part is tested as well.
        const std::u16string l = AnyText(m_rng), ce = u"&P / &N", r = AnyText(m_rng);
        Check("SetHeaderFooter(" + Narrow(l) + ")", e.SetHeaderFooter(l.c_str(), ce.c_str(), r.c_str(), a));
        break;
      }
      case 4: {
        const std::u16string l = u"&D", ce = AnyText(m_rng);
        Check("SetHeaderFooterEx" + args, e.SetHeaderFooterEx(l.c_str(), ce.c_str(), nullptr, a, b));
        break;
      }
      case 5:
        Check("SetSheetMode" + args, e.SetSheetMode(a, b, c, d, AnyInt(m_rng), AnyInt(m_rng)));
        break;
      case 6:
        Check("SetPrintArea" + args, e.SetPrintArea(Line(), Line(), m_rng.Chance(20) ? -1 : Line(), Line()));
        break;
      case 7:
        // Starts run from -2 to 27, so a negative start meets an ordinary end.
        Check("SetPrintTitle" + args, e.SetPrintTitle(m_rng.Below(30) - 2, Line(), m_rng.Below(30) - 2, Line()));
        break;
      default: {
        const bool named = m_rng.Chance(50);
        // The two names are given together or left out together. This case makes a second call, so
        // it adds two lines to the log.
        Check("SetPaperSize" + args, e.SetPaperSize(a, b, named ? "A4 wide" : nullptr, named ? "printer" : nullptr));
        Check("SetHeaderFooterMode", e.SetHeaderFooterMode(m_rng.Below(4) - 1));
        break;
      }
    }
  }

  void Drawings() {
    IXlsObject &e = *m_engine.Get();
    ShapeRecord record;
    // Now and then the caller wants no record back, and the method must not write through the
    // null.
    ShapeRecord *out = m_rng.Chance(5) ? nullptr : &record;
    // Of 100 draws 40 give -1, 48 a number from 0 to 19 and 12 an arbitrary one. The six values
    // are independent, so an end may lie before its start or a size may come without a corner.
    const auto pos = [this]() { return m_rng.Chance(40) ? -1 : (m_rng.Chance(80) ? m_rng.Below(20) : AnyInt(m_rng)); };
    const INT sx = pos(), sy = pos(), ex = pos(), ey = pos(), w = pos(), h = pos();
    const std::string args = "(" + std::to_string(sx) + "," + std::to_string(sy) + "," + std::to_string(ex) + "," +
                             std::to_string(ey) + "," + std::to_string(w) + "," + std::to_string(h) + ")";
    const INT type = m_rng.Chance(70) ? m_rng.Pick(std::vector<INT>{1, 2, 3, 5, 20, 96, 104, 187}) : AnyInt(m_rng);
    switch (m_rng.Below(4)) {
      case 0: {
        // In 20 of 100 calls the picture file does not exist, which has to end in an error number.
        const std::string file = m_rng.Chance(80) ? m_fixtures.png : m_dir.File("missing.png");
        Bstr name(W(file));
        Check("AddImage" + args, e.AddImage(m_rng.Chance(5) ? nullptr : name.Get(), sx, sy, ex, ey, w, h, out));
        break;
      }
      case 1:
        Check("AddLine(" + std::to_string(type) + ")" + args, e.AddLine(type, sx, sy, ex, ey, w, h, out));
        break;
      case 2:
        Check("AddShape(" + std::to_string(type) + ")" + args, e.AddShape(type, sx, sy, ex, ey, w, h, out));
        break;
      default: {
        Bstr text(AnyText(m_rng));
        Check("AddTextBox(" + std::to_string(type) + ")" + args,
              e.AddTextBox(type, m_rng.Chance(5) ? nullptr : text.Get(), sx, sy, ex, ey, w, h, out));
        break;
      }
    }
  }

  // Calls the reading methods and looks only at their result numbers; the values are thrown away.
  // What this adds is the memory check: buffers are passed with their real size or less, so a
  // write past the given length is left to the sanitizers to catch. Shapes have two of the 24
  // cases and so twice the share.
  void Reads() {
    IXlsObject &e = *m_engine.Get();
    INT a = 0, b = 0, c = 0, d = 0, f = 0;
    double x = 0;
    LONG l1 = 0, l2 = 0, l3 = 0, l4 = 0;
    switch (m_rng.Below(24)) {
      case 0: {
        Variant v;
        Check("GetValue", e.GetValue(v.Get()));
        break;
      }
      case 1:
        Check("GetMaxData", e.GetMaxData(&a, &b));
        break;
      case 2: {
        const INT col = m_rng.Chance(80) ? m_rng.Below(20) : AnyInt(m_rng);
        Check("GetColWidth2(" + std::to_string(col) + ")", e.GetColWidth2(col, &a));
        // One to 40 entries, and the method is told exactly that many. The +1 keeps data() from
        // being the pointer of an empty vector.
        std::vector<INT> widths(static_cast<size_t>(m_rng.Below(40)) + 1);
        Check("GetColWidthEx", e.GetColWidthEx(static_cast<INT>(widths.size()), widths.data()));
        break;
      }
      case 3: {
        const INT row = m_rng.Chance(80) ? m_rng.Below(40) : AnyInt(m_rng);
        Check("GetRowHeight2(" + std::to_string(row) + ")", e.GetRowHeight2(row, &x));
        std::vector<INT> heights(static_cast<size_t>(m_rng.Below(60)) + 1);
        Check("GetRowHeightEx", e.GetRowHeightEx(static_cast<INT>(heights.size()), heights.data()));
        break;
      }
      case 4: {
        char name[64];
        const INT font = m_rng.Chance(80) ? m_rng.Below(6) : AnyInt(m_rng);
        // The lengths include 0, a lone terminator, a cut text and the full size of the array.
        const INT length = m_rng.Pick(std::vector<INT>{0, 1, 5, 64});
        Check("GetFont(" + std::to_string(font) + "," + std::to_string(length) + ")",
              e.GetFont(font, name, length, &x, &a, &b, &c));
        break;
      }
      case 5: {
        CellAttrInfo info;
        const INT xf = m_rng.Chance(80) ? m_rng.Below(10) - 1 : AnyInt(m_rng);
        Check("GetAttr(" + std::to_string(xf) + ")", e.GetAttr(xf, &info));
        Check("GetAttrCnt", e.GetAttrCnt(&a, &b, &c));
        Check("GetAttrNo", e.GetAttrNo(&d));
        break;
      }
      case 6: {
        WCHAR text[40];
        double number = 0;
        LONG integer = 0;
        INT more = 0;
        const INT length = m_rng.Pick(std::vector<INT>{0, 1, 8, 40});
        // Walks the cells by a running index and stops at an error, at a more of -1 or after 50
        // cells, which keeps a large sheet from taking up the run.
        for (int i = 0; i < 50; ++i) {
          const HRESULT r = e.GetReadBin(&a, &b, &c, text, length, &d, &number, &integer, i, &more);
          // Only the first call and a failing one are logged, so a walk adds at most two lines.
          if (i == 0 || r != 0) Check("GetReadBin(" + std::to_string(i) + ")", r);
          if (r != 0 || more == -1) break;
        }
        break;
      }
      case 7: {
        WCHAR text[40];
        const INT fmt = m_rng.Chance(70) ? m_rng.Pick(std::vector<INT>{0, 14, 49, 163, 164, 165}) : AnyInt(m_rng);
        Check("GetFormat(" + std::to_string(fmt) + ")", e.GetFormat(fmt, text, m_rng.Pick(std::vector<INT>{0, 1, 40})));
        break;
      }
      case 8: {
        RECT rect{};
        Check("GetPageMode", e.GetPageMode(&a, &b, &c, &rect));
        Check("GetPageMode2", e.GetPageMode2(&a, &b, &c, &d, &f));
        // Starts as null because SysFreeString accepts null: when the call fails and sets nothing,
        // the free below does no harm. A returned text belongs to the caller.
        BSTR paper = nullptr;
        Check("GetPaperSize", e.GetPaperSize(&a, &b, &paper));
        SysFreeString(paper);
        break;
      }
      case 9: {
        Check("GetfMCellCnt", e.GetfMCellCnt(&a));
        // The bounds guard the allocation against a negative or absurd count. The second call may
        // ask for fewer ranges than there are, even 0, and has to keep to the number asked.
        if (a > 0 && a < 100000) {
          std::vector<RECT> scopes(static_cast<size_t>(a));
          const INT asked = m_rng.Chance(50) ? a : m_rng.Below(a + 1);
          Check("GetfMCellScope(" + std::to_string(asked) + ")", e.GetfMCellScope(scopes.data(), asked));
        }
        break;
      }
      case 10: {
        Check("GetBreakCnt", e.GetBreakCnt(&a, &b));
        if (a >= 0 && a < 100000 && b >= 0 && b < 100000) {
          // One entry more than counted, so that data() is a real address when there are no
          // breaks; the count passed stays the true one.
          std::vector<INT> v(static_cast<size_t>(a) + 1), h(static_cast<size_t>(b) + 1);
          Check("GetVBreak", e.GetVBreak(v.data(), a));
          Check("GetHBreak", e.GetHBreak(h.data(), b));
        }
        break;
      }
      case 11: {
        const INT n = SheetIndex();
        BSTR name = nullptr;
        Check("GetSheetName(" + std::to_string(n) + ")", e.GetSheetName(n, &name));
        INT back = -1;
        // The name just read goes back in, so the lookup also runs on a name that exists; it is
        // freed only after this use.
        if (name) Check("GetSheetNo", e.GetSheetNo(name, &back));
        SysFreeString(name);
        const std::u16string other = AnyText(m_rng);
        Check("GetSheetNo(" + Narrow(other) + ")", e.GetSheetNo(other.c_str(), &back));
        break;
      }
      case 12: {
        BSTR header = nullptr, footer = nullptr;
        Check("GetHeadFoot", e.GetHeadFoot(&header, &footer));
        SysFreeString(header);
        SysFreeString(footer);
        RECT margin{};
        SHORT sh = 0, sf = 0;
        Check("GetMargin", e.GetMargin(&margin, &sh, &sf));
        Check("GetSheetMode", e.GetSheetMode(&l1, &l2, &l3, &l4, &a, &b, &c));
        break;
      }
      case 13:
      case 14: {
        Check("GetShapeCnt", e.GetShapeCnt(&a, &b));
        const INT count = a;
        Check("GetShapeType", e.GetShapeType(&c, &d));
        // The condition covers both parts: an index within the count needs the 80 of 100 chance
        // and at least one shape. A sheet without shapes always gets an arbitrary index.
        const INT at = m_rng.Chance(80) && count > 0 ? m_rng.Below(count) : AnyInt(m_rng);
        ShapeDrawInfo info;
        ShapeCellPos cells;
        Check("GetShapeData(" + std::to_string(at) + ")", e.GetShapeData(at, &info, &cells));
        TextBoxInfo box;
        const HRESULT r = e.GetTextBoxInfo(at, &box);
        Check("GetTextBoxInfo(" + std::to_string(at) + ")", r);
        TextRunInfo run;
        const INT row = m_rng.Chance(70) ? 0 : AnyInt(m_rng), col = m_rng.Chance(70) ? 0 : AnyInt(m_rng);
        Check("GetTextBoxData(" + std::to_string(at) + "," + std::to_string(row) + "," + std::to_string(col) + ")",
              e.GetTextBoxData(at, row, col, &run));
        IUnknown *storage = nullptr;
        Check("GetObjectData", e.GetObjectData(at, &storage, m_rng.Below(2)));
        // The object came with a reference for the caller, which has to be given back.
        if (storage) storage->Release();
        break;
      }
      case 15: {
        const INT col = m_rng.Chance(80) ? m_rng.Below(20) : AnyInt(m_rng);
        Check("GetColXfNo(" + std::to_string(col) + ")", e.GetColXfNo(col, &a));
        break;
      }
      case 16: {
        const LONG data = m_rng.Below(2);
        const INT pt = m_rng.Below(4) - 1;
        Check("GetLastPos(" + std::to_string(data) + "," + std::to_string(pt) + ")", e.GetLastPos(&a, &b, data, pt));
        break;
      }
      case 17: {
        Bstr name(m_rng.Pick(std::vector<std::u16string>{u"**Company", u"**Nope", u"Company", u"", u"**"}));
        Check("VarCheck", e.VarCheck(name.Get(), &l1));
        const INT index = m_rng.Chance(70) ? m_rng.Below(3) : AnyInt(m_rng);
        Check("GetVarNamePos(" + std::to_string(index) + ")", e.GetVarNamePos(name.Get(), &a, &b, index));
        Bstr defined(m_rng.Pick(std::vector<std::u16string>{u"TableArea", u"TableTotal", u"Print_Area", u"Nope", u""}));
        Check("GetNamePos", e.GetNamePos(defined.Get(), &a, &b));
        break;
      }
      case 18: {
        const std::u16string ref = AnyReference(m_rng);
        RECT rect{};
        Check("CellToPos(" + Narrow(ref) + ")", e.CellToPos(ref.c_str(), &rect));
        break;
      }
      case 19: {
        Check("GetCurrentPos", e.GetCurrentPos(&a, &b));
        RECT rect{};
        const INT n = m_rng.Chance(80) ? m_rng.Below(4) : AnyInt(m_rng);
        Check("GetNthRange(" + std::to_string(n) + ")", e.GetNthRange(n, &rect));
        break;
      }
      case 20: {
        char message[200];
        const INT length = m_rng.Pick(std::vector<INT>{0, 1, 3, 10, 200});
        Check("GetErrorMessage(" + std::to_string(length) + ")", e.GetErrorMessage(message, length));
        Check("GetErrorNo", e.GetErrorNo(&a));
        break;
      }
      case 21: {
        // Stores a number that need not be in the table. Later GetErrorMessage and GetErrorNo
        // calls must cope with it; it comes back as an output there, not as a result, so Check
        // does not judge it.
        const INT number = m_rng.Chance(50) ? m_rng.Pick(std::vector<INT>{0, 3, 34, 150, 217, 999}) : AnyInt(m_rng);
        Check("PutErrorNo(" + std::to_string(number) + ")", e.PutErrorNo(number));
        break;
      }
      case 22: {
        Check("GetVersion", e.GetVersion(&a));
        Check("GetVersionEx", e.GetVersionEx(&b));
        Check("GetColWidth", e.GetColWidth(&x));
        Check("GetRowHeight", e.GetRowHeight(&x));
        break;
      }
      default: {
        // Null outputs are refused, never written through.
        Check("GetMaxData(null)", e.GetMaxData(nullptr, nullptr));
        // A refusal may be a negative HRESULT such as E_POINTER, which IsResultNumber accepts
        // beside the engine's own numbers.
        Check("GetValue(null)", e.GetValue(nullptr));
        Check("GetCurrentPos(null)", e.GetCurrentPos(nullptr, &a));
        Check("GetShapeData(null)", e.GetShapeData(0, nullptr, nullptr));
        Check("GetAttr(null)", e.GetAttr(0, nullptr));
        break;
      }
    }
  }

  void Step() {
    // Without a current book most calls only report that; mostly get one.
    if (m_currentId == -1 && m_rng.Chance(80)) {
      // With books open, one of them is selected again; only an empty list leads to a new open,
      // which may fail and leave the next step in the same place.
      if (m_books.empty()) {
        OpenOne();
      } else {
        m_currentId = m_rng.Pick(m_books).id;
        Check("SelectBook(" + std::to_string(m_currentId) + ")", m_engine->SelectBook(m_currentId));
      }
      // Getting a book uses up the step. The other 20 of 100 steps go on below without one, so the
      // answers to calls with no current book are tested too.
      return;
    }
    // Each kind of call with its share of a hundred.
    static const std::vector<std::pair<int, void (Sequence::*)()>> kinds = {
        {16, &Sequence::Reference}, {18, &Sequence::PutValues},  {10, &Sequence::Attributes},   {16, &Sequence::Edit},
        {6, &Sequence::Sheets},     {5, &Sequence::PageSetup},   {6, &Sequence::Drawings},      {17, &Sequence::Reads},
        {3, &Sequence::Select},     {1, &Sequence::OpenAnother}, {2, &Sequence::CloseAndReopen}};
    // The shares must add up to 100, or some picks fall out of the loop and the step does nothing.
    // The pick is lowered by each share it passes: 40 less 16 is 24, less 18 is 6, and 6 is below
    // the 10 of Attributes.
    int pick = m_rng.Below(100);
    for (const auto &[share, kind] : kinds) {
      if (pick < share) {
        (this->*kind)();
        return;
      }
      pick -= share;
    }
  }

  void OpenAnother() {
    // Open books each hold a workbook in memory, so no further one is added here once three are
    // open.
    if (m_books.size() < 3) OpenOne();
  }

  void CloseAndReopen() {
    // A write of 0 closes the book without saving, so its target is not expected on disk.
    CloseCurrent(m_rng.Chance(60) ? 1 : 0);
    // With no book left a new one is always tried; otherwise half the time the sequence goes on
    // with those still open.
    if (m_books.empty() || m_rng.Chance(50)) OpenOne();
  }

  Rng m_rng;
  CallLog m_log;
  // This and the folder below are only borrowed, so the test has to keep both alive longer than
  // the sequence.
  const Fixtures &m_fixtures;
  const ScratchDir &m_dir;
  uint64_t m_seed;
  ComPtr<CXlsObject> m_engine;
  std::vector<OpenedBook> m_books;
  // Ids whose book was closed. They stay here for the rest of the sequence, so that Select can
  // offer them again and again.
  std::vector<INT> m_stale;
  std::vector<std::string> m_saved;
  // The id of the book the engine is taken to have current; -1 is none.
  INT m_currentId = -1;
  int m_files = 0;
};

// Workbooks with tables, charts, a chart sheet, drawings, comments, merges,
// names, formats, validations, links, rich text, and the template with
// variables.
bool MakeFixtures(const ScratchDir &dir, Fixtures &fixtures, std::string &message) {
  const std::string corpus = SharedDir() + "/corpus/excel/";
  for (const char *name : {"table07.xlsx",         "table10.xlsx",       "chart_bar18.xlsx",   "chartsheet03.xlsx",
                           "textbox19.xlsx",       "image04.xlsx",       "comment06.xlsx",     "merge_range01.xlsx",
                           "defined_name01.xlsx",  "autofilter02.xlsx",  "cond_format02.xlsx", "data_validation01.xlsx",
                           "hyperlink30.xlsx",     "rich_string01.xlsx", "print_area01.xlsx",  "outline02.xlsx",
                           "array_formula04.xlsx", "macro02.xlsm",       "page_breaks01.xlsx", "header_image09.xlsx"}) {
    const std::string path = corpus + name;
    // A missing file stops the test with its name, where otherwise the opens would merely return
    // error numbers that the sequences accept.
    if (!std::filesystem::exists(path)) {
      message = "missing fixture " + path;
      return false;
    }
    fixtures.books.push_back(path);
  }
  const std::string other = SharedDir() + "/corpus/other/";
  for (const char *name : {"4_every_style.xlsx", "15_phonetics.xlsx", "16_hidden_sheet.xlsx", "9_unicode_Λ_😇.xlsx",
                           "Issue503_external_link.xlsx", "Issue445_inline_str.xlsx"})
    fixtures.books.push_back(other + name);
  // missing.xlsx is deliberately not created; the next two files are made below. The sequences use
  // these only as sources, so none of them is written over.
  fixtures.bad = {dir.File("missing.xlsx"), dir.File("empty.xlsx"), dir.File("garbage.xlsx"),
                  other + "1_powerpoint_presentation.xlsx", SharedDir() + "/corpus/encrypted/5_encrypted_agile.xlsx"};
  // Opening the stream is enough to create the file with no bytes in it.
  std::ofstream(dir.File("empty.xlsx")).flush();
  // The first four bytes are the signature of a ZIP entry, so the file gets past a look at its
  // start and fails only when the package is read.
  std::ofstream(dir.File("garbage.xlsx")) << "PK\x03\x04 not really a package";
  // Covers the second list, which was added without a look. The template is added after this loop,
  // because it does not exist yet.
  for (const auto &path : fixtures.books) {
    if (!std::filesystem::exists(path)) {
      message = "missing fixture " + path;
      return false;
    }
  }
  const std::string templ = dir.File("template.xlsx");
  std::string out;
  if (RunCommand(std::string(CELLFORGE_PYTHON) + " " + Quote(SharedDir() + "/bench/make-workbook.py") + " --template " +
                     Quote(templ),
                 &out) != 0) {
    message = "the template was not made: " + out;
    return false;
  }
  fixtures.books.push_back(templ);
  fixtures.png = dir.File("small.png");
  const std::string png = SolidPng(6, 4, 200, 40, 40);
  // Binary mode keeps the bytes as they are. The stream is a temporary, so the file is flushed and
  // closed at the end of the statement, before the check that it exists.
  std::ofstream(fixtures.png, std::ios::binary).write(png.data(), static_cast<std::streamsize>(png.size()));
  if (png.empty() || !std::filesystem::exists(fixtures.png)) {
    message = "the picture was not made";
    return false;
  }
  return true;
}

// The seeds to run and the calls of each: 1..40 with 60 calls, or
// CELLFORGE_SEQUENCE_SEEDS=first:count[:calls].
struct SeedRange {
  uint64_t first = 1;
  int count = 40;
  int calls = 60;
};
SeedRange Seeds() {
  SeedRange range;
  if (const char *env = std::getenv("CELLFORGE_SEQUENCE_SEEDS")) {
    const std::string s = env;
    const size_t colon = s.find(':');
    // Text without a colon is ignored as a whole, and the default range runs.
    if (colon == std::string::npos) return range;
    range.first = std::stoull(s.substr(0, colon));
    // std::stoi stops at the first character that is no digit, so the rest need not be cut off. In
    // 7:1:200 it reads 1 from 1:200; the second colon is at index 3, and 200 becomes the number of
    // calls.
    range.count = std::stoi(s.substr(colon + 1));
    const size_t second = s.find(':', colon + 1);
    if (second != std::string::npos) range.calls = std::stoi(s.substr(second + 1));
  }
  return range;
}

TEST(EngineSequences, RandomCallSequencesReturnNumbersAndSaveValidBooks) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  ASSERT_FALSE(dir.Path().empty());
  Fixtures fixtures;
  std::string message;
  ASSERT_TRUE(MakeFixtures(dir, fixtures, message)) << message;

  const SeedRange seeds = Seeds();
  std::vector<std::string> saved;
  std::vector<std::string> logs;
  // The end is not included: first 1 and count 40 run seeds 1 to 40.
  for (uint64_t seed = seeds.first; seed < seeds.first + static_cast<uint64_t>(seeds.count); ++seed) {
    Sequence sequence(seed, fixtures, dir);
    for (const auto &file : sequence.Run(seeds.calls)) {
      saved.push_back(file);
      // The log is stored once for each file at the same index, so saved[i] and logs[i] belong
      // together. Run has ended by now, so it holds the whole sequence, with the calls after the
      // save as well.
      logs.push_back(sequence.Log());
    }
    // Stops after the first sequence with a failure, so its log isn't buried under those of later
    // seeds. The files saved until then still go to the checker.
    if (::testing::Test::HasFailure()) break;
  }
  // Without a saved file the check below would prove nothing, so such a run counts as failed.
  ASSERT_FALSE(saved.empty()) << "no sequence saved a book";
  std::string output;
  // The files go to the checker in one call, so a file with a problem has to be found again in the
  // output by its name.
  if (!OoxmlCheck(saved, true, &output)) {
    // Name the sequences whose files the checker reported.
    std::string culprits;
    for (size_t i = 0; i < saved.size(); ++i)
      if (output.find(std::filesystem::path(saved[i]).filename().string()) != std::string::npos)
        culprits += saved[i] + "\n" + logs[i];
    ADD_FAILURE() << output << "\n" << culprits;
  }
}

}  // namespace
}  // namespace cf::test

namespace cf::test {
namespace {

// A reference deep in a long formula, past where a 16-bit position
// reaches, still moves when rows go in above it.
TEST(EngineSequences, RowInsertMovesAReferenceDeepInALongFormula) {
  CF_REQUIRE_SHARED();
  ScratchDir dir;
  const std::string target = dir.File("long.xlsx");
  auto engine = ComPtr<CXlsObject>::Attach(new CXlsObject());
  INT id = 0;
  ASSERT_EQ(engine->CreateBook(W(target).c_str(), 2007, 1, &id), 0);
  std::u16string formula;
  // 17000 pairs make 34000 characters, so A5 starts at offset 34000, beyond the 32767 of a signed
  // 16-bit number.
  for (int i = 0; i < 17000; ++i) formula += u"1+";
  formula += u"A5";
  // B1 takes the formula. It lies above the inserted row, so the cell itself stays put and only
  // its reference may change.
  ASSERT_EQ(engine->Cell(u"B1", 0, 0), 0);
  Variant answer;
  ASSERT_EQ(engine->PutFunc2(formula.c_str(), *answer.Get()), 0);
  // Rows count from 0, so one row goes in before row 3 of the sheet, and A5 becomes A6.
  ASSERT_EQ(engine->RowInsert(2, 1), 0);
  ASSERT_EQ(engine->CloseBook(1), 0);
  std::string output;
  ASSERT_TRUE(OoxmlCheck({target}, true, &output)) << output;
  std::string text;
  RunCommand(std::string(CELLFORGE_PYTHON) +
                 " -c \"import openpyxl,sys; v=openpyxl.load_workbook(sys.argv[1]).active['B1'].value or '';"
                 " print(len(v), v[-6:])\" " +
                 Quote(target),
             &text);
  // openpyxl gives the formula with its equals sign: 1 + 34000 + 2 = 34003 characters. The length
  // shows that nothing was cut off or added, and the last six characters show the moved reference.
  EXPECT_EQ(text, "34003 1+1+A6\n");
}

}  // namespace
}  // namespace cf::test
