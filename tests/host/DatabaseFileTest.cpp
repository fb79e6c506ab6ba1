/*
 * Exercises the host's database file end to end: creating files from fixtures, reopening them, and
 * checking that the catalogue, record ids, typed values and containers come back as written. The
 * helpers at the top give each test its own path, and let refusal tests read a file's raw bytes
 * and look for a leftover log file. Several tests pair a clsDatabaseFile with a direct XSqliteDb
 * connection, either to tamper with the underlying SQLite file or to test transactions alone. Two
 * tests open two clsDatabaseFile objects on one path to act as two clients. Most calls answer an
 * error text that is empty on success; the record pipeline answers an stcSqlError instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/DatabaseFile.h"
#include "host/Fixtures.h"
#include "host/RecordPipeline.h"
#include "tests/support/TestEnv.h"

using namespace zqvhost;

namespace {

// Each call makes a temp directory named after the test's file and puts "<name>.zqvdb" inside it,
// so no two tests share a file.
std::string NewPath(const std::string& name) { return zqvtest::MakeTempDir(name) + "/" + name + ".zqvdb"; }

// Reads the whole file in binary so a refusal test can compare every byte before and after Open; a
// file that cannot be opened yields an empty string.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Only tells whether the path opens for reading; used to check that no "-wal" file was left beside
// a refused database.
bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// Keeps the catalogue's own order, so comparing with a vector checks order as well as content.
std::vector<std::string> OccurrenceNames(const clsCatalogue& c) {
  std::vector<std::string> names;
  for (const auto& o : c.Occurrences()) names.push_back(o.name);
  return names;
}

}  // namespace

TEST(DatabaseFile, CatalogueSurvivesReopenInCreationOrderWithSeparateIdRanges) {
  std::string path = NewPath("Sample");
  {
    std::unique_ptr<clsDatabaseFile> file;
    // The inner scope destroys this handle before the reopen below, so the reopen sees only what
    // reached the file.
    ASSERT_EQ("", CreateFixture(kFixtureTwoOccurrences, path, &file));
    // Name() answers the file name without its directory or the ".zqvdb" extension that NewPath
    // adds.
    EXPECT_EQ("Sample", file->Name());
  }
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", clsDatabaseFile::Open(path, &file));
  const clsCatalogue& c = file->Catalogue();
  // Creation order, not alphabetical: the second occurrence of the invoice table comes before the
  // "Notes" occurrence.
  EXPECT_EQ((std::vector<std::string>{"Invoices", "Invoice Archive", "Notes"}), OccurrenceNames(c));
  // Occurrence lookups ignore ASCII case, so both spellings find their occurrences.
  const stcOccurrence* invoices = c.FindOccurrence("INVOICES");
  const stcOccurrence* archive = c.FindOccurrence("invoice archive");
  ASSERT_TRUE(invoices && archive);
  // Two occurrences of one base table share that table's id.
  EXPECT_EQ(invoices->baseTableId, archive->baseTableId);
  // Occurrence ids lie in [kFirstOccurrenceId, kFirstLayoutId) and layout ids start at
  // kFirstLayoutId, so occurrence and layout ids cannot collide.
  EXPECT_GE(invoices->id, kFirstOccurrenceId);
  EXPECT_LT(invoices->id, kFirstLayoutId);
  ASSERT_EQ(3u, c.Layouts().size());
  EXPECT_GE(c.Layouts()[0].id, kFirstLayoutId);
  EXPECT_EQ("Archive", c.Layouts()[1].name);
  // The second layout is shown through the archive occurrence, not the table's first occurrence.
  EXPECT_EQ(archive->id, c.Layouts()[1].occurrenceId);

  const stcBaseTable* table = c.BaseTableOf(*invoices);
  ASSERT_TRUE(table);
  std::vector<std::string> fields;
  // Field ids count from 1 per table in creation order; the two audit fields come after the user
  // fields, as ids 4 and 5.
  for (const auto& f : table->fields) fields.push_back(std::to_string(f.id) + " " + f.name);
  EXPECT_EQ((std::vector<std::string>{"1 Number", "2 Customer", "3 Total", "4 ZQV Audit Timestamp",
                                      "5 ZQV Audit Trigger"}),
            fields);
  // Field lookups ignore case as well.
  const stcField* trigger = c.FindField(table->id, "zqv audit trigger");
  ASSERT_TRUE(trigger);
  // The trigger field is filled by an auto-enter calculation that passes both audit fields to
  // ZQVAudit_Record, and it has autoEnterReplace set.
  EXPECT_EQ(kAutoEnterCalculation, trigger->autoEnter);
  EXPECT_EQ("ZQVAudit_Record(ZQV Audit Timestamp; ZQV Audit Trigger)", trigger->autoEnterFormula);
  EXPECT_TRUE(trigger->autoEnterReplace);
  // The timestamp audit field is auto-entered as a modification timestamp instead of a
  // calculation.
  EXPECT_EQ(kAutoEnterModificationTimestamp, c.FindField(table->id, "ZQV Audit Timestamp")->autoEnter);

  // The layout of the second occurrence lists its fields in layout order.
  const stcLayout& layout = c.Layouts()[1];
  std::vector<std::string> shown;
  // LayoutFieldName maps each layout entry to a field name; the order is the layout's own, which
  // skips Customer and differs from the table's order.
  for (const auto& lf : layout.fields) shown.push_back(c.LayoutFieldName(layout, lf));
  EXPECT_EQ((std::vector<std::string>{"Number", "Total", "ZQV Audit Trigger"}), shown);
}

TEST(DatabaseFile, FieldTypeTextsAndLayoutNamesOfRelatedFields) {
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", CreateFixture(kFixturePortal, NewPath("Portal"), &file));
  const clsCatalogue& c = file->Catalogue();
  const stcOccurrence* contacts = c.FindOccurrence("Contacts");
  // Each case pairs a field with the text FieldTypeText gives it: kind, data type, indexing and a
  // trailing number.
  struct Case {
    const char* field;
    const char* type;
  } cases[] = {
      {"First Name", "Standard Text Indexed 1"},
      {"Amount", "Standard Number Indexed 1"},
      {"Born", "Standard Date Indexed 1"},
      {"Alarm", "Standard Time Indexed 1"},
      {"Photo", "Standard Container Unindexed 1"},
      {"Full Name", "UnstoredCalc Text Unindexed 1"},
      {"Total Amount", "Summary Number Unindexed 1"},
      {"Greeting", "Global Text Unindexed 1"},
      {"ZQV Audit Timestamp", "Standard Timestamp Indexed 1"},
  };
  for (const Case& k : cases) {
    const stcField* f = c.FindField(contacts->baseTableId, k.field);
    ASSERT_TRUE(f) << k.field;
    // Streaming the field name makes a failure say which case broke.
    EXPECT_EQ(k.type, clsCatalogue::FieldTypeText(*f)) << k.field;
  }
  const stcLayout* details = c.FindLayout("Contact Details");
  ASSERT_TRUE(details);
  const stcOccurrence* invoices = c.FindOccurrence("Invoices");
  std::vector<std::string> names, ids;
  // Each layout entry is read twice: once as a display name, once as an id text.
  for (const auto& lf : details->fields) {
    names.push_back(c.LayoutFieldName(*details, lf));
    ids.push_back(c.LayoutFieldId(*details, lf));
  }
  // Fields reached through the portal are qualified with their occurrence name and "::", while the
  // layout's own fields stay bare.
  EXPECT_EQ((std::vector<std::string>{"First Name", "Last Name", "Invoices::Number", "Invoices::Total",
                                      "ZQV Audit Trigger"}),
            names);
  std::string inv = std::to_string(invoices->id);
  // Local fields give their field id alone, and related ones give "<occurrence id>::<field id>".
  // For example, Invoices::Total is field 3 of that table.
  EXPECT_EQ((std::vector<std::string>{"1", "2", inv + "::1", inv + "::3", "11"}), ids);
}

// Traces the id counter. a is 1 and b is 2; deleting b and adding again gives 3, not 2. After a
// reopen, deleting 3 and adding gives 4, so the counter is kept in the file rather than derived
// from the highest surviving id.
TEST(DatabaseFile, RecordIdsAreNeverReused) {
  std::string path = NewPath("Ids");
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", clsDatabaseFile::Create(path, &file));
  long table = 0;
  ASSERT_EQ("", file->AddTable("T", &table));
  int64_t a = 0, b = 0, c = 0;
  ASSERT_EQ("", file->NewRecord(table, {}, &a));
  ASSERT_EQ("", file->NewRecord(table, {}, &b));
  ASSERT_EQ("", file->DeleteRecord(table, b));  // the newest record
  ASSERT_EQ("", file->NewRecord(table, {}, &c));
  EXPECT_EQ(1, a);
  EXPECT_EQ(3, c);
  // Deleting a record that no longer exists is an error, not a silent no-op.
  EXPECT_NE("", file->DeleteRecord(table, b));  // already gone
  // Closing before the reopen forces the next id to come from what was stored.
  file.reset();
  ASSERT_EQ("", clsDatabaseFile::Open(path, &file));
  ASSERT_EQ("", file->DeleteRecord(table, c));
  int64_t d = 0;
  ASSERT_EQ("", file->NewRecord(table, {}, &d));
  EXPECT_EQ(4, d);
  std::vector<int64_t> ids;
  ASSERT_EQ("", file->RecordIds(table, &ids));
  // Only records 1 and 4 survive, listed in that order.
  EXPECT_EQ((std::vector<int64_t>{1, 4}), ids);
}

TEST(DatabaseFile, ValuesKeepTheirTypesAndGlobalsHoldOneValuePerTable) {
  std::string path = NewPath("Values");
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &file));
  // Values are addressed by base table and field id; the lambda below looks the id up by name on
  // each call.
  long t = file->Catalogue().FindOccurrence("Contacts")->baseTableId;
  auto id = [&](const char* name) { return file->Catalogue().FindField(t, name)->id; };

  int64_t rec = 0;
  tFieldValues values = {
      {id("First Name"), clsHostValue::Text("Grace \"G\" ¶")},
      {id("Amount"), clsHostValue::Text("-1,234.5 EUR")},  // a text into a number field keeps its number
      {id("Born"), clsHostValue::FromCalendarDate(1906, 12, 9)},
      {id("Alarm"), clsHostValue::Time(3600 * 25 + 61)},
      {id("ZQV Audit Timestamp"), clsHostValue::Text("2024-02-29 23:59:58")},
      {id("Photo"), clsHostValue::Container("photo.png", std::string("\x89PNG\0\x01", 6))},
      {id("Greeting"), clsHostValue::Text("Hello")},
  };
  // A single NewRecord writes every value in the map.
  ASSERT_EQ("", file->NewRecord(t, values, &rec));
  file.reset();
  ASSERT_EQ("", clsDatabaseFile::Open(path, &file));

  // A failing read reports the field name and still returns the empty value, so the checks that
  // follow fail instead of crashing.
  auto read = [&](int64_t record, const char* name) {
    clsHostValue v;
    EXPECT_EQ("", file->ReadStored(t, record, id(name), &v)) << name;
    return v;
  };
  // Quotes and the pilcrow survive the round trip unchanged.
  EXPECT_EQ("Grace \"G\" ¶", read(rec, "First Name").AsText());
  EXPECT_EQ(kValueNumber, read(rec, "Amount").Type());
  // The comma and the trailing unit are dropped: the stored number's text is "-1234.5".
  EXPECT_EQ("-1234.5", read(rec, "Amount").AsText());
  // AsText shows a date as month/day/year without padding, while AsStorageText is year-month-day
  // with two-digit parts.
  EXPECT_EQ("12/9/1906", read(rec, "Born").AsText());
  EXPECT_EQ("1906-12-09", read(rec, "Born").AsStorageText());
  // 3600*25+61 is 90061 seconds, which shows as 25:01:01, so hours are not wrapped at 24.
  EXPECT_EQ("25:01:01", read(rec, "Alarm").AsText());
  clsHostValue ts = read(rec, "ZQV Audit Timestamp");
  // Text written into a timestamp field is converted, so it reads back with the timestamp type.
  EXPECT_EQ(kValueTimestamp, ts.Type());
  EXPECT_EQ("2/29/2024 23:59:58", ts.AsText());
  clsHostValue photo = read(rec, "Photo");
  // A container's text is its file name, and its bytes keep the embedded zero byte because the
  // string was built with an explicit length of 6.
  EXPECT_EQ("photo.png", photo.AsText());
  EXPECT_EQ(std::string("\x89PNG\0\x01", 6), photo.ContainerBytes());

  // An empty field keeps its type; the global reads the same from every record.
  EXPECT_TRUE(read(1, "Born").IsEmpty() == false);
  // Record 2 was not written here, so its timestamp is empty but still typed.
  clsHostValue emptyTs = read(2, "ZQV Audit Timestamp");
  EXPECT_TRUE(emptyTs.IsEmpty());
  EXPECT_EQ(kValueTimestamp, emptyTs.Type());
  // The global was written through rec, yet reads the same from record 1.
  EXPECT_EQ("Hello", read(1, "Greeting").AsText());
  // Writing the global through record 1 changes what rec reads, because the table holds one value
  // for it.
  ASSERT_EQ("", file->SetFields(t, 1, {{id("Greeting"), clsHostValue::Text("Bye")}}));
  EXPECT_EQ("Bye", read(rec, "Greeting").AsText());

  // Fields that hold no value of their own refuse writes; a missing record is an error.
  EXPECT_NE("", file->SetFields(t, 1, {{id("Full Name"), clsHostValue::Text("x")}}));
  // A summary field has no stored value either, so writing a number to it is refused.
  EXPECT_NE("", file->SetFields(t, 1, {{id("Total Amount"), clsHostValue::Number(1)}}));
  // Record 99 does not exist, so both the write and the read of it answer an error.
  EXPECT_NE("", file->SetFields(t, 99, {{id("First Name"), clsHostValue::Text("x")}}));
  clsHostValue ignored;
  EXPECT_NE("", file->ReadStored(t, 99, id("First Name"), &ignored));
}

TEST(DatabaseFile, SchemaErrorsAreRefusedWithoutChangingTheFile) {
  std::string path = NewPath("Errors");
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", CreateFixture(kFixturePortal, path, &file));
  const clsCatalogue& c = file->Catalogue();
  long contacts = c.FindOccurrence("Contacts")->baseTableId;
  long invoicesOcc = c.FindOccurrence("Invoices")->id;
  size_t occurrences = c.Occurrences().size();

  // Each refusal below answers a non-empty error.
  EXPECT_NE("", file->AddTable("contacts"));               // names ignore ASCII case
  EXPECT_NE("", file->AddOccurrence(contacts, "INVOICES"));  // occurrence names are unique
  // A table name containing "::" is refused; that pair is the separator seen in related layout
  // field names.
  EXPECT_NE("", file->AddTable("A::B"));
  // Empty names and names with a carriage return are refused.
  EXPECT_NE("", file->AddTable(""));
  EXPECT_NE("", file->AddTable("Line\rBreak"));
  stcFieldDef dup;
  dup.name = "first name";
  // A field named like an existing one in another case counts as a duplicate.
  EXPECT_NE("", file->AddField(contacts, dup));
  stcFieldDef calc;
  calc.name = "No Formula";
  calc.kind = kFieldCalculation;
  // A calculation field with no formula is refused.
  EXPECT_NE("", file->AddField(contacts, calc));
  // Layout names are unique across the file, even when the new layout would use another
  // occurrence.
  EXPECT_NE("", file->AddLayout("Contact Details", invoicesOcc));
  // 12345 names no occurrence.
  EXPECT_NE("", file->AddLayout("New", 12345));
  // A layout field must be a field of the occurrence it is shown through.
  long layout = c.FindLayout("Invoices")->id;
  EXPECT_NE("", file->AddLayoutField(layout, invoicesOcc, 9));
  // c is a reference to the live catalogue, so any occurrence added by a refused call would show
  // in this count.
  EXPECT_EQ(occurrences, c.Occurrences().size());

  std::unique_ptr<clsDatabaseFile> other;
  // Create refuses a path that exists instead of overwriting it.
  EXPECT_NE("", clsDatabaseFile::Create(path, &other));  // exists already
  std::string junk = NewPath("Junk");
  // A text file and a path with no file are both refused by Open.
  std::ofstream(junk) << "not a database";
  EXPECT_NE("", clsDatabaseFile::Open(junk, &other));
  EXPECT_NE("", clsDatabaseFile::Open(NewPath("Missing"), &other));
}

// Opening a file that is refused leaves it as it was, byte for byte: another
// program's SQLite database, an empty file, and a file of this host whose
// catalogue holds a code that no field has.
TEST(DatabaseFile, AFileThatIsRefusedStaysUntouched) {
  const std::string foreign = NewPath("Foreign");
  {
    // A plain SQLite database that has one table and no catalogue of this host.
    XSqliteDb db;
    ASSERT_EQ("", db.Open(foreign, true));
    ASSERT_EQ("", db.Exec("CREATE TABLE t(x); INSERT INTO t VALUES(1);"));
  }
  const std::string empty = NewPath("Empty");
  // A zero-byte file.
  std::ofstream(empty).close();

  // Each case names its file, gives SQL that puts a code no field has into one catalogue column of
  // field 1, and gives the error fragment Open must report.
  struct stcTampered {
    const char* name;
    const char* change;
    const char* error;
  } const tampered[] = {
      {"Type", "UPDATE zqv_fields SET data_type = 7 WHERE id = 1", "has an unknown type."},
      {"Kind", "UPDATE zqv_fields SET kind = 3 WHERE id = 1", "has an unknown kind."},
      {"Summary", "UPDATE zqv_fields SET summary_op = -1 WHERE id = 1", "has an unknown summary."},
      {"AutoEnter", "UPDATE zqv_fields SET auto_enter = 4 WHERE id = 1", "has an unknown auto-enter option."},
  };
  // Both non-host files get the same refusal text.
  std::vector<std::pair<std::string, std::string>> refused = {{foreign, "is not a database file of this host"},
                                                              {empty, "is not a database file of this host"}};
  for (const auto& t : tampered) {
    const std::string path = NewPath(t.name);
    {
      std::unique_ptr<clsDatabaseFile> file;
      ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &file));
    }
    XSqliteDb db;
    ASSERT_EQ("", db.Open(path, false));
    // Switching the journal mode to DELETE folds any write-ahead log into the main file, so the
    // byte comparison and the -wal check below start from a file with no log beside it.
    ASSERT_EQ("", db.Exec(std::string(t.change) + "; PRAGMA journal_mode=DELETE;"));
    db.Close();
    refused.emplace_back(path, t.error);
  }

  for (const auto& r : refused) {
    // The bytes are read before Open so the check after it can detect any write, including header
    // or journal-mode changes.
    const std::string before = FileBytes(r.first);
    std::unique_ptr<clsDatabaseFile> file;
    const std::string error = clsDatabaseFile::Open(r.first, &file);
    // The full error is printed when the expected fragment is missing.
    EXPECT_NE(error.find(r.second), std::string::npos) << r.first << ": " << error;
    EXPECT_EQ(file, nullptr);
    // Together with the -wal check, this holds only if Open neither writes to nor leaves a log
    // beside a file it refuses.
    EXPECT_EQ(before, FileBytes(r.first)) << r.first;
    EXPECT_FALSE(Exists(r.first + "-wal")) << r.first;
  }
}

TEST(DatabaseFile, DropTableRemovesItsOccurrencesAndLayoutsAndIdsStayUnused) {
  std::string path = NewPath("Drop");
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", CreateFixture(kFixturePortal, path, &file));
  const clsCatalogue& c = file->Catalogue();
  long invoices = c.FindOccurrence("Invoices")->baseTableId;
  long oldOccurrence = c.FindOccurrence("Invoices")->id;
  // Dropping the base table also removes every occurrence and layout built on it.
  ASSERT_EQ("", file->DropTable(invoices));
  EXPECT_EQ(nullptr, c.FindOccurrence("Invoices"));
  EXPECT_EQ(nullptr, c.FindLayout("Invoices"));
  const stcLayout* details = c.FindLayout("Contact Details");
  ASSERT_TRUE(details);
  // Contact Details goes from five fields to three: the two Invoices:: portal entries are removed
  // from a layout of another table.
  EXPECT_EQ(3u, details->fields.size());  // the portal fields are gone
  long table = 0, occurrence = 0;
  // This AddTable form also answers the id of the table's first occurrence.
  ASSERT_EQ("", file->AddTable("Invoices", &table, &occurrence));
  // The new occurrence id is larger than the dropped one, and the table id differs, so ids of
  // dropped objects are not handed out again.
  EXPECT_GT(occurrence, oldOccurrence);
  EXPECT_NE(invoices, table);
  std::vector<int64_t> ids;
  ASSERT_EQ("", file->RecordIds(table, &ids));
  // The new table starts with no records even though it has the dropped table's name.
  EXPECT_TRUE(ids.empty());
}

// A container keeps its text part and every stream, in order, through its
// field; SQL answers it by name. The older blob form (name, 0, bytes) still
// reads as one "FILE" stream, and a damaged blob loses none of its bytes.
TEST(DatabaseFile, ContainersKeepEveryStream) {
  std::string path = NewPath("Streams");
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &file));
  const long t = file->Catalogue().FindOccurrence("Contacts")->baseTableId;
  const long photo = file->Catalogue().FindField(t, "Photo")->id;
  // Each stream is a four-letter tag with its bytes; zero bytes and an empty stream must survive.
  const std::vector<stcContainerStream> streams = {
      {"JPEG", std::string("\xFF\xD8\0\xFF\xD9", 5)}, {"SIZE", std::string("\0\x02\0\x01", 4)}, {"FNAM", ""}};
  // The text part has an embedded zero byte, kept by giving the length 10.
  const clsHostValue value = clsHostValue::Container(std::string("pho\0to.jpg", 10), streams);
  ASSERT_EQ("", file->SetFields(t, 1, {{photo, value}}));
  file.reset();
  ASSERT_EQ("", clsDatabaseFile::Open(path, &file));
  clsHostValue read;
  ASSERT_EQ("", file->ReadStored(t, 1, photo, &read));
  // Equality covers the text part and every stream.
  EXPECT_TRUE(read == value);
  EXPECT_EQ(read.ContainerStreams(), streams);
  EXPECT_EQ(read.ContainerBytes(), streams[0].bytes);  // no "FILE" stream: the first

  // Each case is a raw blob with the text and streams ContainerFromBlob must give for it.
  const struct {
    std::string blob;
    std::string text;
    std::vector<stcContainerStream> streams;
  } blobs[] = {
      {std::string("old.png\0PNG", 11), "old.png", {{"FILE", "PNG"}}},
      {std::string("no zero byte"), "", {{"FILE", "no zero byte"}}},
      {std::string("\xFFname\0\0\0\0\x04name\0\0\0\x01JPEG\0\0\0\x09short", 31), "",
       {{"FILE", std::string("\xFFname\0\0\0\0\x04name\0\0\0\x01JPEG\0\0\0\x09short", 31)}}},
      {std::string("\xFFname\0\0\0\0\x04name\xFF\xFF\xFF\xFF", 18), "",
       {{"FILE", std::string("\xFFname\0\0\0\0\x04name\xFF\xFF\xFF\xFF", 18)}}},
  };
  for (const auto& b : blobs) {
    // ContainerFromBlob is static, so blobs are decoded without any file.
    const clsHostValue v = clsDatabaseFile::ContainerFromBlob(b.blob);
    // Only the first blob has a text part. The others come back with empty text and the whole blob
    // as a single "FILE" stream.
    EXPECT_EQ(v.AsText(), b.text);
    EXPECT_EQ(v.ContainerStreams(), b.streams);
  }
}

// A write the file could not keep is answered with an error, and nothing
// written after it rides on a transaction that can no longer be kept: what
// the host acknowledged is in the file after reopening.
TEST(DatabaseFile, AWriteThatCannotBeKeptIsNeverAcknowledged) {
  const std::string path = NewPath("Full");
  {
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &file));
    const stcOccurrence* contacts = file->Catalogue().FindOccurrence("Contacts");
    ASSERT_TRUE(contacts);
    const stcField* name = file->Catalogue().FindField(contacts->baseTableId, "Last Name");
    ASSERT_TRUE(name);
    // The pipeline writes records through this file, so it meets the page limit set on the file's
    // connection.
    clsRecordPipeline pipeline(*file);
    int64_t pages = 0;
    // The limit asked for is one page; the limit in effect is reported through pages.
    ASSERT_EQ("", file->Db().LimitPages(1, &pages));
    EXPECT_GT(pages, 1);  // never below the file's size
    // Bigger than the room left: refused as on a full disk.
    const stcSqlError refused =
        pipeline.Create(contacts->baseTableId, {{name->id, clsHostValue::Text(std::string(20000, 'x'))}});
    EXPECT_TRUE(refused.Failed());
    // A refused write says the file is full, as a full disk would.
    EXPECT_NE(refused.message.find("full"), std::string::npos) << refused.message;
    // Passing 0 lifts the limit, and nullptr skips the report; the successful write below depends
    // on it.
    ASSERT_EQ("", file->Db().LimitPages(0, nullptr));
    int64_t kept = 0;
    // The same pipeline must write again afterwards, so the refused write left no transaction that
    // would taint this one.
    ASSERT_FALSE(pipeline.Create(contacts->baseTableId, {{name->id, clsHostValue::Text("kept")}}, &kept).Failed());
    EXPECT_GT(kept, 0);
  }
  std::unique_ptr<clsDatabaseFile> file;
  ASSERT_EQ("", clsDatabaseFile::Open(path, &file));
  const stcOccurrence* contacts = file->Catalogue().FindOccurrence("Contacts");
  const stcField* name = file->Catalogue().FindField(contacts->baseTableId, "Last Name");
  std::vector<clsHostValue> names;
  ASSERT_EQ("", file->ReadColumn(contacts->baseTableId, name->id, &names));
  ASSERT_FALSE(names.empty());
  // After the reopen, the acknowledged value is the last one stored.
  EXPECT_EQ("kept", names.back().AsText());
  // No 20000-character value reached the file.
  for (const clsHostValue& value : names) EXPECT_NE(value.AsText().size(), 20000u);
}

// A commit that fails leaves no transaction open: the next transaction's
// commit is a real one.
TEST(DatabaseFile, AFailedCommitRollsTheTransactionBack) {
  const std::string path = zqvtest::MakeTempDir("commit") + "/commit.db";
  {
    XSqliteDb db;
    ASSERT_EQ("", db.Open(path, true));
    // A deferred foreign key is checked only at COMMIT, which makes the commit itself fail.
    ASSERT_EQ("", db.Exec("PRAGMA foreign_keys=ON; CREATE TABLE p(id INTEGER PRIMARY KEY);"
                          "CREATE TABLE c(x REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"));
    {
      XSqliteDb::Transaction tx(db);
      // Row 5 has no parent row in p.
      ASSERT_EQ("", db.Exec("INSERT INTO c VALUES(5)"));
      EXPECT_NE("", tx.Commit());  // the deferred reference fails at the commit
    }
    // A new transaction on the same connection; its commit must really commit rather than be
    // absorbed by a transaction the failed commit left open.
    XSqliteDb::Transaction tx(db);
    ASSERT_EQ("", db.Exec("INSERT INTO p VALUES(1)"));
    EXPECT_EQ("", tx.Commit());
  }
  XSqliteDb db;
  ASSERT_EQ("", db.Open(path, false));
  // p has one row and c none, so the orphan row was rolled back and not carried along by the later
  // commit.
  for (const auto& expected : {std::make_pair("p", 1), std::make_pair("c", 0)}) {
    XSqliteStmt count;
    ASSERT_EQ("", db.Prepare(std::string("SELECT count(*) FROM ") + expected.first, &count));
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(expected.second, count.ColumnInt(0)) << expected.first;
  }
}

// A file of this host that cannot be read (here: its write-ahead log cannot
// be opened, as on a full disk) says why; it is not taken for a foreign file.
TEST(DatabaseFile, AnUnreadableFileTellsTheRealError) {
  const std::string path = NewPath("Blocked");
  {
    std::unique_ptr<clsDatabaseFile> file;
    ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &file));
  }
  // A directory where the log file belongs means SQLite cannot open the write-ahead log.
  std::filesystem::create_directory(path + "-wal");
  std::unique_ptr<clsDatabaseFile> file;
  const std::string error = clsDatabaseFile::Open(path, &file);
  EXPECT_EQ(file, nullptr);
  // The error must name the failed open, not call the file foreign.
  EXPECT_EQ(error.find("is not a database file"), std::string::npos) << error;
  EXPECT_NE(error.find("Could not open"), std::string::npos) << error;
}

// Two connections to one file, as two clients of a shared file: each shows
// the tables and fields the other made once it reads its catalogue again at
// its next step; another client's record writes leave the catalogue as it
// was read.
TEST(DatabaseFile, ACatalogueReadAgainShowsAnotherClientsTablesAndFields) {
  const std::string path = NewPath("Shared");
  std::unique_ptr<clsDatabaseFile> one, other;
  ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &one));
  // The second client opens before any change, so its catalogue is read without them.
  ASSERT_EQ("", clsDatabaseFile::Open(path, &other));
  long table = 0;
  ASSERT_EQ("", one->AddTable("Made Elsewhere", &table));
  stcFieldDef note;
  note.name = "Note";
  note.type = kValueText;
  ASSERT_EQ("", one->AddField(table, note));
  // The second client's catalogue is a snapshot until it refreshes.
  EXPECT_EQ(other->Catalogue().FindOccurrence("Made Elsewhere"), nullptr);
  ASSERT_EQ("", other->RefreshCatalogue());
  const stcOccurrence* made = other->Catalogue().FindOccurrence("Made Elsewhere");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(other->Catalogue().FindField(made->baseTableId, "Note"), nullptr);

  // The stamp is taken after the refresh that brought in the new table.
  const std::uint64_t stamp = other->Catalogue().Stamp();
  // A record write only, with no change to the schema.
  ASSERT_EQ("", one->NewRecord(table, {}));
  ASSERT_EQ("", other->RefreshCatalogue());
  ASSERT_EQ("", one->RefreshCatalogue());  // its own changes are in its catalogue already
  // Refreshing after a record write leaves the stamp as it was, so record writes do not count as
  // catalogue changes.
  EXPECT_EQ(other->Catalogue().Stamp(), stamp);
  EXPECT_NE(one->Catalogue().FindField(table, "Note"), nullptr);
}

// A read that meets another client's changes of the file's tables, one at
// every compile of its statement (here for longer than SQLite alone, the
// statement run once as Exec runs it, bears), is compiled and begun again;
// changes without end answer SQLite's error in the end.
TEST(DatabaseFile, AReadThatMeetsAnotherClientsSchemaChangesTriesAgain) {
  const std::string path = NewPath("Changing");
  std::unique_ptr<clsDatabaseFile> one, other;
  ASSERT_EQ("", CreateFixture(kFixtureOneTable, path, &one));
  ASSERT_EQ("", clsDatabaseFile::Open(path, &other));
  // This is the SQLite table holding the first base table's records, and it is the target of both
  // the index changes and the count.
  const std::string records = one->Catalogue().BaseTables().front().dataTable;
  long watched = 0, changesLeft = 0;
  bool indexed = false;
  std::string failed;
  // The hook runs at each compile of the second client's statements. While changes are left, it
  // creates or drops an index through the first client, alternating, so every compile meets a
  // changed schema.
  other->Db().WatchCompiles([&] {
    ++watched;
    if (changesLeft == 0) return;
    --changesLeft;
    const std::string error =
        one->Db().Exec(indexed ? "DROP INDEX changing" : "CREATE INDEX changing ON " + records + "(zqv_rid)");
    // Keeps any error from the changing side, so the test can check that every change succeeded.
    if (!error.empty()) failed = error;
    indexed = !indexed;
  });
  const std::string sql = "SELECT count(*) FROM " + records;
  // 2 to the 30th changes, more than any retry will outlast.
  const long kEndless = 1L << 30;
  changesLeft = kEndless;
  // With changes that never stop, Exec gives up with SQLite's error, and the compiles it made
  // before giving up set alone.
  ASSERT_EQ(other->Db().Exec(sql), "database schema has changed");
  const long alone = watched;

  const struct {
    long changes;
    const char* answer;
  } cases[] = {{alone * 3 / 2, "2"}, {kEndless, "database schema has changed"}};
  for (const auto& c : cases) {
    changesLeft = c.changes;
    XSqliteStmt stmt;
    ASSERT_EQ("", other->Db().Prepare(sql, &stmt));
    // A successful step gives the count as text; a failed one gives the statement's error, so both
    // outcomes compare with a single string.
    EXPECT_EQ(stmt.Step() ? std::to_string(stmt.ColumnInt(0)) : stmt.Error(), c.answer) << c.changes;
  }
  // The hook captures locals by reference, so it is removed before they go out of scope.
  other->Db().WatchCompiles(nullptr);
  EXPECT_EQ(failed, "");
}
