// Module resources: found by type and name, numbers and texts alike.
#include "platform/win/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Registers byte blocks under a module, a type and a name, then loads copies and compares bytes
// and size. Lookups ignore case, accept a number or its "#" text, and must match module, type and
// name together.
TEST(Resources, CopiesByTypeAndName) {
  // Only the addresses matter: they serve as two distinct module handles.
  static int moduleTag, otherTag;
  const HMODULE module = reinterpret_cast<HMODULE>(&moduleTag);
  const HMODULE other = reinterpret_cast<HMODULE>(&otherTag);
  // The explicit length 15 keeps the embedded NUL, giving 19 bytes in all.
  const std::string book = std::string("PK\x03\x04") + std::string(" workbook\0bytes", 15);
  ASSERT_TRUE(AddModuleResource(module, "ExcelFile", 246, book));
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "Template", "tpl"));
  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "Empty", ""));

  DWORD size = 99;
  // Name comes before type here, the reverse of AddModuleResource.
  auto copy = LoadResourceCopy(module, 246, "excelfile", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.get()), size), book);
  copy = LoadResourceCopy(module, "#246", "ExcelFile", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, book.size());
  copy = LoadResourceCopy(module, "template", "Excel", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.get()), size), "tpl");
  copy = LoadResourceCopy(module, "Empty", "EXCEL", &size);
  // An empty resource still gives a non-null copy, which sets it apart from a missing one.
  EXPECT_NE(copy, nullptr);
  EXPECT_EQ(size, 0u);

  ASSERT_TRUE(AddModuleResource(module, "EXCEL", "Template", "new"));  // replaces
  copy = LoadResourceCopy(module, "Template", "EXCEL", &size);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy.get()), size), "new");

  // Each row misses in one way: "246" without "#" is a text name, not the number, and 70000 does
  // not fit in 16 bits.
  struct Missing {
    HMODULE module;
    ResourceId name, type;
  } missing[] = {{other, 246, "ExcelFile"},      {module, 247, "ExcelFile"}, {module, 246, "EXCEL"},
                 {module, "246", "ExcelFile"},   {module, 0, "ExcelFile"},   {module, 70000, "ExcelFile"},
                 {module, "#x", "ExcelFile"},    {module, nullptr, "EXCEL"}};
  for (const auto& m : missing) {
    // Starts at 99 so that the 0 must come from the failed call.
    size = 99;
    EXPECT_EQ(LoadResourceCopy(m.module, m.name, m.type, &size), nullptr);
    EXPECT_EQ(size, 0u);
  }
}

}  // namespace
