// Package part names reached from a sheet's relationships, and part names
// renumbered for copies ("drawing1.xml" -> "drawing5.xml").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The package part name of a worksheet relationship's target: "../rest"
// gives "xl/rest" ("/xl/rest" with the absolute flag). Targets are resolved
// against the worksheets folder, so "/xl/media/a.png" (absolute) and
// "sub/x.xml" (relative) work too. Empty when the target climbs out of the
// package or is empty.
std::u16string MakeXlPartPath(std::u16string_view target, bool absolute);

// The path with the digits at the end of its base name replaced by
// `number` ("../tables/table12.xml" and 3 give "../tables/table3.xml"); a
// number below 1 gives folder and base name alone ("../tables/table").
std::u16string RenumberPartName(std::u16string_view path, int32_t number);
