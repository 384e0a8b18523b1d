// CPartCopy, the copies of the parts a copied sheet owns: each part under the
// next free number of its own name, with the source's content type and a
// relationships part whose targets name copies of the parts they lead to in
// turn, each copied once per sheet copy. Parts the workbook itself names
// (sheets, styles, pivot caches, ...) stay shared; external targets and
// targets the package lacks are carried as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CT_Relationship;
class CT_Relationships;
class CT_Types;
class CXlsxZip;
class CXmlsEntry;

class CPartCopy {
 public:
  // Copies within one package.
  CPartCopy(CXlsxZip& package, CT_Types* types);
  // Copies of the parts of `source` made in `destination`: content types
  // are looked up in the source's and added to the destination's, a part
  // whose type comes from an extension Default gets that Default there too,
  // and parts the source shares (its book parts) cannot be named from the
  // destination (CopyTarget refuses them; a copied relationships part
  // leaves out relationships to them).
  CPartCopy(const CXlsxZip& source, const CT_Types* sourceTypes, CXlsxZip& destination, CT_Types* destinationTypes);
  CPartCopy(const CPartCopy&) = delete;
  CPartCopy& operator=(const CPartCopy&) = delete;

  // Parts that copies go on naming instead of copying (null is ignored).
  void Share(const CXmlsEntry* part);
  // The workbook part, the parts its relationships name (the model's, as
  // they are now) and those the package relationships name (of the source
  // package).
  void ShareBookParts(const CXmlsEntry* workbookPart, const CT_Relationships* workbookRelations);
  // Between two packages?
  bool IsAcrossPackages() const { return &m_source != &m_package; }
  bool IsShared(const CXmlsEntry* part) const { return m_shared.count(part) != 0; }

  // The copy of `source` this object made, made now when there is none: the
  // part under FreePartName of its name, the source's content-type Override, and the
  // source's relationships part copied with every target turned to what
  // CopyTarget gives. Null when the part cannot be copied (then nothing of
  // it is left in the package).
  CXmlsEntry* Copy(const CXmlsEntry* source);
  // The same under a name the caller chose (free, as FreePartName gives).
  CXmlsEntry* CopyAs(const CXmlsEntry* source, std::u16string_view name);

  // What a relationship of part `fromName` names when it belongs to the
  // copy `toName`: external targets, targets that are no part of the
  // package and shared parts keep naming what they named (a shared part
  // from the copy's folder; across packages a shared part is refused);
  // a picture's bytes are named where they are (within the package) or
  // where the destination holds the same bytes of the same type (across
  // packages); any other part is copied (Copy) and named instead. `target` is the part the relationship leads to (null when
  // none). Gives the new target text and part; false when the copy could
  // not be made (the caller then keeps the relationship on the original).
  bool CopyTarget(const CT_Relationship& relationship, CXmlsEntry* target, std::u16string_view toName,
                  std::u16string& newTarget, CXmlsEntry*& newPart);

  // Every copy made, source and copy, in the order made.
  const std::vector<std::pair<const CXmlsEntry*, CXmlsEntry*>>& GetCopies() const { return m_copies; }
  // The copy made of `source`, or null.
  CXmlsEntry* FindCopy(const CXmlsEntry* source) const;

 private:
  int CopyRelations(const CXmlsEntry* source, CXmlsEntry* copy);
  // A part of bytes of the destination equal to `source`'s, with its
  // extension and content type, or null.
  CXmlsEntry* FindEqualPicture(const CXmlsEntry& source) const;

  void TakeContentType(const CXmlsEntry* source, const CXmlsEntry* copy);

  const CXlsxZip& m_source;
  const CT_Types* m_sourceTypes = nullptr;
  CXlsxZip& m_package;  // where copies go
  CT_Types* m_types = nullptr;
  std::unordered_set<const CXmlsEntry*> m_shared;
  std::unordered_map<const CXmlsEntry*, CXmlsEntry*> m_made;
  std::vector<std::pair<const CXmlsEntry*, CXmlsEntry*>> m_copies;
};

// A number under which a part named like `likeName` (its folder and base
// name, trailing digits taken off, with its extension) is free in the
// package, its relationships part name too: the next past the highest the
// package uses after that prefix, or, when that is past what 32 bits hold,
// the lowest free one. -1 for a name that leaves the package root once
// normalised.
int32_t FreePartNumber(const CXlsxZip& package, std::u16string_view likeName);
// That name with that number; empty when there is none.
std::u16string FreePartName(const CXlsxZip& package, std::u16string_view likeName);

// The target that names part `to` from part `from` in the form `like` has:
// absolute ("/xl/media/image2.png") when `like` begins with "/", else
// relative ("../media/image2.png").
std::u16string TargetInFormOf(std::u16string_view like, std::u16string_view from, std::u16string_view to);
