// The document properties a spreadsheet program keeps about the book's
// sheets in docProps/app.xml: the worksheet group of HeadingPairs (its
// heading and count) and the names it gives in TitlesOfParts. A report
// copies and deletes sheets, so at save the group is brought in step with
// the book; every other property stays as the template had it.
#pragma once

#include <string>
#include <vector>

class CXmlsEntry;

namespace cf {

// Brings the worksheet group of the properties part in step with
// `current`, the book's worksheet names in order. The group is the one
// whose titles were `loaded` (the names when the book was opened), else the
// one headed as worksheets are. A part without the two lists, or whose
// lists disagree, or without such a group, is left as it is; so is a
// group already in step (the part then keeps its bytes). False only when
// the part's tree could not be changed.
bool SyncSheetTitles(const CXmlsEntry& part, const std::vector<std::u16string>& loaded,
                     const std::vector<std::u16string>& current);

}  // namespace cf
