// The texts of the File Setup dialog and its sub-dialogs that more than one
// place uses, or that are too long to read inline. "\r" is the carriage
// return that breaks a message's lines.
#pragma once

// --- File Setup --------------------------------------------------------------------------
inline constexpr char kHintActiveLayout[] =
    "This will Audit all Fields from this Table found on the Layout that is visible at the time of the Audit.";
// Appears to go with the "Specific Layout" audit type; the layout itself is picked by the choice
// that kHintLayouts describes.
inline constexpr char kHintSpecificLayout[] =
    "This will Audit all Fields from this Table found on the layout you Specify.";
inline constexpr char kHintLayouts[] = "Select the Layout that contains the Fields you want to Audit.";
inline constexpr char kHintAllFields[] =
    "This will Audit all Fields found in this Table (except for Calculation and Summary Fields).";
// The "do/do not" wording matches the two values the record's "Pattern Choice" holds, "do" and "do
// not".
inline constexpr char kHintPattern[] =
    "This will Audit all Fields found in this Table that do/do not match the Pattern you specify.";
inline constexpr char kHintPatternText[] = "Specify the Pattern to Match.";
inline constexpr char kHintUserDefined[] = "This will Audit only the Fields you specify.";

// The single "\r" breaks the statement and the question onto separate lines.
inline constexpr char kSaveChangesQuestion[] =
    "You have made changes to this Table's Audit Preferences.\rDo you want to save these changes?";
inline constexpr char kCouldNotSavePrefs[] =
    "Could not save the Table's Audit Preferences; close and reopen the File Setup Dialog.";
// A one-line notice with no "\r", for when the custom field list is empty.
inline constexpr char kNoCustomFields[] = "There are no Custom Fields defined.";

// --- Specify User Defined Fields ---------------------------------------------------------
inline constexpr char kTryReopening[] = "  Try closing and reopening the File Setup Dialog.";

// --- Specify Custom Field ----------------------------------------------------------------
inline constexpr char kHintFieldName[] = "Specify the Name of the Custom Log Field to add to the Audit Tables.";
inline constexpr char kHintFieldCalc[] =
    "Specify the Calculation to evaluate when setting the value of the Custom Log Field.";
// The two "\r" leave an empty line between the sentence and the comma-separated list of names,
// which the concatenated literals join into one string.
inline constexpr char kReservedNamesMessage[] =
    "You cannot use any of the following reserved Field Names:\r\rID, Local Timestamp, Host Timestamp, User Name, "
    "Account Name, Privilege Set, Action, Field Name, Field ID, Field Type, Field Value, Record ID, Table Name, "
    "Table ID, Layout Name, Layout ID, Machine Address, Notes";
// The escaped quotes stand around "=" and "<CR>"; "<CR>" is the marker the record writes for line
// breaks in "Custom Fields".
inline constexpr char kForbiddenNameCharacters[] =
    "The Custom Field name cannot contain \"=\", a double quote, a line break or \"<CR>\".";
