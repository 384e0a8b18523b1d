// The calculation chain part: one c entry per formula cell of the book,
// with its A1 reference and, where the sheet changes, the sheet's id. Kept
// as CT_calcChain with its C2_c entries and an index by sheet, row and
// column through which every formula the engine writes or removes is added
// or removed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/workbook/element_base.h"
#include "model/workbook/part_holder.h"

class CFormulaIndex;
class CT_c;
class XmlToken;

// What the chain asks of the book when it is saved.
class ICalcChainCells {
 public:
  virtual ~ICalcChainCells() = default;
  // Does the book have a sheet with this sheetId whose cell (0-based
  // column and row) holds a formula?
  virtual bool IsFormulaCell(int32_t sheetId, int32_t col, int32_t row) const = 0;
};

// "c": one entry of the chain.
class C2_c : public CXlsxBase {
 public:
  int GetElementData(const cf::xml::Node& node) override;

  // The worksheet cell of the entry, handed over by the worksheet model on
  // first use; null until then and once the entry is removed.
  CT_c* GetCell() const { return m_cell; }
  void BindCell(CT_c* cell) { m_cell = cell; }

  int32_t GetSheetId() const { return m_sheetId; }
  int32_t GetRow() const { return m_row; }
  int32_t GetColumn() const { return m_col; }
  // Its index among the entries, -1 before the index is built and once
  // the entry is removed.
  int32_t GetPosition() const { return m_position; }
  bool IsRemoved() const { return m_removed != 0; }

  cf::Bstr m_a, m_i, m_l, m_r, m_s, m_t;
  static const CXlsxField kFields[];

 private:
  friend class CT_calcChain;

  int32_t m_position = -1;
  uint32_t m_removed = 0;
  CT_c* m_cell = nullptr;
  int32_t m_row = 0;
  int32_t m_col = 0;
  int32_t m_sheetId = 0;  // 0: the sheet of the entry before it, until the index is built
};

// "calcChain": the root of the part.
class CT_calcChain : public CXlsxBase {
 public:
  CT_calcChain() = default;
  // Reads the part's root element.
  explicit CT_calcChain(const cf::xml::Node& root);

  // Reads the part's text in one pass, with no tree of the chain: an entry
  // in the form the chain writes one (a c of the root's prefix with exactly
  // r, or r then i, in the text this model writes for them) is kept as its
  // key alone, any other entry becomes a C2_c as the DOM reads it; the
  // index is built. False for a text this pass does not read as the DOM
  // does (other children, comments, text, preserved space, no entry): the
  // model is then to be dropped and the part read through its DOM. When
  // `text` is the whole of *owner, the parser takes the string over.
  bool ReadText(std::string_view text, std::string* owner = nullptr);
  // Makes a C2_c of every entry kept as a key, in its place, so that
  // GetItem gives every entry. Nothing when there is none.
  void MakeEntryObjects();
  // The entries kept as keys (not removed).
  size_t GetKeptCount() const { return m_keptCount; }

  // By sheet id, then row, then column.
  int Compare(const void* item, const void* key) const override;
  int GetElementData(const cf::xml::Node& node) override;
  // The part-root write-back: nothing while clean; else the removed
  // entries are deleted, the others written in index order, each with its
  // sheet id where the sheet changes.
  int SetElementData(CXmlsEntry* part, const cf::xml::Node& element) override;

  // Adds the chain entry of a cell (0-based column and row of the sheet
  // with that sheetId), or removes it when `remove` is set, and binds the
  // cell to a kept entry when one is given. Returns the entry's position;
  // -1 for a sheet id below 1 (which only builds the index), for an entry
  // just removed, and for removing a cell that has no entry.
  int SetCell(int32_t col, int32_t row, int32_t sheetId, int remove, CT_c* cell);
  // Removes the entries whose sheet is gone or whose cell holds no
  // formula. The number removed.
  int DropStaleEntries(const ICalcChainCells& cells);
  // Every formula cell of `formulas` that has no entry yet gets one, made
  // only as the chain is written through the text writer (a book of a
  // million formulas makes no million entries). `formulas` must stay as it
  // is until the write. The number of such cells.
  size_t AddFormulaCells(const CFormulaIndex& formulas);
  // The part written through the text writer (nothing while clean).
  int SaveText(CXmlsEntry& part);

  // The entries made as C2_c (after ReadText, MakeEntryObjects makes the
  // others).
  int GetItemCount() const { return GetChildCount(); }
  C2_c* GetItem(int index) const { return static_cast<C2_c*>(GetChild(index)); }
  // The entries that are not removed, those AddFormulaCells adds among
  // them, once the index is built (-1 before).
  int GetEntryCount() const {
    return m_indexBuilt ? static_cast<int>(m_index.size() + m_keptCount + m_addedCount) : -1;
  }
  // Builds the index when it is not built yet (the book does so before it
  // walks the chain).
  void BuildIndex();

  static const CXlsxField kFields[];

 private:
  // Sheet id, row, column: the order of Compare. Equal keys keep the order
  // they were indexed in.
  using Key = std::tuple<int32_t, int32_t, int32_t>;
  static Key KeyOf(const C2_c& c) { return {c.m_sheetId, c.m_row, c.m_col}; }
  // An entry ReadText kept as its key: written back as a new cell's entry
  // is, its reference and its sheet where the sheet changes.
  struct Kept {
    static constexpr uint8_t kWithSheet = 1;  // read with i
    static constexpr uint8_t kRemoved = 2;
    int32_t sheetId = 0;  // the entry's own or the one before it
    int32_t row = 0;
    int32_t col = 0;
    uint32_t before = 0;  // the C2_c entries before it in the document
    uint8_t flags = 0;
  };
  static Key KeyOf(const Kept& k) { return {k.sheetId, k.row, k.col}; }
  static bool ReadKeptEntry(const XmlToken& tag, Kept& entry);
  // A kept entry as the C2_c the DOM read would have made.
  std::unique_ptr<C2_c> MakeEntry(const Kept& kept);
  void Remove(C2_c& entry);
  // The typed children in index order, the removed ones deleted.
  void OrderEntries();
  // Visits the entries in index order, the kept ones among them, merged
  // with the cells AddFormulaCells added: visit(entry, kept, key) with the
  // C2_c or the kept entry (both null for an added cell), until it returns
  // false.
  template <class Visit>
  bool ForEachEntry(const std::vector<CXlsxBase*>& entries, Visit&& visit) const;

 protected:
  int WriteElementText(CXlsxTextWriter& out, int level) override;
  bool HasHeldChildren() const override { return m_writing != nullptr; }
  int WriteHeldChildrenText(CXlsxTextWriter& out, int level) override;

 private:

  // A tree, so that entries added anywhere cost one search each.
  std::multimap<Key, C2_c*> m_index;
  uint32_t m_indexBuilt = 0;
  // The formula cells AddFormulaCells added, until they are written.
  const CFormulaIndex* m_added = nullptr;
  size_t m_addedCount = 0;
  // The entries while the text write runs.
  const std::vector<CXlsxBase*>* m_writing = nullptr;
  // The entries ReadText kept, in document order, and their indexes in
  // index order (document order among equal keys).
  std::vector<Kept> m_kept;
  std::vector<uint32_t> m_keptOrder;
  size_t m_keptCount = 0;  // those not removed
  bool m_ordered = false;  // the C2_c entries are in index order (OrderEntries)
};

// The book's holder of the calculation chain part.
class CXlsxCalcChain : public CXlsxModelHolder<CT_calcChain> {
 public:
  // A holder without model.
  CXlsxCalcChain() = default;
  // Builds the model from the part's root element.
  explicit CXlsxCalcChain(const cf::xml::Node& root) { Load(root); }

  // Holds the part the workbook relationship names and reads it.
  int Open(CXmlsEntry* part, CT_Relationship* relationship);
  // Holds the part without reading it: a book that opens needs its chain
  // only when its formulas change or a caller asks for the entries. Read
  // makes the model.
  void Hold(CXmlsEntry* part, CT_Relationship* relationship);
  // Is a part held that has not been read yet?
  bool IsPending() const { return m_pending; }
  // Reads the part held into the model, once. 1, or 0 without a part.
  // With `streamed`, a part still as it was read is read from its text
  // without a DOM (CT_calcChain::ReadText), where that pass can.
  int Read(bool streamed = false);
  // Creates the part "xl/sharedCalcs.xml" (empty) with its Override and
  // workbook relationship in a book that has none, and opens it. 0, with
  // the package unchanged, when it cannot be made.
  // The part is named beside the workbook part: in `folder` (its folder,
  // "xl/" for the usual layout, "" for a workbook at the package root), so
  // that the workbook relationship's target resolves to it.
  int Create(CXlsxZip& package, CT_Types& types, CT_Relationships& relationships, std::u16string_view folder = u"xl/");
  // Puts an empty chain in place of a chain part that is not XML: a part
  // of the same name (the broken bytes gone), its Override, and the
  // relationship that named the broken part, now naming the new one; then
  // opens it. 0 when the broken part is not in the package.
  int Replace(CXlsxZip& package, CT_Types& types, CXmlsEntry& broken, CT_Relationship& relationship);
  // The book's save: the stale entries are dropped; a chain with no entry
  // left is removed from the package with its Override and its workbook
  // relationship (the holder keeps no part, relationship or model), any
  // other is written (Save). 1 (also without a model), or 0 without a part
  // or when the write failed.
  // With `text`, written through the text writer.
  int SaveOrRemove(const ICalcChainCells& cells, CXlsxZip& package, CT_Types& types, CT_Relationships& relationships,
                   bool text = false);
  // The model written through the text writer (nothing while clean). 0
  // without a model or a part, or when the write failed.
  int SaveText();

 private:
  bool m_pending = false;
};
