// The bounds of a part read into the model, checked on the shape the
// package found without a DOM.
#include "model/workbook/part_limits.h"

#include <algorithm>

#include "foundation/package.h"
#include "model/workbook/element_base.h"
#include "platform/win/text.h"

namespace cf {

namespace {

// Judges from a part's measured shape whether the model may read it, and words the reason when it
// may not. PartReadRefusal tests depth, then attribute length and, for counted parts, the elements
// against ElementBudget; the first bound passed gives the text. InPart ends each reason with the
// part's name, for FailedRead too.
constexpr uint64_t kBudgetFloor = 100000;
constexpr uint64_t kBudgetCeiling = 2000000;
constexpr uint64_t kBytesPerElement = 16;

}  // namespace

uint64_t ElementBudget(uint64_t bytes) {
  // The floor holds up to 1,600,000 bytes and the ceiling from 32,000,000 on; between them,
  // 3,200,000 bytes allow 200,000 elements.
  return std::min(kBudgetCeiling, std::max(kBudgetFloor, bytes / kBytesPerElement));
}

std::string InPart(std::string_view reason, const CXmlsEntry& part) {
  return std::string(reason) + " in " + U8(part.GetFullName());
}

std::string FailedRead(const ReadFailureScope& scope, const CXmlsEntry& part) {
  return InPart(scope.Failed() ? std::string_view(scope.Reason()) : "the part could not be read whole", part);
}

std::string PartReadRefusal(const CXmlsEntry& part, bool counted) {
  if (!part.IsXml()) return {};
  const XmlPartShape& shape = part.GetShape();
  if (shape.depth > static_cast<uint32_t>(CXlsxBase::kMaxDepth))
    return InPart("elements nested deeper than " + std::to_string(CXlsxBase::kMaxDepth) + " levels", part);
  if (shape.longestValue > kMaxAttributeBytes)
    return InPart("an attribute value longer than " + std::to_string(kMaxAttributeBytes) + " bytes", part);
  if (counted && shape.elements > ElementBudget(shape.bytes))
    return InPart("more elements than its size allows (" + std::to_string(shape.elements) + " in " +
                      std::to_string(shape.bytes) + " bytes)",
                  part);
  return {};
}

}  // namespace cf
