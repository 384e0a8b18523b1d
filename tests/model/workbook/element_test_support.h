// Helpers of the element tests: parts from XML text, the canonical form of a
// DOM tree (names, namespaces, attributes in order, texts, comments, PIs),
// the texts the DOM and the text writer produce, and a parser started on a
// text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "foundation/package.h"
#include "model/workbook/element_base.h"
#include "platform/xml/dom.h"

namespace cf::test {

// A new XML part of `zip` holding `xml` (UTF-8).
CXmlsEntry* AddPart(CXlsxZip& zip, std::string_view name, std::string_view xml);
// AddPart, then `root` read generically from the part's root element; says
// which step failed: ASSERT_TRUE(ReadPart(...)).
::testing::AssertionResult ReadPart(CXlsxZip& zip, std::string_view name, std::string_view xml, CXlsxBase& root,
                                    CXmlsEntry*& part);

// One line per node, indented by depth: elements with their namespace URI
// and attributes in order, adjacent text and CDATA merged into one text.
std::string Canonical(const cf::xml::Node& element);
// Canonical of the root of a document parsed from bytes; "PARSE ERROR: ..."
// when the bytes are not well-formed.
std::string CanonicalOf(std::string_view bytes);

// The part's DOM serialized.
std::string Serialized(const CXmlsEntry& part);
// The file the text writer left in the parser; empty when none.
std::string WrittenText(const CQorXml& parser);

// Starts `parser` on its loaded text (`xml` loaded first when given) and
// reads up to the root's start tag, where a streamed element reader starts.
// A failure says which step failed: ASSERT_TRUE(StartParser(...)).
::testing::AssertionResult StartParser(CQorXml& parser);
::testing::AssertionResult StartParser(CQorXml& parser, std::string_view xml);

}  // namespace cf::test
