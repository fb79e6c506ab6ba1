// The custom log values of a cache row: its "Custom Fields" text, one line
// "name=value" per custom field, the lines joined by carriage returns.
//
// Rows of earlier versions wrote each line break of a value as "<CR>", so a
// value that held the text "<CR>" itself came back as two lines. Rows
// written now begin with the line kEscapedCustomFields, a line without "="
// (which no line of the old form is: each of those holds one), and carry
// each value escaped: a backslash as "\\", a carriage return as "\r", a line
// feed as "\n", every other character as it is. So every value reads back
// exactly, and rows of the old form still read as they always did.
#pragma once

#include "core/UniString.h"
#include "core/UniStringList.h"

// The first line of a row written in the escaped form.
extern const char kEscapedCustomFields[];

// A value in its escaped form: one line.
UniString EscapeCustomFieldValue(const UniString& value);

// Undoes EscapeCustomFieldValue; a backslash before any other character, and
// one at the end, stays as it is.
UniString UnescapeCustomFieldValue(const UniString& escaped);

// Whether a row's lines are of the escaped form.
bool HasEscapedCustomFields(const UniStringList& lines);

// The value of one "name=value" line of a row, as it is logged: unescaped in
// the escaped form; in the old form with every "<CR>" a carriage return.
UniString CustomFieldValue(const UniString& line, bool escaped);
