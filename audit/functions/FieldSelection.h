// Which fields of a table are audited, and the custom log values every
// captured entry carries.
//
// The audit field list follows the table's preferences ("Prefs" in the table's
// entry of the per-file tree): its "Audit Type" chooses the fields on the
// active layout, on a named layout, all fields, the fields whose names fit a
// pattern, or a list the developer chose. A list that does not depend on the
// call ("Specific Layout", "All Fields", "Pattern", "User Defined") is
// computed once and kept in "Prefs" as "_Audit Fields"; the active layout's
// list depends on the layout of each call and is computed every time, never
// read from or kept in "_Audit Fields".
//
// Every list holds only fields of the table (names of its "FieldTypes"); all
// kinds but "User Defined" also leave out the two audit fields, calculations
// and summaries (the standard filter).
//
// The custom log values: the developer's custom log fields ("Custom Fields":
// lines name = calculation, line breaks written "<CR>"), evaluated together in
// one host calculation in the context of the current record; each gives the
// line name = value, the lines of a value joined by "<CR>".
#pragma once

#include <functional>

#include "audit/structure/ModelTree.h"
#include "audit/structure/PluginVars.h"
#include "core/UniString.h"
#include "core/UniStringList.h"
#include "sdk/FMXExprEnv.h"

// How a selection treats what it cannot use.
//   fspRecord  the capture of one change: "Active Layout" is the layout of the
//              call; a missing or invalid preference, a missing layout or a
//              pattern that does not compile ends the selection with its
//              error text ("ERROR: Record: " + reason).
//   fspInit    the first audit of a table: there is no layout of the call, and
//              nothing ends the selection. "Specific Layout" reads its layout
//              with the layout check (a failure is logged as a Warning);
//              "Pattern" and "User Defined" are passed over when a preference
//              is missing or unusable or the expression does not compile.
//              When a kind gives no field, every field that passes the
//              standard filter is taken. The list, the fallback included,
//              is kept in "_Audit Fields" when the kind's own step ran
//              ("Specific Layout" read its layout, "Pattern" ran its test,
//              "User Defined" had its list) or the kind is "All Fields"; a
//              fallback for any other kind is computed again next time. A
//              stored list that is not empty is used whatever the kind. The
//              only error is a table without its "Prefs".
enum enumFieldSelectionPolicy : int {
  fspRecord = 0,
  fspInit = 1,
};

// What a selection works on. The lists are the caller's own copies: the
// selection may ask the host (the fields of a named layout), and a host call
// may rebuild the file's branch of the tree.
struct stcFieldSelectionInput {
  UniString ustrFileName;          // the file's name in the tree
  UniString ustrOccurrence;        // the record's occurrence
  UniString ustrLayoutTableName;   // the occurrence of the call's layout
  UniString ustrLayoutName;        // the call's layout (fspRecord)
  const UniStringList* ulstLayoutFields = nullptr;  // the call's layout fields ("F", "Occurrence::F")
  const UniStringList* ulstFieldTypes = nullptr;    // the table's "FieldTypes"
  // Called after each preference read and for each field examined, so that a
  // long selection lets the window system run (fspInit); may be empty.
  std::function<void()> fncPump;
};

// Selects the audit fields into *fields (cleared first). Reads "Prefs" of the
// occurrence's table and, for the kinds that keep their list, stores the
// result there as "_Audit Fields" (looked up afresh after any host call; an
// empty result is stored too, and computed again next time). Answers the
// error text, empty on success; after an error nothing is stored.
UniString SelectAuditFields(enumFieldSelectionPolicy policy, const fmx::ExprEnv& environment,
                            clsPluginVars& vars, const stcFieldSelectionInput& input, UniStringList* fields);

// The "Pattern" kind's test on its own: the fields of a table's "FieldTypes"
// lines (name = type) that pass the standard filter and whose names fit the
// stored "Pattern Choice", "Pattern Type" and "Pattern", in their order, into
// *fields (cleared first). Letters compare in any case where they are ASCII,
// and only in the case written where they are not, on every platform. False,
// with the reason, when the regular expression does not compile.
bool SelectFieldsByPattern(const UniString& choice, const UniString& kind, const UniString& pattern,
                           const UniStringList& fieldTypes, UniStringList* fields, UniString* reason);

// Whether a field passes the standard filter: not one of the two audit
// fields, and its type (its "FieldTypes" value; empty when the table has no
// such field) neither contains "CALCULATION" nor is "SUMMARY".
bool PassesStandardFilter(const UniString& fieldName, const XModelIndex& fieldTypes);

// The custom log values of customFields (one line name = calculation each)
// into *values (cleared first), in the escaped form of a cache row
// (audit/cache/CustomFieldValues.h): its first line, then one line
// name = escaped value per field. Answers false, and leaves values empty,
// when there are no custom log fields. A failed evaluation is traced at level
// Full and answers true with no values: the entry goes on without them.
bool ComputeCustomLogValues(const fmx::ExprEnv& environment, const UniStringList& customFields,
                            UniStringList* values);
