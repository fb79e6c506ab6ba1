// The one road for names and values into the host's SQL statements and
// calculations.
//
// Whatever the plug-in puts into a statement or a calculation that it did not
// write itself (a table, field, layout or file name, a value read from a
// record or given by a user) goes through one of these four, so that no
// character of it can end the quoted part early and change what the
// statement or calculation does:
//
//   SQLName   a name in an SQL statement:            "Say ""Hi"""
//   SQLText   a text value in an SQL statement:      'it''s'
//   EscapeSQL the inside of an SQL text, for callers that build the quotes
//             themselves (a like pattern: '%' + EscapeSQL(v) + '%')
//   CalcText  a text constant in a calculation:      "Say \"Hi\""
//
// Each answers a new string and cannot fail but for memory. They quote; they
// do not check: an empty name gives "" and the host answers its own error.
#pragma once

#include "core/UniString.h"

// A name (table, field, occurrence) as the SQL dialect quotes it: a double
// quote, the name with every double quote doubled, a double quote.
UniString SQLName(const UniString& name);

// The inside of an SQL text literal: every single quote doubled. On hosts
// before version 11, whose SQL reads a backslash in a text as an escape, every
// backslash is doubled first. Nothing else is touched: "%" and "_" keep their
// meaning where the text ends up in a like pattern.
UniString EscapeSQL(const UniString& text);

// A text value as an SQL text literal: a single quote, EscapeSQL(text), a
// single quote.
UniString SQLText(const UniString& text);

// A text as a text constant of the host's calculation language: a double
// quote, the text with a backslash before every backslash, double quote and
// pilcrow (U+00B6, which would otherwise stand for a return), a double quote.
UniString CalcText(const UniString& text);
