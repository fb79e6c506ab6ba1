/*
 * Turns host error codes into text and reads such text back. FMError does a binary search of a
 * fixed table of code and message pairs. Compile-time checks keep that table sorted and hold it at
 * its expected size. SplitHostAnswer runs the other way: from a text ending in " (code)" it
 * recovers the words and the number. RefusesName marks the two codes that reject a name as such.
 * None of the functions keeps state between calls.
 */
#include "hostdata/FMError.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// One code and its message. The text points at a string literal, so it lives for the whole program
// and FMError can hand it on without copying.
struct stcHostError {
  long code;
  const char* text;
};

// The host's error list, in ascending order of code (FMError searches it).
constexpr stcHostError kHostErrors[] = {
    {0, "No error"},
    {1, "User canceled action"},
    {2, "Memory error"},
    {3, "Command is unavailable"},
    {4, "Command is unknown"},
    {5, "Command is invalid"},
    {6, "File is read-only"},
    {7, "Running out of memory"},
    {8, "Empty result"},
    {9, "Insufficient privileges"},
    {10, "Requested data is missing"},
    {11, "Name is not valid"},
    {12, "Name already exists"},
    {13, "File or object is in use"},
    {14, "Out of range"},
    {15, "Can't divide by zero"},
    {16, "Operation failed, request retry"},
    {17, "Attempt to convert foreign character set to UTF-16 failed"},
    {18, "Client must provide account information to proceed"},
    {19, "String contains characters other than A-Z, a-z, 0-9 (ASCII)"},
    {100, "File is missing"},
    {101, "Record is missing"},
    {102, "Field is missing"},
    {103, "Relationship is missing"},
    {104, "Script is missing"},
    {105, "Layout is missing"},
    {106, "Table is missing"},
    {107, "Index is missing"},
    {108, "Value list is missing"},
    {109, "Privilege set is missing"},
    {110, "Related tables are missing"},
    {111, "Field repetition is invalid"},
    {112, "Window is missing"},
    {113, "Function is missing"},
    {114, "File reference is missing"},
    {115, "Specified menu set is not present"},
    {116, "Specified layout object is not present"},
    {117, "Specified data source is not present"},
    {130, "Files are damaged or missing and must be reinstalled"},
    {131, "Language pack files are missing (such as template files)"},
    {200, "Record access is denied"},
    {201, "Field cannot be modified"},
    {202, "Field access is denied"},
    {203, "No records in file to print, or password doesn't allow print access"},
    {204, "No access to field(s) in sort order"},
    {205, "User does not have access privileges to create new records; import will overwrite existing data"},
    {206, "User does not have password change privileges, or file is not modifiable"},
    {207, "User does not have sufficient privileges to change database schema, or file is not modifiable"},
    {208, "Password does not contain enough characters"},
    {209, "New password must be different from existing one"},
    {210, "User account is inactive"},
    {211, "Password has expired"},
    {212, "Invalid user account and/or password. Please try again"},
    {213, "User account and/or password does not exist"},
    {214, "Too many login attempts"},
    {215, "Administrator privileges cannot be duplicated"},
    {216, "Guest account cannot be duplicated"},
    {217, "User does not have sufficient privileges to modify administrator account"},
    {300, "File is locked or in use"},
    {301, "Record is in use by another user"},
    {302, "Table is in use by another user"},
    {303, "Database schema is in use by another user"},
    {304, "Layout is in use by another user"},
    {306, "Record modification ID does not match"},
    {400, "Find criteria are empty"},
    {401, "No records match the request"},
    {402, "Selected field is not a match field for a lookup"},
    {403, "Exceeding maximum record limit for trial version of FileMaker Pro"},
    {404, "Sort order is invalid"},
    {405, "Number of records specified exceeds number of records that can be omitted"},
    {406, "Replace/Reserialize criteria are invalid"},
    {407, "One or both match fields are missing (invalid relationship)"},
    {408, "Specified field has inappropriate data type for this operation"},
    {409, "Import order is invalid"},
    {410, "Export order is invalid"},
    {412, "Wrong version of FileMaker Pro used to recover file"},
    {413, "Specified field has inappropriate field type"},
    {414, "Layout cannot display the result"},
    {415, "One or more required related records are not available"},
    {416, "Primary key required from data source table"},
    {417, "Database is not supported for ODBC operations"},
    {500, "Date value does not meet validation entry options"},
    {501, "Time value does not meet validation entry options"},
    {502, "Number value does not meet validation entry options"},
    {503, "Value in field is not within the range specified in validation entry options"},
    {504, "Value in field is not unique as required in validation entry options"},
    {505, "Value in field is not an existing value in the database file as required in validation entry options"},
    {506, "Value in field is not listed on the value list specified in validation entry option"},
    {507, "Value in field failed calculation test of validation entry option"},
    {508, "Invalid value entered in Find mode"},
    {509, "Field requires a valid value"},
    {510, "Related value is empty or unavailable"},
    {511, "Value in field exceeds maximum number of allowed characters"},
    {512, "Record was already modified by another user"},
    {513, "Record must have a value in some field to be created"},
    {600, "Print error has occurred"},
    {601, "Combined header and footer exceed one page"},
    {602, "Body doesn't fit on a page for current column setup"},
    {603, "Print connection lost"},
    {700, "File is of the wrong file type for import"},
    {706, "EPSF file has no preview image"},
    {707, "Graphic translator cannot be found"},
    {708, "Can't import the file or need color monitor support to import file"},
    {709, "QuickTime movie import failed"},
    {710, "Unable to update QuickTime file reference because the database file is read-only"},
    {711, "Import translator cannot be found"},
    {714, "Password privileges do not allow the operation"},
    {715, "Specified Excel worksheet or named range is missing"},
    {716, "A SQL query using DELETE, INSERT, or UPDATE is not allowed for ODBC import"},
    {717, "There is not enough XML/XSL information to proceed with the import or export"},
    {718, "Error in parsing XML file (from Xerces)"},
    {719, "Error in transforming XML using XSL (from Xalan)"},
    {720, "Error when exporting; intended format does not support repeating fields"},
    {721, "Unknown error occurred in the parser or the transformer"},
    {722, "Cannot import data into a file that has no fields"},
    {723, "You do not have permission to add records to or modify records in the target table"},
    {724, "You do not have permission to add records to the target table"},
    {725, "You do not have permission to modify records in the target table"},
    {726, "There are more records in the import file than in the target table. Not all records were imported"},
    {727, "There are more records in the target table than in the import file. Not all records were updated"},
    {729, "Errors occurred during import. Records could not be imported"},
    {730, "Unsupported Excel version."},
    {731, "The file you are importing from contains no data"},
    {732, "This file cannot be inserted because it contains other files"},
    {733, "A table cannot be imported into itself"},
    {734, "This file type cannot be displayed as a picture"},
    {735, "This file type cannot be displayed as a picture. It will be inserted and displayed as a file"},
    {736, "Too much data to export to this format. It will be truncated"},
    {737, "Bento collection or library is missing; data cannot be imported"},
    {800, "Unable to create file on disk"},
    {801, "Unable to create temporary file on System disk"},
    {802, "Unable to open file"},
    {803, "File is single user or host cannot be found"},
    {804, "File cannot be opened as read-only in its current state"},
    {805, "File is damaged; use Recover command"},
    {806, "File cannot be opened with this version of FileMaker Pro"},
    {807, "File is not a FileMaker Pro file or is severely damaged"},
    {808, "Cannot open file because access privileges are damaged"},
    {809, "Disk/volume is full"},
    {810, "Disk/volume is locked"},
    {811, "Temporary file cannot be opened as FileMaker Pro file"},
    {813, "Record Synchronization error on network"},
    {814, "File(s) cannot be opened because maximum number is open"},
    {815, "Couldn't open lookup file"},
    {816, "Unable to convert file"},
    {817, "Unable to open file because it does not belong to this solution"},
    {819, "Cannot save a local copy of a remote file"},
    {820, "File is in the process of being closed"},
    {821, "Host forced a disconnect"},
    {822, "FMI files not found; reinstall missing files"},
    {823, "Cannot set file to single-user, guests are connected"},
    {824, "File is damaged or not a FileMaker file"},
    {900, "General spelling engine error"},
    {901, "Main spelling dictionary not installed"},
    {902, "Could not launch the Help system"},
    {903, "Command cannot be used in a shared file"},
    {905, "No active field selected; command can only be used if there is an active field"},
    {906, "Current file must be shared in order to use this command"},
    {920, "Can't initialize the spelling engine"},
    {921, "User dictionary cannot be loaded for editing"},
    {922, "User dictionary cannot be found"},
    {923, "User dictionary is read-only"},
    {951, "An unexpected error occurred"},
    {954, "Unsupported XML grammar"},
    {955, "No database name"},
    {956, "Maximum number of database sessions exceeded"},
    {957, "Conflicting commands"},
    {958, "Parameter missing"},
    {1200, "Generic calculation error"},
    {1201, "Too few parameters in the function"},
    {1202, "Too many parameters in the function"},
    {1203, "Unexpected end of calculation"},
    {1204, "Number, text constant, field name or \"(\" expected"},
    {1205, "Comment is not terminated with \"*/\""},
    {1206, "Text constant must end with a quotation mark"},
    {1207, "Unbalanced parenthesis"},
    {1208, "Operator missing, function not found or \"(\" not expected"},
    {1209, "Name (such as field name or layout name) is missing"},
    {1210, "Plug-in function has already been registered"},
    {1211, "List usage is not allowed in this function"},
    {1212, "An operator (for example, +, -, *) is expected here"},
    {1213, "This variable has already been defined in the Let function"},
    {1214, "AVERAGE, COUNT, EXTEND, GETREPETITION, MAX, MIN, NPV, STDEV, SUM and GETSUMMARY: expression found where a field alone is needed"},
    {1215, "This parameter is an invalid Get function parameter"},
    {1216, "Only Summary fields allowed as first argument in GETSUMMARY"},
    {1217, "Break field is invalid"},
    {1218, "Cannot evaluate the number"},
    {1219, "A field cannot be used in its own formula"},
    {1220, "Field type must be normal or calculated"},
    {1221, "Data type must be number, date, time, or timestamp"},
    {1222, "Calculation cannot be stored"},
    {1223, "The function is not implemented"},
    {1224, "The function is not defined"},
    {1225, "The function is not supported in this context"},
    {1300, "The specified name can't be used"},
    {1400, "ODBC driver initialization failed; make sure the ODBC drivers are properly installed"},
    {1401, "Failed to allocate environment (ODBC)"},
    {1402, "Failed to free environment (ODBC)"},
    {1403, "Failed to disconnect (ODBC)"},
    {1404, "Failed to allocate connection (ODBC)"},
    {1405, "Failed to free connection (ODBC)"},
    {1406, "Failed check for SQL API (ODBC)"},
    {1407, "Failed to allocate statement (ODBC)"},
    {1408, "Extended error (ODBC)"},
    {1409, "Error (ODBC)"},
    {1413, "Failed communication link (ODBC)"},
    {1450, "Action requires PHP privilege extension"},
    {1451, "Action requires that current file be remote"},
    {1501, "SMTP Authentication failed"},
    {1502, "Connection refused by SMTP server"},
    {1503, "Error with SSL"},
    {1504, "SMTP server requires the connection to be encrypted"},
    {1505, "Specified authentication is not supported by SMTP server"},
    {1506, "Email(s) could not be sent successfully"},
    {1507, "Unable to log in to the SMTP server"},
};

// Checks each neighbouring pair in the table, which also rules out a code listed twice. Being
// constexpr, it runs while compiling, not at startup.
constexpr bool StrictlyAscending() {
  for (std::size_t i = 1; i < std::size(kHostErrors); ++i)
    if (kHostErrors[i - 1].code >= kHostErrors[i].code) return false;
  return true;
}
// lower_bound is correct only on sorted input, so an entry added out of order stops the build
// instead of making look-ups miss codes.
static_assert(StrictlyAscending(), "the error list must be sorted by code for the binary search");
// The count is pinned too, so any entry added or removed must also change this number. This keeps
// edits to the table deliberate.
static_assert(std::size(kHostErrors) == 215, "the host's error list holds 215 codes");

}  // namespace

UniString FMError(long code) {
  const auto* end = std::end(kHostErrors);
  // Finds the first entry whose code is not below the one asked for. For 102 that is the entry for
  // 102 itself. For 305, a gap, it lands on 306; for -1 it lands on the entry for 0; for 2000 it
  // runs off the end.
  const auto* found = std::lower_bound(std::begin(kHostErrors), end, code,
                                       [](const stcHostError& e, long c) { return e.code < c; });
  // An exact match is needed, because lower_bound also stops at the next higher code. So 305
  // (landing on 306), -1 and 2000 all get "Unknown Error".
  const char* text = (found != end && found->code == code) ? found->text : "Unknown Error";
  // The suffix is built from the code asked for, not the table's. So 305 gives "Unknown Error
  // (305)", which SplitHostAnswer can still split.
  return UniString(text) + UniString(" (") + UniString(code) + UniString(")");
}

// Undoes FMError's format and the like. Both outputs are written before any check, so a false
// return still leaves the trimmed text in words and 0 in code.
bool SplitHostAnswer(const UniString& answer, UniString* words, long* code) {
  const UniString text = answer.Trim();
  *words = text;
  *code = 0;
  // Only a text whose last character is ")" can end in a code. "Field is missing" with no suffix
  // returns false here.
  if (text.Right(1) != UniString(")")) return false;
  // The position of the "(" that starts the code suffix. The SubString and Left calls below treat
  // positions as counting from 1. Trace: in "Field is missing (102)", 22 characters long, the "("
  // is at 18.
  const int open = text.Pos(static_cast<unsigned short>('('), false, text.Length(), -1);
  // A space must come right before the "(". An open below 2 leaves no room for it, so "x(5)" and
  // "(5)" are refused. In the trace, position 17 is the space.
  if (open < 2 || text.SubString(open - 1, 1) != UniString(" ")) return false;
  // Takes the characters between "(" and the final ")": from 19, length 22 - 18 - 1 = 3, giving
  // "102".
  const UniString number = text.SubString(open + 1, text.Length() - open - 1);
  // A leading minus is allowed and skipped for the digit test, so "-1" is checked as "1". The
  // number keeps its sign when converted.
  const UniString digits = number.Left(1) == UniString("-") ? number.SubString(2, -1) : number;
  // The rest must be one to nine decimal digits. An empty "()" fails, as does "12a", where Filter
  // keeps only "12" and the lengths differ. Nine digits top out at 999999999, which fits even a
  // 32-bit long, so the conversion cannot overflow.
  if (digits.IsEmpty() || digits.Length() > 9 || digits.Filter(UniString("0123456789")).Length() != digits.Length())
    return false;
  // The words are what comes before the space: Left(16) gives "Field is missing". Then trailing
  // full stops and the spaces before them are stripped, so "Record is missing. (101)" gives
  // "Record is missing".
  UniString before = text.Left(open - 2).TrimRight();
  while (before.Right(1) == UniString(".")) before = before.Left(before.Length() - 1).TrimRight();
  *words = before;
  *code = number.ToInt();
  // Reached only when the whole suffix checked out. Here code takes the parsed value and words no
  // longer holds the suffix.
  return true;
}

// Only these two codes mean the name itself was rejected. Every other code is treated as a failure
// that a retry with the same name might get past.
bool RefusesName(long code) { return code == 11 || code == 1300; }
