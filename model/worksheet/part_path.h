// Package part names reached from a sheet's relationships.
#pragma once

#include <string>
#include <string_view>

// The package part name of a worksheet relationship's target: "../rest"
// gives "xl/rest" ("/xl/rest" with the absolute flag). Targets are resolved
// against the worksheets folder, so "/xl/media/a.png" (absolute) and
// "sub/x.xml" (relative) work too. Empty when the target climbs out of the
// package or is empty.
std::u16string MakeXlPartPath(std::u16string_view target, bool absolute);
