/*
 * Builds the small database files that tests use. CreateFixture creates a new file and runs a
 * clsFileBuilder through the table, layout and record steps of the chosen fixture. It hands the
 * file to the caller only when the builder reports no error. The anonymous helpers share the
 * "Contacts" and "Invoices" definitions, so every fixture that reuses them gets the same fields.
 * In each case, tables are added before the layouts and records that name their fields.
 * CreateWideFixture builds a file of a requested size inside one transaction.
 */
#include "host/Fixtures.h"

namespace zqvhost {

namespace {

// The audited contact table shared by several fixtures.
void AddContacts(clsFileBuilder& b) {
  // Each chained Field, Calculation, Summary, Global and AuditFields call applies to the table
  // that Table just named.
  b.Table("Contacts")
      .Field("First Name", kValueText)
      .Field("Last Name", kValueText)
      .Field("Amount", kValueNumber)
      .Field("Born", kValueDate)
      .Field("Alarm", kValueTime)
      .Field("Photo", kValueContainer)
      .Calculation("Full Name", kValueText, "First Name & \" \" & Last Name")
      .Summary("Total Amount", kSummaryTotal, "Amount")
      .Global("Greeting", kValueText)
      .AuditFields();
}

void AddInvoices(clsFileBuilder& b) {
  b.Table("Invoices")
      .Field("Number", kValueNumber)
      .Field("Customer", kValueText)
      .Field("Total", kValueNumber)
      .AuditFields();
}

void AddContactRecords(clsFileBuilder& b) {
  b.Record({{"First Name", "Ada"},
            {"Last Name", "Lovelace"},
            {"Amount", "12.5"},
            {"Born", "12/10/1815"},
            {"Alarm", "7:30:00"},
            {"ZQV Audit Timestamp", "6/15/2024 14:05:09"}},
           "Contacts");
  // The second record leaves Born, Alarm and the audit timestamp unset, so the table holds one
  // record with those values and one without.
  b.Record({{"First Name", "Charles"}, {"Last Name", "Babbage"}, {"Amount", "30"}}, "Contacts");
}

void AddInvoiceRecords(clsFileBuilder& b) {
  b.Record({{"Number", "1001"}, {"Customer", "Ada"}, {"Total", "250"}}, "Invoices");
  b.Record({{"Number", "1002"}, {"Customer", "Charles"}, {"Total", "99.95"}}, "Invoices");
}

// The "Contacts" layout shows a subset of the table: no Alarm, Photo, calculation, summary or
// global field.
const std::vector<std::string> kContactLayout = {"First Name", "Last Name", "Amount", "Born",
                                                 "ZQV Audit Timestamp", "ZQV Audit Trigger"};

}  // namespace

std::string CreateFixture(enumFixture fixture, const std::string& path, std::unique_ptr<clsDatabaseFile>* out) {
  std::unique_ptr<clsDatabaseFile> file;
  // On a non-empty error, out is left untouched.
  std::string error = clsDatabaseFile::Create(path, &file);
  if (!error.empty()) return error;
  clsFileBuilder b(*file);
  switch (fixture) {
    case kFixtureOneTable:
      AddContacts(b);
      b.Layout("Contacts", "Contacts", kContactLayout);
      AddContactRecords(b);
      break;
    case kFixtureTwoOccurrences:
      AddInvoices(b);
      b.Occurrence("Invoice Archive", "Invoices");
      // "Notes" gets no AuditFields call, so it has its one field only.
      b.Table("Notes").Field("Note", kValueText);
      // Layouts named unlike the occurrences: FieldNames of an occurrence
      // name then answers the table's fields.
      b.Layout("Invoice List", "Invoices", {"Number", "Customer", "Total"});
      b.Layout("Archive", "Invoice Archive", {"Number", "Total", "ZQV Audit Trigger"});
      b.Layout("Note List", "Notes", {"Note"});
      AddInvoiceRecords(b);
      b.Record({{"Note", "First note"}}, "Notes");
      break;
    case kFixturePortal:
      AddContacts(b);
      AddInvoices(b);
      b.Layout("Contact Details", "Contacts",
               {"First Name", "Last Name", "Invoices::Number", "Invoices::Total", "ZQV Audit Trigger"});
      b.Layout("Invoices", "Invoices", {"Number", "Customer", "Total"});
      AddContactRecords(b);
      AddInvoiceRecords(b);
      break;
    case kFixtureLayoutLikeOccurrence:
      AddContacts(b);
      AddInvoices(b);
      b.Layout("Contacts", "Contacts", kContactLayout);
      // A layout named "Invoices" that belongs to the "Contacts" occurrence, so the name
      // "Invoices" matches both a layout and an occurrence.
      b.Layout("Invoices", "Contacts", {"First Name", "Invoices::Total", "Amount"});
      AddContactRecords(b);
      AddInvoiceRecords(b);
      break;
    case kFixtureEmpty:
      // Nothing is added, so the builder's check below passes and the file comes back empty.
      break;
    case kFixtureTableWithoutFields:
      AddContacts(b);
      b.Table("Empty");
      b.Layout("Contacts", "Contacts", kContactLayout);
      b.Layout("Empty", "Empty", {});
      AddContactRecords(b);
      break;
  }
  // One check after all steps covers every builder call above; on failure the file is not handed
  // out.
  if (!b.Ok()) return b.Error();
  *out = std::move(file);
  return "";
}

std::string CreateWideFixture(const std::string& path, int tables, int fields,
                              std::unique_ptr<clsDatabaseFile>* out) {
  std::unique_ptr<clsDatabaseFile> file;
  std::string error = clsDatabaseFile::Create(path, &file);
  if (!error.empty()) return error;
  clsFileBuilder b(*file);
  {
    // All tables, fields and layouts go into one transaction; out receives the file only after
    // Commit answers no error.
    XSqliteDb::Transaction tx(file->Db());
    for (int t = 1; t <= tables; ++t) {
      std::string table = "Table " + std::to_string(t);
      b.Table(table);
      std::vector<std::string> names;
      for (int f = 1; f <= fields; ++f) {
        names.push_back("Field " + std::to_string(f));
        // Every fifth field is a number: with fields = 12, "Field 5" and "Field 10" are numbers
        // and the other ten are text.
        b.Field(names.back(), f % 5 == 0 ? kValueNumber : kValueText);
      }
      b.Layout(table, table, names);
    }
    if (!b.Ok()) return b.Error();
    error = tx.Commit();
    if (!error.empty()) return error;
  }
  *out = std::move(file);
  return "";
}

}  // namespace zqvhost
