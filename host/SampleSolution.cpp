/*
 * Builds the sample solution in a new database file: it creates the file, describes its tables,
 * fields, records, occurrences, layouts and open and close scripts through one clsFileBuilder, and
 * hands the file to the caller only when the builder reports no error at the end.
 */
#include "host/SampleSolution.h"

#include <utility>

namespace zqvhost {

std::string CreateSampleSolution(const std::string& path, std::unique_ptr<clsDatabaseFile>* out) {
  std::unique_ptr<clsDatabaseFile> file;
  // A non-empty text is the creation's error; it is answered at once and *out is left untouched.
  std::string error = clsDatabaseFile::Create(path, &file);
  if (!error.empty()) return error;
  {
    // The builder works on *file, and its block closes before ownership of the file moves to the
    // caller.
    clsFileBuilder b(*file);
    // Field, Calculation, Summary, Global and Record calls apply to the table last named with
    // Table, as the bare b.Field calls in the preferences loop below also rely on.
    b.Table("Contacts")
        .Field("First Name", kValueText)
        .Field("Last Name", kValueText)
        .Field("Visits", kValueNumber)
        .Field("Born", kValueDate)
        .Field("Photo", kValueContainer)
        .Calculation("Full Name", kValueText, "First Name & \" \" & Last Name")
        .Summary("Total Visits", kSummaryTotal, "Visits")
        .Global("Greeting", kValueText)
        .AuditFields()
        .BeforeDelete("ZQVAudit_RecordDelete");
    // Values are given as texts by field name; the fields left out (Photo, Greeting) get no value
    // here.
    b.Record({{"First Name", "Ada"}, {"Last Name", "Lovelace"}, {"Visits", "3"}, {"Born", "12/10/1815"}});
    b.Record({{"First Name", "Charles"}, {"Last Name", "Babbage"}, {"Visits", "1"}, {"Born", "12/26/1791"}});
    b.Record({{"First Name", "Grace"}, {"Last Name", "Hopper"}, {"Visits", "7"}, {"Born", "12/9/1906"}});
    b.Table("Orders")
        .Field("Contact", kValueNumber)
        .Field("Item", kValueText)
        .Field("Qty", kValueNumber)
        .AuditFields()
        .BeforeDelete("ZQVAudit_RecordDelete");
    b.Record({{"Contact", "1"}, {"Item", "Notebook"}, {"Qty", "2"}});
    b.Record({{"Contact", "1"}, {"Item", "Pencil"}, {"Qty", "10"}});
    b.Record({{"Contact", "3"}, {"Item", "Compiler"}, {"Qty", "1"}});
    // Unlike Contacts and Orders, Notes gets no AuditFields call.
    b.Table("Notes").Field("Note", kValueText).BeforeDelete("ZQVAudit_RecordDelete");
    b.Record({{"Note", "Call Grace about the compiler."}});
    // The plug-in's table preferences, as the file's set-up leaves them.
    b.Table("ZQV Audit Prefs");
    for (const char* name : {"Table Names", "Table IDs", "Audit Type", "Layout Name", "Pattern Choice",
                             "Pattern Type", "Pattern", "User Fields", "Custom Fields"})
      b.Field(name, kValueText);
    b.Global("Ignore Layout Name Conflicts", kValueText);
    // A second occurrence of the Contacts base table; the "Contact Card" layout below is built on
    // it.
    b.Occurrence("Contact Cards", "Contacts");
    b.Layout("Contact Detail", "Contacts",
             {"First Name", "Last Name", "Visits", "Born", "Photo", "Full Name", "Total Visits", "Greeting",
              "Orders::Item", "Orders::Qty"});
    b.Layout("Contact Card", "Contact Cards", {"First Name", "Last Name", "Visits"});
    b.Layout("Order List", "Orders", {"Contact", "Item", "Qty"});
    b.Layout("Note List", "Notes", {"Note"});
    b.OnOpen("ZQVAudit_StartupFile");
    b.OnClose("ZQVAudit_ShutdownFile");
    // The builder is asked for its state once, after all calls; on failure the local unique_ptr
    // drops the file and *out stays unset.
    if (!b.Ok()) return b.Error();
  }
  *out = std::move(file);
  // An empty text means success.
  return "";
}

}  // namespace zqvhost
