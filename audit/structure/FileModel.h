// The pieces of a file's model that are plain functions of their input: the
// calculations that read a file's occurrences, fields and layouts from the
// host, and the type texts the model keeps for each field.
#pragma once

#include "core/UniString.h"

// The machine's network addresses: the first card address, then on new lines
// "IPs:", the IP addresses, "NICs:" and every card address.
UniString MachineAddressCalculation();

// The number N of table occurrences, their N names, N IDs and N field hashes,
// one per line. A field hash joins the field count and the name, ID and host
// type of the first, middle and last field. Backslashes and double quotes in
// occurrence names are escaped before the names enter the nested calculation.
UniString OccurrencesCalculation();

// For one occurrence: its name, its field count FC and, when FC > 0, its FC
// field names, FC field IDs and FC host type texts, one per line. The name
// enters every text constant escaped (twice inside the nested calculation),
// and so do the field names inside the nested calculation.
UniString TableFieldsCalculation(const UniString& occurrence);

// The line "<LAYOUTS>", the number of layouts, their names and their IDs; it
// is joined to the table calculations with "&".
UniString LayoutsCalculation();

// The file's "Get(FilePath)" as one line: a carriage return in the path
// becomes "<CR>", so that it can share a calculation's answer with other
// lines. Every reader of the path (the captures, the mover, StartupFile)
// uses this one form, so that the paths they compare agree.
UniString FilePathCalculation();

// The model's type text for a host type text: "Text", "Number", "Date",
// "Time", "Timestamp", "Container", "Summary", "Calculation (" + result
// type + ")" or "Unknown", preceded by "Global " for global storage.
UniString ModelTypeText(const UniString& hostType);
