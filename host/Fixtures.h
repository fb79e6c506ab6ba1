// Small database files for tests, the console and the demo.
//
// Every fixture is a new file at the given path:
//   kFixtureOneTable            "Contacts": one audited table with fields of every
//                               kind and type, its layout and two records.
//   kFixtureTwoOccurrences      "Invoices" shown through two occurrences
//                               ("Invoices", "Invoice Archive"), and "Notes",
//                               a table without the audit fields; the layouts
//                               "Invoice List", "Archive" and "Note List".
//   kFixturePortal              "Contacts" and "Invoices"; the layout "Contact
//                               Details" shows the contact's fields and, in a
//                               portal, fields of "Invoices".
//   kFixtureLayoutLikeOccurrence "Contacts" and "Invoices"; a layout named
//                               "Invoices" belongs to "Contacts" and shows a
//                               related field.
//   kFixtureTableWithoutFields  "Contacts" and "Empty", a table without fields.
//   kFixtureEmpty               nothing: a file to build a solution in.
#pragma once

#include <memory>
#include <string>

#include "host/DatabaseFile.h"

namespace zqvhost {

enum enumFixture {
  kFixtureOneTable,
  kFixtureTwoOccurrences,
  kFixturePortal,
  kFixtureLayoutLikeOccurrence,
  kFixtureTableWithoutFields,
  kFixtureEmpty,
};

std::string CreateFixture(enumFixture fixture, const std::string& path, std::unique_ptr<clsDatabaseFile>* out);

// A file of `tables` tables ("Table 1" ...) of `fields` text fields each
// ("Field 1" ...), one layout per table: the size the benchmarks use.
std::string CreateWideFixture(const std::string& path, int tables, int fields,
                              std::unique_ptr<clsDatabaseFile>* out);

}  // namespace zqvhost
