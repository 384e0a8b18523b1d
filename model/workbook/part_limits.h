// The bounds a part keeps to be read into the model's element trees: no
// element nested deeper than the readers go, no attribute value longer than
// a bound and, for the parts read whole into a DOM and a tree of objects
// (the workbook, the style sheet, the content types and the relationships),
// no more elements than a budget tied to the part's size. A part outside
// them is refused before anything of it is read, so that no read stops
// halfway and no small file costs gigabytes; the package itself still
// carries such a part as its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CXmlsEntry;

namespace cf {

class ReadFailureScope;

// The longest attribute value the model takes (a range list of a few
// hundred thousand ranges; a spreadsheet program holds no more than 32,767
// characters in a cell).
constexpr uint64_t kMaxAttributeBytes = uint64_t{1} << 22;

// The elements a part read whole may hold: one per 16 bytes of its text,
// at least 100,000 (any small part) and never more than 2,000,000, which
// the largest style sheet a spreadsheet program writes stays below. At
// about 300 bytes an element with its DOM node, that bounds the part to
// some 600 MiB however small its file.
uint64_t ElementBudget(uint64_t bytes);

// Why the part cannot be read into the model, with its name ("elements
// nested deeper than 256 levels in xl/worksheets/sheet1.xml"); empty when
// it can. `counted`: the part is read whole, its elements held as objects.
std::string PartReadRefusal(const CXmlsEntry& part, bool counted);

// A reader's failure reason with the part it was reading.
std::string InPart(std::string_view reason, const CXmlsEntry& part);
// Why the read of the part in `scope` stopped short, with the part's name.
std::string FailedRead(const ReadFailureScope& scope, const CXmlsEntry& part);

}  // namespace cf
