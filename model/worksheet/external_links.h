// The external links of a book as a sheet copy adds to them: a link to the
// book a sheet came from (its sheet names and the cached values of the
// cells the copy's formulas name), and copies of the links the source book
// had. Each link is an external-link part named by the workbook's
// externalReferences, with a relationship to the linked file.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CXlsxBookData;
class CXlsxSheetData;
class CXmlsEntry;

class CExternalLinks {
 public:
  explicit CExternalLinks(CXlsxBookData& book);
  ~CExternalLinks();
  CExternalLinks(const CExternalLinks&) = delete;
  CExternalLinks& operator=(const CExternalLinks&) = delete;

  // The 1-based number of the book's link to `target` (a file), made when
  // the book has none it can add to; -1 when none can be made.
  int32_t LinkTo(std::u16string_view target);
  // The number of the book's copy of link `number` of `source` (its parts
  // copied once per object); -1 when the source has no such link or it
  // cannot be copied.
  int32_t CopyOfLink(CXlsxBookData& source, int32_t number);
  // The index of the sheet `name` among the link's sheets, added when
  // missing.
  int32_t SheetOf(int32_t link, std::u16string_view name);
  // The values of the cells of `sheet` in the range (0-based, -1 for a
  // whole column or row) are kept in the link's sheet `index`, read when
  // Write runs (the sheet must live until then).
  void Cache(int32_t link, int32_t index, const CXlsxSheetData& sheet, int32_t col1, int32_t row1, int32_t col2,
             int32_t row2);

  // Writes the links made or added to: their parts, relationships, content
  // types and the workbook's references. 1, or 0 when a part could not be
  // written.
  int Write();

  // The target text of a file path: a file URI for an absolute path, the
  // path itself (its separators as "/") otherwise.
  static std::u16string TargetOfPath(std::u16string_view path);

 private:
  struct Cached {
    std::u16string type;  // "" number, "str", "b", "e"
    std::u16string value;
  };
  struct Range {
    const CXlsxSheetData* sheet;
    int32_t col1, row1, col2, row2;
  };
  struct Link {
    int32_t number = 0;  // in the workbook's externalReferences
    std::u16string target;
    std::u16string relationshipId = u"rId1";  // of the link's relationship to its file
    CXmlsEntry* part = nullptr;  // the part, once it exists
    bool ours = false;           // read or made as one this object writes whole
    bool changed = false;
    std::vector<std::u16string> sheets;
    std::vector<std::map<std::pair<int32_t, int32_t>, Cached>> cells;  // per sheet: (row, col)
    std::vector<std::vector<Range>> pending;                            // per sheet
  };

  void ReadLinks();
  bool ReadLinkPart(Link& link) const;
  std::string LinkText(const Link& link) const;
  void Fill(Link& link);
  bool AddReference(const std::u16string& relationshipId);
  bool MakeLinkPart(Link& link);
  int WriteLink(Link& link);

  CXlsxBookData& m_book;
  bool m_read = false;
  std::vector<std::unique_ptr<Link>> m_links;
  std::unordered_map<const CXmlsEntry*, int32_t> m_copied;  // source link parts copied, by part
};
