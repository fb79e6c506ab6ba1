#include <gtest/gtest.h>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

// A renamed occurrence keeps its id, base table and layouts, in memory and
// after the file is opened again; names stay unique and valid.
TEST(OccurrenceRename, KeepsTheIdAndSurvivesReopen) {
  const std::string path = zqvtest::MakeTempDir("Rename") + "/Rename.zqvdb";
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", CreateFixture(kFixtureTwoOccurrences, path, &file));
  const stcOccurrence* archive = file->Catalogue().FindOccurrence("Invoice Archive");
  ASSERT_TRUE(archive);
  const long id = archive->id, baseTable = archive->baseTableId;

  EXPECT_EQ("A table occurrence named \"notes\" already exists.", file->RenameOccurrence(id, "notes"));
  EXPECT_NE("", file->RenameOccurrence(id, ""));
  EXPECT_NE("", file->RenameOccurrence(id, "A::B"));
  EXPECT_EQ("Table occurrence 12345 does not exist.", file->RenameOccurrence(12345, "Old Invoices"));
  EXPECT_EQ("", file->RenameOccurrence(id, "invoice archive"));  // its own name in another case
  ASSERT_EQ("", file->RenameOccurrence(id, "Old Invoices"));
  EXPECT_EQ(nullptr, file->Catalogue().FindOccurrence("Invoice Archive"));

  file.reset();
  ASSERT_EQ("", clsDatabaseFile::Open(path, &file));
  const stcOccurrence* renamed = file->Catalogue().FindOccurrence("OLD INVOICES");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(id, renamed->id);
  EXPECT_EQ("Old Invoices", renamed->name);
  EXPECT_EQ(baseTable, renamed->baseTableId);
  EXPECT_EQ(id, file->Catalogue().FindLayout("Archive")->occurrenceId);
  EXPECT_EQ(nullptr, file->Catalogue().FindOccurrence("Invoice Archive"));
}
