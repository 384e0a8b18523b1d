// Two tables of the Windows platform that printing and styles read: the sizes
// of the Windows paper numbers and the 64-entry indexed colour palette.
#pragma once

#include "platform/win/types.h"

// Width and height in tenths of a millimetre of a Windows paper number
// (DMPAPER_); false, with the outputs unchanged, for a number not in the table.
bool GetPaperSize(int paper, LONG* width, LONG* height);

// The colour (0x00BBGGRR) of an indexed colour: 0 to 63 the palette, 65
// white, any other number black.
COLORREF GetIndexedColor(int index);
