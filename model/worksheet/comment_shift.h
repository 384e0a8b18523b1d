// The cell comments of a sheet follow rows and columns inserted into or
// deleted from it: the comments part, the threaded comments and the notes
// of the VML drawing that shows them.
#pragma once

#include <cstdint>

class CXlsxSheetData;

// `count` rows (or columns with `columns`) inserted in front of `first`
// (count > 0) or deleted from `first` on (count < 0). A comment at or after
// an inserted band moves with its cell, one behind a deleted band moves back,
// and one whose cell is deleted or pushed off the sheet goes, with its note
// shape and its thread. A part that does not parse is left as it is, and a
// part in which nothing moved is not touched. Returns the number of comments
// moved or removed.
int ShiftCellComments(CXlsxSheetData& sheet, bool columns, int32_t first, int32_t count);
