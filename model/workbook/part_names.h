// Part names of the package: a name split into folder and file name, the
// name of its relationships part, relationship targets resolved against it,
// and names renumbered for copies ("drawing1.xml" -> "drawing5.xml").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One part name ("xl/worksheets/sheet1.xml": folder "xl/worksheets/", file
// name "sheet1.xml"). Package part names carry no leading "/".
class CInternalFileName {
 public:
  CInternalFileName() = default;
  explicit CInternalFileName(std::u16string_view name) { Split(name); }
  CInternalFileName(const CInternalFileName& other) = default;
  CInternalFileName& operator=(const CInternalFileName& other) = default;
  virtual ~CInternalFileName() = default;

  // Takes `name` as the full name and splits it: the folder is everything up
  // to and including the last "/" or "\", the file name the rest; a drive
  // prefix such as "C:" is not part of the folder.
  void Split(std::u16string_view name);

  const std::u16string& GetFullName() const { return m_fullName; }
  const std::u16string& GetFolder() const { return m_folder; }
  const std::u16string& GetFileName() const { return m_fileName; }

  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
  std::u16string GetRelsName() const;

  // A relationship target seen from this part, as a package part name: a
  // relative target is joined to this part's folder, one beginning with "/"
  // is taken from the package root; every "." and ".." segment is resolved.
  // Empty when the target is empty, climbs out of the package or is not a
  // part name at all (a URI with a scheme, a drive path).
  std::u16string Resolve(std::u16string_view target) const;
  // Resolve, and this object then holds the result (all empty when it is
  // empty). Returns the new full name.
  std::u16string ResolveTarget(std::u16string_view target);

  // The target that names part `to` from part `from` (both package part
  // names): "xl/worksheets/sheet1.xml" and "xl/tables/table2.xml" give
  // "../tables/table2.xml".
  static std::u16string MakeRelative(std::u16string_view from, std::u16string_view to);

  // "a/./b/../c" gives "a/c"; "\" counts as "/"; a leading "/" is dropped.
  // Empty when ".." climbs above the root.
  static std::u16string Normalize(std::u16string_view path);

 private:
  std::u16string m_fullName;
  std::u16string m_folder;
  std::u16string m_fileName;
};

// The path with the digits at the end of its base name replaced by
// `number` ("../tables/table12.xml" and 3 give "../tables/table3.xml"); a
// number below 1 gives folder and base name alone ("../tables/table").
std::u16string RenumberPartName(std::u16string_view path, int32_t number);
