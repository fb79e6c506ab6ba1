// Host texts (fmx::Text) to and from UniString and UniStringList. Both sides
// hold UTF-16, so the units are copied as they are; no charset is involved.
#pragma once

#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXText.h"

// The units of a host text; the string ends at the host text's first 0 unit.
UniString ExtractFromFMXText(fmx::Text const& text);

// Clears the list and fills it with the carriage-return-separated lines of the
// host text: a final CR adds an empty last line, an empty text gives no lines.
// Line feeds are not separators. Each line ends at its first 0 unit. A null
// list does nothing.
void ExtractLinesFromFMXText(fmx::Text const& text, UniStringList* lines);

// Appends the items to the host text (after what it holds) with a carriage
// return between two items and none after the last. A null list, or one that
// is empty by UniStringList::IsEmpty, appends nothing. A TextAutoPtr may be
// passed for the host text.
void InsertLinesIntoFMXText(UniStringList const* lines, fmx::Text& text);
