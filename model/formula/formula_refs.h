// The formula reference engine: finds the references in a formula or
// defined-name text, moves them for inserted and deleted rows and columns,
// for pasted copies and for renamed, copied and deleted sheets, and rebuilds
// the text changing nothing but the references that moved.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace cf {

// What the formula engine needs of a book: its sheets' names by "sheetId".
// The workbook model implements it; the engine only borrows it.
class ISheetNameLookup {
 public:
  virtual ~ISheetNameLookup() = default;
  // The sheetId of the sheet with this name, compared without regard to
  // case and width (SheetNamesEqual); -1 when the book has no such sheet.
  virtual int32_t FindSheetIdByName(std::u16string_view name) const = 0;
  // The name of the sheet with this sheetId; false when no sheet has it.
  virtual bool FindSheetNameById(int32_t sheetId, std::u16string& name) const = 0;
};

// Sheets about to be deleted, a run of them in workbook order, as the
// formulas that name them see it: a reference into one of them becomes
// #REF!, and a span of sheets ("Jan:Mar!") that begins or ends with one
// shrinks to the sheets of it that remain; only a span that loses every
// sheet becomes #REF!.
class SheetDeletion {
 public:
  // `order`: the sheetIds of the book in workbook order, before the
  // deletion; the run of `count` of them from `first` goes.
  SheetDeletion(std::vector<int32_t> order, int32_t first, int32_t count);

  bool Contains(int32_t sheetId) const;
  // The sheetIds that go.
  std::span<const int32_t> Deleted() const;
  // The sheet a span from `end` to `other` keeps as that end: `end` when it
  // stays, else the nearest sheet that stays from `end` towards `other`
  // (`other` included); -1 when none does or a sheet is not of the book.
  int32_t SpanEnd(int32_t end, int32_t other) const;

 private:
  int32_t PositionOf(int32_t sheetId) const;

  std::vector<int32_t> m_order;
  std::unordered_map<int32_t, int32_t> m_positions;  // first position of each sheetId
  int32_t m_first = 0;
  int32_t m_count = 0;
};

// The book's sheets as a rename or deletion that has not happened yet will
// leave them: names resolve as the book resolves them now, so that texts
// written before the edit still parse, and the names given out are those
// after it: the renamed sheet's new name, none for a sheet that goes (its
// references print #REF!).
class PendingSheetNames : public ISheetNameLookup {
 public:
  // `book` and `deletion` are borrowed and must outlive the object.
  PendingSheetNames(const ISheetNameLookup* book, int32_t renamedId, std::u16string_view newName)
      : m_book(book), m_renamedId(renamedId), m_newName(newName) {}
  PendingSheetNames(const ISheetNameLookup* book, const SheetDeletion& deletion)
      : m_book(book), m_deletion(&deletion) {}

  int32_t FindSheetIdByName(std::u16string_view name) const override;
  bool FindSheetNameById(int32_t sheetId, std::u16string& name) const override;

 private:
  const ISheetNameLookup* m_book;
  int32_t m_renamedId = -1;
  std::u16string m_newName;
  const SheetDeletion* m_deletion = nullptr;
};

// Results of the range shifts.
constexpr int kShiftUnchanged = 0;
constexpr int kShiftChanged = 1;
constexpr int kShiftDeleted = 2;

class FormulaShiftLog;

}  // namespace cf

namespace cf {

// Why a formula text (without its "=") cannot be read, or null when its
// shape holds: strings, quoted sheet names, brackets and braces closed,
// parentheses balanced, no operator left without its right-hand side.
// Function names and argument counts are not checked.
const char* FormulaSyntaxProblem(std::u16string_view text);

}  // namespace cf

// One reference found in a formula text.
struct FormulaRefToken {
  enum Flag : uint8_t {
    kRef = 0x01,         // always set
    kRange = 0x02,       // has a second corner
    kSheet = 0x04,       // qualified by a sheet prefix
    k3D = 0x08,          // the prefix spans sheets ("Sheet1:Sheet3!")
    kUnresolved = 0x10,  // the prefix names no sheet of the book (external, unknown, no book)
    kDeleted = 0x80,     // became #REF!
  };

  uint8_t flags = 0;
  int32_t sheetId = -1;      // the qualifying sheet (the first one of a 3-D prefix)
  int32_t lastSheetId = -1;  // the last sheet of a 3-D prefix, else equal to sheetId
  // Corners: 0-based column and row (-1 for a bare row or column) and the
  // relative flags; a single reference has its second corner equal to the first.
  int32_t col1 = -1, row1 = -1, flags1 = 0;
  int32_t col2 = -1, row2 = -1, flags2 = 0;
  // Where the token lies in the parsed text: its first character (that of
  // its prefix when it has one), the characters it covers, where its prefix
  // ends (after the "!") and where the reference itself begins.
  int32_t pos = -1;
  int32_t length = 0;
  int32_t prefixEnd = -1;
  int32_t refPos = -1;
  bool refModified = false;     // the reference part must be written again
  bool prefixModified = false;  // the sheet prefix must be written again

  bool Has(Flag f) const { return (flags & f) != 0; }
};

// A parsed formula or defined-name text. It owns its text: BuildText
// replaces it by the rebuilt text and parses that again at once, so the
// token positions always belong to the text held.
//
// Use: Parse; then any number of ShiftRefs, ShiftRefsForCopy, MarkSheetRefs
// and RenumberSheetRefs; then BuildText (or Text() when IsModified() is false).
class CXlsxFormula {
 public:
  CXlsxFormula() = default;

  // Forgets text, tokens, book and sheet id.
  void Clear();

  // Parses a formula text (without the leading "=" of the file form, though
  // one does no harm). `book` resolves sheet prefixes and may be null (then
  // every prefix is unresolved); it must outlive this object's use.
  // `sheetId` is the sheet the formula lives on, -1 for a defined name.
  bool Parse(std::u16string_view text, const cf::ISheetNameLookup* book, int32_t sheetId);

  // Moves the references that point into sheet `sheetId` (qualified with it,
  // or unqualified in a formula living on it) for an edit of that sheet:
  // counts of 0 with offsets are a move (insertion for a positive offset,
  // deletion of that many rows or columns at the position for a negative
  // one); a row or column count deletes that band. With `moveAbsolute`
  // false only relative parts move. A reference wholly inside a deleted band
  // becomes #REF!, a range overlapping it shrinks; an insertion that pushes a
  // range's end past the sheet's end stops it there, and a reference whose
  // start is pushed off becomes #REF!. References into 3-D spans of sheets
  // and into sheets not of the book are left alone. Returns true.
  bool ShiftRefs(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                 int32_t colOffset, int32_t rowOffset, bool moveAbsolute);

  // The rule of a formula copied (pasted) by (colOffset, rowOffset): the
  // relative parts of every reference move, whatever sheet it names; a
  // reference with a corner pushed off the sheet becomes #REF!. Returns true.
  bool ShiftRefsForCopy(int32_t colOffset, int32_t rowOffset);

  // Marks the prefixes naming this sheet for rewriting (a renamed sheet gets
  // its new name, quoted as needed; a deleted one "#REF"). Returns true.
  bool MarkSheetRefs(int32_t sheetId);

  // The sheets of the deletion go: a prefix naming one of them is marked to
  // print "#REF" (once they are gone), and a span of sheets that begins or
  // ends with one takes the ends that remain (written as one sheet when
  // only one does), "#REF" when none does. Call while the sheets are still
  // in the book. Returns true.
  bool MarkSheetsDeleted(const cf::SheetDeletion& deletion);

  // Gives the references qualified with one sheet another sheet (the
  // formulas and names of a copied sheet). Returns true.
  bool RenumberSheetRefs(int32_t oldSheetId, int32_t newSheetId);

  // Writes the text with every changed reference replaced and everything
  // else copied as it was, keeps it, parses it again (clearing the modified
  // flag) and gives it in `text`. Returns true.
  bool BuildText(std::u16string& text);

  // The text held: the parsed text, or the rebuilt one after BuildText.
  const std::u16string& Text() const { return m_text; }
  // True once a reference changed since the last Parse or BuildText.
  bool IsModified() const { return m_modified; }
  // True once a reference became #REF! (kept across BuildText). A defined
  // name that has one is kept, its text showing #REF!, as a spreadsheet
  // program keeps it.
  bool HasDeletedRef() const { return m_deletedRef; }
  const std::vector<FormulaRefToken>& Tokens() const { return m_tokens; }
  int32_t SheetId() const { return m_sheetId; }
  const cf::ISheetNameLookup* Book() const { return m_book; }

  // The first reference: its sheet (the qualifying sheet, else the formula's
  // own, -1 for an unresolved prefix) and corners (the second equal to the
  // first for a single reference). False when the text has none.
  bool GetFirstRef(int32_t& sheetId, int32_t& col1, int32_t& row1, int32_t& col2, int32_t& row2) const;

 private:
  friend class cf::FormulaShiftLog;

  void Tokenize();
  void AppendSheetPart(const FormulaRefToken& token, std::u16string& out) const;
  // Records what a shift did to a reference: moved, or pushed off the sheet
  // (deleted: it becomes #REF!). True when the token is to be written again.
  bool NoteShift(FormulaRefToken& token, bool deleted, bool moved);

  bool m_modified = false;
  bool m_deletedRef = false;
  std::vector<FormulaRefToken> m_tokens;
  const cf::ISheetNameLookup* m_book = nullptr;
  int32_t m_sheetId = -1;
  std::u16string m_text;
};

// Moves a range for an edit (arguments as CXlsxFormula::ShiftRefs). A
// single cell passes its own position as both corners. The flags decide,
// without `moveAbsolute`, which parts move. Returns kShiftUnchanged,
// kShiftChanged or kShiftDeleted (the corners are then undefined).
int ShiftRange(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
               int32_t rowOffset, int32_t& col1, int32_t& row1, int32_t flags1, int32_t& col2, int32_t& row2,
               int32_t flags2, bool moveAbsolute);

// Does the edit (arguments as CXlsxFormula::ShiftRefs) treat every position
// from `first` to `last` of one axis (rows with `rows`, else columns) alike:
// none of them moved, or all moved by the same amount with none deleted or
// pushed off the sheet? (A shared formula group stays one only when its
// cells, and what its relative references reach, move alike.)
bool EditMovesSpanAlike(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                        int32_t rowOffset, bool rows, int32_t first, int32_t last);

// ShiftRange on an A1 range text ("A1:C5", "C:E", "3:5" or one cell), every
// part moving; the text is rewritten, each corner in its own form, when the
// result is kShiftChanged, and left as it was otherwise (kShiftDeleted tells
// the owner to remove what the text positions). kShiftUnchanged for a text
// that is no range.
int ShiftRangeText(int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount, int32_t colOffset,
                   int32_t rowOffset, std::u16string& text);

// The copy rule on one range: relative parts move by the offsets; a corner
// pushed off the sheet gives kShiftDeleted.
int ShiftRangeForCopy(int32_t colOffset, int32_t rowOffset, int32_t& col1, int32_t& row1, int32_t flags1,
                      int32_t& col2, int32_t& row2, int32_t flags2);

namespace cf {

// A book's log of row and column edits whose effect on formulas is applied
// later, when each formula is next needed, instead of walking every formula
// of the book on each edit. Applying the log gives exactly what calling
// CXlsxFormula::ShiftRefs (with move-absolute) for each edit in turn gives.
// Runs of insertions that each land at or after the previous one (a band
// report growing downwards) or at or before it (rows added at the top) are
// folded together, so a formula pays about log(edits) per reference for a
// whole run however long it is.
//
// Use: every formula carries the log version it is up to date with. A
// formula parsed or created now takes Version(). An edit of a sheet calls
// AddShift (instead of ShiftRefs on every formula). Before a formula is
// read, copied, shifted by other means, renamed, rebuilt or written, call
// ApplyPending on it with its version. The log lives as long as the book.
class FormulaShiftLog {
 public:
  // Records an edit of sheet `sheetId`, arguments as CXlsxFormula::ShiftRefs.
  void AddShift(int32_t sheetId, int32_t colPos, int32_t rowPos, int32_t colCount, int32_t rowCount,
                int32_t colOffset, int32_t rowOffset);
  // The version after the last recorded edit (0 before any).
  uint64_t Version() const { return m_version; }
  // Applies to the formula every edit recorded after `version` and sets
  // `version` to Version(). True when a reference changed.
  bool ApplyPending(CXlsxFormula& formula, uint64_t& version) const;

 private:
  struct Insertion {
    uint64_t seq;
    int32_t pos;
    int32_t count;
    int64_t before;  // rows or columns inserted by the earlier insertions of the run
  };
  struct Segment {
    enum Kind : uint8_t { kDeletion, kSingle, kAfter, kBefore };
    Kind kind = kSingle;
    uint64_t lastSeq = 0;
    int32_t pos = 0;    // deletion: first index of the band
    int32_t count = 0;  // deletion: width of the band
    std::vector<Insertion> insertions;
    int64_t total = 0;  // rows or columns inserted by the whole run
  };

  void AddInsertion(uint64_t key, int32_t pos, int32_t count);
  void AddDeletion(uint64_t key, int32_t pos, int32_t count);
  static int64_t ApplyRun(const Segment& run, uint64_t version, int64_t value);
  bool ApplyAxis(uint64_t key, uint64_t version, int32_t& v1, int32_t& v2, int32_t last, bool& deleted) const;

  uint64_t m_version = 0;
  std::unordered_map<uint64_t, std::vector<Segment>> m_axes;  // by sheet id and axis
};

}  // namespace cf
