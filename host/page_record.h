// The control's record of one report page and the list that keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"

// One page of a report run: its page workbook, the name of its sheet, its
// page-range text and what that covers, and the page book's engine handle.
struct PageRecord {
  std::u16string FileName;   // the page workbook's temporary file
  std::u16string SheetName;  // the page's sheet in the page workbook
  std::string Page;          // page-range text, system code page, at most kMostPageText bytes
  LONG PageCount = 0;        // the pages `Page` covers (later: the view's count of the sheet)
  INT BookID = 0;            // the open page book; 0 when closed
};

// The page list: records 0 to the page count - 1 are the run's pages.
// Records live in blocks of ten and never move while the list lives, so a
// caller may keep a reference across later growth; a record reused by a
// later run is overwritten whole when its page begins.
class CPageRecordArray {
 public:
  // The record at index i, made when first reached; null for a negative index.
  PageRecord* GetAt(LONG i) {
    if (i < 0) return nullptr;
    const size_t block = static_cast<size_t>(i) / kPerBlock;
    while (m_blocks.size() <= block) m_blocks.push_back(std::make_unique<Block>());
    if (i >= m_count) m_count = i + 1;
    return &m_blocks[block]->records[static_cast<size_t>(i) % kPerBlock];
  }
  // One more than the highest index reached.
  LONG GetCount() const { return m_count; }

 private:
  static constexpr size_t kPerBlock = 10;
  struct Block {
    PageRecord records[kPerBlock];
  };
  // The blocks in a directory, so that a record is reached without a walk.
  std::vector<std::unique_ptr<Block>> m_blocks;
  LONG m_count = 0;
};
