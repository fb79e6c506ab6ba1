// The preferences store and its files: reads and updates over the two sets,
// the files in both folders, loading when due, saving safely.
//
// Every test gets its own local folder (where the plug-in would be) and its
// own preferences folder, through the store's root seam, and drives the
// 15-second throttle with the store's clock seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/DebugLog.h"
#include "core/SecretKeyStore.h"
#include "core/StoredSecret.h"
#include "prefs/Prefs.h"
#include "prefs/PrefsPlatform.h"
#include "tests/prefs/PrefsTestPlatform.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

std::string U8(const UniString& text) { return text.GetAnsiString(1).c_str(); }

// The line end the store writes: the platform's (LF, or CR LF on Windows).
const std::string kEnd = PrefsFileLineEnding() == leCRLF ? "\r\n" : "\n";

// A preferences file: the mark, then the lines with the store's line end
// between them.
std::string FileText(std::initializer_list<std::string> lines) {
  std::string text = kBom;
  bool first = true;
  for (const std::string& line : lines) {
    if (!first) text += kEnd;
    text += line;
    first = false;
  }
  return text;
}

void Put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Dates a file `seconds` from now (negative: in the past); answers its date.
fs::file_time_type SetModTime(const std::string& path, long long seconds) {
  const auto when = fs::file_time_type::clock::now() + std::chrono::seconds(seconds);
  fs::last_write_time(path, std::chrono::time_point_cast<std::chrono::seconds>(when));
  return fs::last_write_time(path);
}

std::vector<std::string> Items(const clsSingleVar& variable) {
  std::vector<std::string> items;
  if (variable.GetType() == pvtList && variable.GetListValue())
    for (const UniString& item : *variable.GetListValue()) items.push_back(U8(item));
  return items;
}

class PrefsTest : public testing::Test {
 protected:
  PrefsTest()
      : m_local(zqvtest::MakeTempDir("prefs-local")),
        m_root(zqvtest::MakeTempDir("prefs-config")),
        m_system(m_root + "/ZQV/ZQV Audit/1.0"),
        m_level(g_intDebugLevel) {
    g_intDebugLevel = dlNone;
    Attach(m_prefs);
  }
  ~PrefsTest() override { g_intDebugLevel = m_level; }

  // Points a store at this test's folders and clock.
  void Attach(clsPrefs& prefs) {
    prefs.SetSteadyClock([this] { return m_now; });
    prefs.SetRootSource([this](enumPrefsRoot root, XFileSpec* folder) {
      return folder->Set(UniString((root == prLocalFolder ? m_local : m_root).c_str()));
    });
  }

  std::string LocalFile(const std::string& name) const { return m_local + "/" + name; }
  std::string SystemFile(const std::string& name) const { return m_system + "/" + name; }

  // The text value of a preference of a fresh store over the same folders.
  std::string ReadBack(const char* name) {
    clsPrefs fresh;
    Attach(fresh);
    return U8(fresh.GetPref(UniString(name), clsSingleVar()).GetValue_AsString());
  }

  std::string m_local, m_root, m_system;
  unsigned long long m_now = 5000;
  int m_level;
  clsPrefs m_prefs;
};

// Logs every level into memory for the scope.
class ScopedLogCapture {
 public:
  explicit ScopedLogCapture(int level) : m_level(g_intDebugLevel) {
    InitDebug();
    g_intDebugLevel = level;
  }
  ~ScopedLogCapture() { g_intDebugLevel = m_level; }
  std::string All() const {
    std::string all;
    for (const UniString& line : m_sink.Lines()) all += U8(line) + "\n";
    return all;
  }

 private:
  int m_level;
  XDebugCaptureSink m_sink;
};

// A key store with a fixed key, or none at all (a lost key), installed for
// the scope of a test.
class XScopedKey : public XSecretKeyStore {
 public:
  explicit XScopedKey(unsigned char fill, bool lost = false)
      : m_fill(fill), m_lost(lost), m_previous(SetSecretKeyStore(this)) {}
  ~XScopedKey() override { SetSecretKeyStore(m_previous); }
  UniString GetKey(unsigned char* key, bool /*create*/) override {
    if (m_lost) return UniString("There is no secret key.");
    for (int i = 0; i < kKeyBytes; ++i) key[i] = m_fill;
    return UniString();
  }

 private:
  unsigned char m_fill;
  bool m_lost;
  XSecretKeyStore* m_previous;
};

// Every file under a folder, by path, with its bytes.
std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(folder)))
    if (entry.is_regular_file()) files.emplace_back(entry.path().u8string(), Read(entry.path().u8string()));
  return files;
}

// A notice names the file by its full path, then says what; answers what it
// says after the path, or "" when the path is not the file's.
std::string AfterPath(const std::string& notice, const std::string& fileName) {
  const std::string head = "The preferences file ";
  const std::size_t at = notice.find(fileName + " ");
  if (notice.rfind(head, 0) != 0 || at == std::string::npos) return "";
  return notice.substr(at + fileName.size());
}

// ------------------------------------------------------------------ store

TEST_F(PrefsTest, LocalShadowsSystemAndNewKeysGoToSystem) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({R"(Color="blue")", "Size=1"}));
  Put(LocalFile("ZQV Audit Prefs"), FileText({R"(Color="red")"}));

  EXPECT_EQ(U8(m_prefs.GetPref(UniString(" color "), clsSingleVar()).GetStringValue()), "red");
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("SIZE"), 0), 1);
  m_prefs.SetStringPref(UniString("COLOR"), UniString("green"));
  m_prefs.SetIntegerPref(UniString("NewKey"), 5);
  m_prefs.SetBooleanPref(UniString("Flag"), true);
  EXPECT_EQ(U8(m_prefs.GetPref(UniString("Color"), clsSingleVar()).GetStringValue()), "green");

  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(LocalFile("ZQV Audit Prefs")), FileText({R"(Color="green")"}));
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")),
            FileText({R"(Color="blue")", "Size=1", "NewKey=5", "Flag=1"}));
}

TEST_F(PrefsTest, AbsentPreferenceAnswersTheDefaultUnchanged) {
  clsSingleVar fallback;
  fallback.SetName(UniString("Caller"));
  fallback.SetStringValue(UniString("x"));
  const clsSingleVar answer = m_prefs.GetPref(UniString("Missing"), fallback);
  EXPECT_EQ(U8(answer.GetName()), "Caller");
  EXPECT_EQ(U8(answer.GetStringValue()), "x");
  EXPECT_TRUE(m_prefs.GetBooleanPref(UniString("Missing"), true));
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("Missing"), -3), -3);
}

// Typed reads convert a stored text only when it reads as what was asked for;
// everything else answers the default and keeps its value and type (a list
// keeps its file).
TEST_F(PrefsTest, TypedReadsConvertOnlyWhatParses) {
  Put(SystemFile("ZQV Audit Prefs"),
      FileText({R"(AddHelp="Yes")", R"(Other="no")", R"(LastStatusLeft="120")", R"(Name="abc")",
                R"(Half="1.5")", R"(Huge="99999999999")", R"(Word="abc1")"}));
  Put(SystemFile("ZQV Audit Colors"), "red\ngreen");

  EXPECT_TRUE(m_prefs.GetBooleanPref(UniString("addhelp"), false));
  EXPECT_FALSE(m_prefs.GetBooleanPref(UniString("Other"), true));
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("LastStatusLeft"), 0), 120);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("Name"), 7), 7);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("Half"), 7), 1);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("Huge"), 7), 7);
  EXPECT_TRUE(m_prefs.GetBooleanPref(UniString("Word"), true));
  EXPECT_FALSE(m_prefs.GetBooleanPref(UniString("Word"), false));
  EXPECT_TRUE(m_prefs.GetBooleanPref(UniString("Colors"), true));
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("Colors"), 4), 4);

  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")),
            FileText({"AddHelp=1", "Other=0", "LastStatusLeft=120", R"(Name="abc")", R"(Half="1.5")",
                      R"(Huge="99999999999")", R"(Word="abc1")"}));
  EXPECT_EQ(Read(SystemFile("ZQV Audit Colors")), "red\ngreen");
  EXPECT_EQ(Items(m_prefs.GetPref(UniString("Colors"), clsSingleVar())),
            (std::vector<std::string>{"red", "green"}));
}

TEST_F(PrefsTest, PasswordsAreKeptSealedAndNeverLogged) {
  m_prefs.LoadPrefs();
  ScopedLogCapture log(dlFull);
  const UniString name("SmtpPassWordText");
  m_prefs.SetStringPref(name, UniString("s3cret 42"));

  const clsSingleVar plain = m_prefs.GetPref(UniString("smtppasswordtext"), clsSingleVar());
  EXPECT_EQ(U8(plain.GetStringValue()), "s3cret 42");
  // The typed reads see the stored form, which is neither a number nor a boolean.
  EXPECT_EQ(m_prefs.GetIntegerPref(name, 11), 11);
  EXPECT_TRUE(m_prefs.GetBooleanPref(name, true));

  g_intDebugLevel = dlFull;
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  const std::string file = Read(SystemFile("ZQV Audit Prefs"));
  EXPECT_NE(file.find("SmtpPassWordText=\"zqvs1:"), std::string::npos) << file;
  EXPECT_EQ(file.find("s3cret"), std::string::npos) << file;

  m_now += 60;
  Put(SystemFile("ZQV Audit Prefs"), file + "\nOther=1");  // forces a reload, which logs the set
  g_intDebugLevel = dlFull;
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("Other"), 0), 1);
  EXPECT_EQ(ReadBack("SmtpPassWordText"), "s3cret 42");

  const std::string stored = file.substr(file.find("zqvs1:"), 20);
  const std::string all = log.All();
  EXPECT_NE(all.find("<hidden>"), std::string::npos) << all;
  EXPECT_EQ(all.find("s3cret"), std::string::npos) << all;
  EXPECT_EQ(all.find(stored), std::string::npos) << all;
}

// A password is sealed whatever its value: lines and all, as one text (never
// a list file in the clear), and read back as it was set.
TEST_F(PrefsTest, PasswordsOfOneOrSeveralLinesAreSealedWhole) {
  const char* const values[] = {"s3cret-Alpha", "s3cr=t-Bravo\rline2-Charlie", "Delta-one\nEcho-two\r\nFoxtrot-3",
                                "Golf \"q\"; {x}=y", "Hotel-tail\r"};
  m_prefs.LoadPrefs();
  ScopedLogCapture log(dlFull);
  int i = 0;
  for (const char* value : values) {
    const UniString name(("Password" + std::to_string(i)).c_str());
    // Both roads that could make a list keep it sealed.
    EXPECT_EQ(U8(i % 2 ? m_prefs.SetListPref(name, UniString(value)) : m_prefs.SetStringPref(name, UniString(value))),
              "");
    ++i;
  }
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");

  clsPrefs fresh;
  Attach(fresh);
  i = 0;
  for (const char* value : values) {
    const clsSingleVar read = fresh.GetPref(UniString(("password" + std::to_string(i++)).c_str()), clsSingleVar());
    EXPECT_EQ(read.GetType(), pvtString) << value;
    EXPECT_EQ(U8(read.GetStringValue()), value);
  }
  const auto files = FilesUnder(m_root);
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(fs::u8path(file.first).filename().u8string());
  EXPECT_EQ(names, std::vector<std::string>{"ZQV Audit Prefs"});
  for (const char* part : {"s3cret", "Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel"}) {
    for (const auto& file : files) EXPECT_EQ(file.second.find(part), std::string::npos) << file.first;
    EXPECT_EQ(log.All().find(part), std::string::npos) << part;
  }
}

// A list file of a password written by an older version reads as it is; other
// saves leave it; the next setting of that password seals it and removes the file.
TEST_F(PrefsTest, OlderPasswordListFileReadsUntilThatPasswordIsSet) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1"}));
  Put(SystemFile("ZQV Audit MailPassword"), kBom + "old-one\nold-two");
  EXPECT_EQ(U8(m_prefs.GetPref(UniString("mailpassword"), clsSingleVar()).GetValue_AsString()), "old-one\rold-two");
  m_prefs.SetIntegerPref(UniString("A"), 2);
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit MailPassword")), kBom + "old-one\nold-two");

  ASSERT_EQ(U8(m_prefs.SetStringPref(UniString("MailPassword"), UniString("new-one\rnew-two"))), "");
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_FALSE(fs::exists(SystemFile("ZQV Audit MailPassword")));
  EXPECT_NE(Read(SystemFile("ZQV Audit Prefs")).find("MailPassword=\"zqvs1:"), std::string::npos);
  EXPECT_EQ(ReadBack("MailPassword"), "new-one\rnew-two");
}

// A stored form that cannot be opened here is an error, never a value, and
// stays as it is through reads and other saves; a value written by hand
// without the prefix reads as it is.
TEST_F(PrefsTest, StoredPasswordThatCannotBeOpenedIsAnError) {
  std::string sealed;
  {
    XScopedKey key(7);
    ASSERT_EQ(U8(m_prefs.SetStringPref(UniString("MyPassword"), UniString("s3cret"))), "");
    ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
    const std::string file = Read(SystemFile("ZQV Audit Prefs"));
    sealed = file.substr(file.find("MyPassword="));
  }
  const struct {
    const char* what;
    std::string line;  // the password's line in the file
    unsigned char key;
    bool lost;
    const char* reason;  // null: it reads as "plain words"
  } cases[] = {
      {"the key lost", sealed, 7, true, "There is no secret key."},
      {"another key", sealed, 8, false, "The stored secret cannot be opened with this user's key."},
      {"a damaged value", "MyPassword=\"zqvs1:AAAA\"", 7, false, "The stored secret is not well formed."},
      {"a value written by hand", "MyPassword=\"plain words\"", 7, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = FileText({"A=1", c.line});
    Put(SystemFile("ZQV Audit Prefs"), before);
    XScopedKey key(c.key, c.lost);
    clsPrefs prefs;
    Attach(prefs);
    prefs.LoadPrefs();
    {
      ScopedLogCapture log(dlError);
      UniString error("not touched");
      const clsSingleVar read = prefs.GetPref(UniString("mypassword"), clsSingleVar(), &error);
      EXPECT_EQ(U8(error), c.reason ? c.reason : "");
      EXPECT_EQ(U8(read.GetStringValue()), c.reason ? "" : "plain words");
      if (c.reason) {
        EXPECT_NE(log.All().find(std::string("GetPref: The stored password MyPassword cannot be read: ") + c.reason),
                  std::string::npos)
            << log.All();
      }
    }
    prefs.SetIntegerPref(UniString("A"), 1);
    ASSERT_EQ(U8(prefs.SavePrefs()), "");
    EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), before);
  }
}

TEST_F(PrefsTest, PrefExistsAnswersFromTheLoadedSets) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1"}));
  m_prefs.LoadPrefs();
  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1", "B=2"}));
  m_now += 20;
  EXPECT_FALSE(m_prefs.PrefExists(UniString("B")));
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("B"), 0), 2);
  EXPECT_TRUE(m_prefs.PrefExists(UniString("b")));
}

TEST_F(PrefsTest, StorableNames) {
  for (const char* good : {"Colors", "Last Status", "a.b-c_d", "Prefs2", "Debug Log"})
    EXPECT_TRUE(clsPrefs::IsStorableName(UniString(good))) << good;
  for (const char* bad : {"",    "  ",  "prefs", " PREFS ", "debug log.txt", "Crash Log.TXT", "a=b",  "a\"b",
                          "a'b", "a$b", "a{b",   "a}b",     "a;b",           "a/b",           "a\\b", "a:b",
                          "a*b", "a?b", "a<b",   "a>b",     "a|b",           "a\rb",          "a\nb"})
    EXPECT_FALSE(clsPrefs::IsStorableName(UniString(bad))) << bad;
  const unsigned short withNul[] = {'a', 0, 'b'};
  EXPECT_FALSE(clsPrefs::IsStorableName(UniString(withNul, 3)));
}

// ------------------------------------------------------------------ files

TEST_F(PrefsTest, NothingAnywhereWritesNothingUntilAFileAppears) {
  EXPECT_TRUE(m_prefs.GetBooleanPref(UniString("UseNewFunctions"), true));
  EXPECT_TRUE(fs::is_empty(m_root));
  EXPECT_TRUE(fs::is_empty(m_local));

  Put(SystemFile("ZQV Audit Prefs"), FileText({"UseNewFunctions=0"}));
  m_now += 14;
  EXPECT_TRUE(m_prefs.GetBooleanPref(UniString("UseNewFunctions"), true));
  m_now += 1;
  EXPECT_FALSE(m_prefs.GetBooleanPref(UniString("UseNewFunctions"), true));
}

TEST_F(PrefsTest, OlderNamesAreReadAndSavedUnderTheNewName) {
  Put(SystemFile("ZQV_Audit Prefs"), FileText({"A=5"}));
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 5);
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), FileText({"A=5"}));
  EXPECT_EQ(Read(SystemFile("ZQV_Audit Prefs")), FileText({"A=5"}));

  // From now on the new file is the one read.
  Put(SystemFile("ZQV_Audit Prefs"), FileText({"A=6"}));
  m_now += 15;
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 5);

  // An existing "ZQV_Audit" product folder takes the place of "ZQV Audit",
  // also when a "ZQV Audit" without a version folder was made beside it.
  fs::remove_all(m_root + "/ZQV");
  Put(m_root + "/ZQV/ZQV_Audit/1.0/ZQV Audit Prefs", FileText({"A=7"}));
  fs::create_directories(m_root + "/ZQV/ZQV Audit");
  clsPrefs other;
  Attach(other);
  EXPECT_EQ(other.GetIntegerPref(UniString("A"), 0), 7);
  other.SetIntegerPref(UniString("A"), 8);
  ASSERT_EQ(U8(other.SavePrefs()), "");
  EXPECT_EQ(Read(m_root + "/ZQV/ZQV_Audit/1.0/ZQV Audit Prefs"), FileText({"A=8"}));
  EXPECT_FALSE(fs::exists(m_root + "/ZQV/ZQV Audit/1.0"));
}

TEST_F(PrefsTest, OlderVersionFolderIsMigratedOnlyWithoutTheCurrentOne) {
  const std::string product = m_root + "/ZQV/ZQV Audit";
  Put(product + "/0.5/ZQV Audit Prefs", FileText({"A=5"}));
  Put(product + "/0.9/ZQV_Audit Prefs", FileText({"A=9", R"(DebugLevel="Warning")"}));
  Put(product + "/2 beta/ZQV Audit Prefs", FileText({"A=2"}));
  Put(product + "/3.0", "a file, not a version folder");
  g_intDebugLevel = dlNone;

  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 9);
  EXPECT_EQ(g_intDebugLevel, dlWarning);
  EXPECT_EQ(Read(product + "/1.0/ZQV Audit Prefs"), FileText({"A=9", R"(DebugLevel="Warning")"}));

  // With "1.0" there (even without a file) nothing is taken over.
  fs::remove(product + "/1.0/ZQV Audit Prefs");
  clsPrefs other;
  Attach(other);
  EXPECT_EQ(other.GetIntegerPref(UniString("A"), 0), 0);
  EXPECT_TRUE(fs::is_empty(product + "/1.0"));
}

TEST_F(PrefsTest, DeletedFileEmptiesItsSetAtTheNextDueLook) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1"}));
  Put(LocalFile("ZQV Audit Prefs"), FileText({"B=2"}));
  ASSERT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 1);
  fs::remove(SystemFile("ZQV Audit Prefs"));
  m_now += 10;
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 1);
  m_now += 5;
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 0);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("B"), 0), 2);
}

TEST_F(PrefsTest, DebugLevelComesFromThePreference) {
  const struct {
    const char* line;  // null: no "DebugLevel" at all
    int expected;
  } cases[] = {
      {R"(DebugLevel="  warning  ")", dlWarning},
      {R"(DebugLevel="FULL")", dlFull},
      {R"(DebugLevel="None")", dlNone},
      {R"(DebugLevel="Loud")", dlInfo},
      {"DebugLevel=3", dlInfo},
      {nullptr, dlNone},
  };
  for (const auto& c : cases) {
    const std::string dir = zqvtest::MakeTempDir("prefs-level");
    Put(dir + "/ZQV/ZQV Audit/1.0/ZQV Audit Prefs", FileText({"X=1", c.line ? c.line : "Y=2"}));
    clsPrefs prefs;
    prefs.SetRootSource([&dir, this](enumPrefsRoot root, XFileSpec* folder) {
      return folder->Set(UniString((root == prLocalFolder ? m_local : dir).c_str()));
    });
    g_intDebugLevel = dlInfo;
    prefs.LoadPrefs();
    EXPECT_EQ(g_intDebugLevel, c.expected) << (c.line ? c.line : "(none)");
  }
}

// Only "ZQV Audit " + a storable name is a list file: never the plug-in
// itself, the logs or the main file. A list that became empty loses its file.
TEST_F(PrefsTest, ListFilesBesideThePlugin) {
  Put(LocalFile("ZQV Audit_WIN.fmx"), "MZ\x01\x02");
  Put(LocalFile("ZQV Audit Colors"), kBom + "red\r\ngreen");
  Put(LocalFile("ZQV Audit Debug Log.txt"), "12:00:00 Err : line\n");
  Put(LocalFile("ZQV Audit Crash Log.txt"), "crash\n");
  Put(LocalFile("ZQV Audit Prefs"), FileText({"A=1"}));

  clsMultiVar files;
  m_prefs.GetLocalListPrefFiles(&files);
  ASSERT_EQ(files.Count(), 1u);
  EXPECT_EQ(U8(files.begin()->GetName()), "ZQV Audit Colors");
  clsMultiVar::const_iterator prefName;
  ASSERT_TRUE(files.begin()->GetArrayValue()->GetVar(UniString("PrefName"), prefName));
  EXPECT_EQ(U8(prefName->GetStringValue()), "Colors");

  EXPECT_EQ(Items(m_prefs.GetPref(UniString("colors"), clsSingleVar())),
            (std::vector<std::string>{"red", "green"}));
  EXPECT_FALSE(m_prefs.PrefExists(UniString("Debug Log.txt")));
  EXPECT_FALSE(m_prefs.PrefExists(UniString("_WIN.fmx")));

  // A new list goes to the system folder; an unchanged one is not rewritten.
  const fs::file_time_type dated = SetModTime(LocalFile("ZQV Audit Colors"), -400000000);
  m_prefs.SetListPref(UniString("Sizes"), UniString("S\rM\nL"));
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Sizes")), kBom + "S" + kEnd + "M" + kEnd + "L");
  EXPECT_TRUE(fs::last_write_time(LocalFile("ZQV Audit Colors")) == dated);
  EXPECT_EQ(Read(LocalFile("ZQV Audit Prefs")), FileText({"A=1"}));

  m_prefs.SetListPref(UniString("Colors"), UniString(""));
  m_prefs.SetListPref(UniString("Sizes"), UniString("XL"));
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_FALSE(fs::exists(LocalFile("ZQV Audit Colors")));
  EXPECT_EQ(Read(SystemFile("ZQV Audit Sizes")), kBom + "XL");
  EXPECT_EQ(Read(LocalFile("ZQV Audit_WIN.fmx")), "MZ\x01\x02");
  EXPECT_EQ(Read(LocalFile("ZQV Audit Debug Log.txt")), "12:00:00 Err : line\n");
  EXPECT_EQ(Read(LocalFile("ZQV Audit Crash Log.txt")), "crash\n");
}

// List files this store never loaded or wrote are left alone, also when a
// preference of that name is no list.
TEST_F(PrefsTest, SaveTouchesOnlyItsOwnListFiles) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1"}));
  m_prefs.LoadPrefs();
  Put(SystemFile("ZQV Audit Later"), "x");  // appears after the load
  m_prefs.SetStringPref(UniString("Later"), UniString("text"));
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Later")), "x");
}

// ------------------------------------------------------------------ mends

TEST_F(PrefsTest, TextValuesRoundTrip) {
  const char* const values[] = {"a;b",        "a,b", "back\\slash", "say \"hi\" now",
                                "trailing\\", "\\",  "x=y",         "{not an array}",
                                "$dollar",    "123", "it's"};
  int i = 0;
  for (const char* value : values)
    m_prefs.SetStringPref(UniString(("V" + std::to_string(i++)).c_str()), UniString(value));
  m_prefs.SetStringPref(UniString("Last"), UniString("end"));
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");

  clsPrefs fresh;
  Attach(fresh);
  i = 0;
  for (const char* value : values) {
    const clsSingleVar read = fresh.GetPref(UniString(("V" + std::to_string(i++)).c_str()), clsSingleVar());
    EXPECT_EQ(read.GetType(), pvtString) << value;
    EXPECT_EQ(U8(read.GetStringValue()), value);
  }
  EXPECT_EQ(U8(fresh.GetPref(UniString("Last"), clsSingleVar()).GetStringValue()), "end");
}

TEST_F(PrefsTest, BadLineLosesOnlyItself) {
  Put(SystemFile("ZQV Audit Prefs"),
      FileText({R"(DebugLevel="Error")", "A=1", R"(B="unterminated)", "D={x=1", "C=3", "", "  ", "A=9", "E=5"}));
  ScopedLogCapture log(dlError);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 1);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("C"), 0), 3);
  EXPECT_FALSE(m_prefs.PrefExists(UniString("B")));
  EXPECT_FALSE(m_prefs.PrefExists(UniString("D")));
  EXPECT_NE(log.All().find("Error Parsing Prefs: "), std::string::npos) << log.All();

  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("E"), 0), 5);
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), FileText({R"(DebugLevel="Error")", "A=1", "C=3", "E=5"}));
}

// A file with lines that cannot be read is told once per run, after the
// file's own debug level holds, by line numbers and names, never by content;
// before it is written again it is copied once beside it, permissions and all.
TEST_F(PrefsTest, LinesThatCannotBeReadAreToldAndKeptInACopy) {
  const std::string binary = std::string("\xFF\xFE") + "zz-binary-zz" + std::string(1, '\0') + "qq-after-nul";
  const std::string original = FileText({R"(DebugLevel="Error")", "A=1", binary, R"(AdminPassword="hunter2-secret)",
                                         "B=2", "A=9", std::string("Key=\"cut-") + "\xC3" + "off\"", "C=3"});
  Put(SystemFile("ZQV Audit Prefs"), original);
  fs::permissions(SystemFile("ZQV Audit Prefs"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::perms mode = fs::status(SystemFile("ZQV Audit Prefs")).permissions();
  const std::string told =
      " has lines that could not be read and are not in use: line 3, line 4 (AdminPassword), line 6 (A), line 7 "
      "(Key). The file as it was is kept beside it as \"Damaged ZQV Audit Prefs\".";

  ScopedLogCapture log(dlNone);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 1);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("B"), 0), 2);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("C"), 0), 3);
  const std::string notice = U8(m_prefs.TakeNotices());
  EXPECT_EQ(AfterPath(notice, "ZQV Audit Prefs"), told) << notice;
  EXPECT_EQ(U8(m_prefs.TakeNotices()), "");
  EXPECT_NE(log.All().find("Error Parsing Prefs: " + notice), std::string::npos) << log.All();
  EXPECT_EQ(Read(SystemFile("Damaged ZQV Audit Prefs")), original);
  EXPECT_EQ(fs::status(SystemFile("Damaged ZQV Audit Prefs")).permissions(), mode);

  // Read again (a list file appeared), and in a new run: told again only in
  // the new run, and never copied twice.
  Put(SystemFile("ZQV Audit Colors"), "red");
  m_now += 15;
  m_prefs.LoadPrefs();
  EXPECT_EQ(U8(m_prefs.TakeNotices()), "");
  m_prefs.BeginRun();
  m_prefs.LoadPrefs();
  EXPECT_EQ(U8(m_prefs.TakeNotices()), notice);
  for (const char* part : {"hunter2", "zz-binary", "qq-after", "cut-"}) {
    EXPECT_EQ(log.All().find(part), std::string::npos) << part;
    EXPECT_EQ(notice.find(part), std::string::npos) << part;
  }

  m_prefs.SetIntegerPref(UniString("D"), 4);
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")),
            FileText({R"(DebugLevel="Error")", "A=1", "B=2", "C=3", "D=4"}));
  EXPECT_EQ(Read(SystemFile("Damaged ZQV Audit Prefs")), original);
  EXPECT_FALSE(fs::exists(SystemFile("Damaged ZQV Audit Prefs 2")));

  // A later damage of another content gets a copy of its own.
  Put(SystemFile("ZQV Audit Prefs"), FileText({"E=5", "E=6"}));
  m_now += 15;
  m_prefs.LoadPrefs();
  EXPECT_NE(U8(m_prefs.TakeNotices()).find("line 2 (E). The file as it was is kept beside it as \"Damaged ZQV Audit Prefs 2\"."),
            std::string::npos);
}

// A file there but not readable at all (a folder in its place, refused) is
// told with the reason; its set stays as it was and it is never written over.
TEST_F(PrefsTest, FileThatCannotBeReadIsToldAndNeverWrittenOver) {
  const struct {
    const char* what;
    const char* file;  // the one that cannot be read
    bool folder;       // a folder in its place, else its opening is refused
  } cases[] = {
      {"a folder in the preferences file's place", "ZQV Audit Prefs", true},
      {"a preferences file that may not be read", "ZQV Audit Prefs", false},
      {"a list file that may not be read", "ZQV Audit Colors", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(m_system);
    Put(SystemFile("ZQV_Audit Prefs"), FileText({"Old=1"}));  // never read while the new name is there
    if (c.folder) {
      fs::create_directories(SystemFile(c.file) + "/inside");
    } else {
      Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1"}));
      Put(SystemFile("ZQV Audit Colors"), "red");
    }
    clsPrefs prefs;
    Attach(prefs);
    std::string notice, error;
    {
      XScopedReadRefusal refused(c.folder ? "none" : c.file);
      prefs.LoadPrefs();
      notice = U8(prefs.TakeNotices());
      prefs.SetListPref(UniString("Colors"), UniString("blue\ngreen"));
      error = U8(prefs.SavePrefs());
    }
    EXPECT_FALSE(prefs.PrefExists(UniString("Old")));
    const std::string after = AfterPath(notice, c.file);
    EXPECT_EQ(after.rfind(" could not be read (", 0), 0u) << notice;
    EXPECT_NE(after.find(c.folder ? "(a folder stands in its place)" : ")"), std::string::npos) << notice;
    EXPECT_EQ(after.substr(after.find(");")), "); its preferences are not in use, and it is not written over.");
    EXPECT_NE(error.find(std::string(c.file) + " could not be read, and is not written over."), std::string::npos)
        << error;
    if (c.folder) {
      EXPECT_TRUE(fs::is_directory(SystemFile(c.file) + "/inside"));
    } else {
      EXPECT_EQ(Read(SystemFile("ZQV Audit Colors")), "red");
      EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), FileText({"A=1"}));
    }
  }
}

TEST_F(PrefsTest, DebugLevelNonePersists) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({R"(DebugLevel="Info")"}));
  m_prefs.LoadPrefs();
  ASSERT_EQ(g_intDebugLevel, dlInfo);
  g_intDebugLevel = dlNone;
  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), kBom);

  g_intDebugLevel = dlResult;
  clsPrefs fresh;
  Attach(fresh);
  fresh.LoadPrefs();
  EXPECT_EQ(g_intDebugLevel, dlNone);

  // An empty set makes no new file.
  const std::string elsewhere = zqvtest::MakeTempDir("prefs-empty");
  clsPrefs empty;
  empty.SetRootSource(
      [&elsewhere](enumPrefsRoot, XFileSpec* folder) { return folder->Set(UniString(elsewhere.c_str())); });
  g_intDebugLevel = dlNone;
  ASSERT_EQ(U8(empty.SavePrefs()), "");
  EXPECT_FALSE(fs::exists(elsewhere + "/ZQV Audit Prefs"));
  EXPECT_FALSE(fs::exists(elsewhere + "/ZQV/ZQV Audit/1.0/ZQV Audit Prefs"));
}

TEST_F(PrefsTest, FailedWriteIsAnsweredAndKeepsTheOldFile) {
  const std::string before = FileText({R"(DebugLevel="Error")", "A=1"});
  Put(SystemFile("ZQV Audit Prefs"), before);
  m_prefs.LoadPrefs();
  m_prefs.SetIntegerPref(UniString("A"), 2);
  ScopedLogCapture log(dlError);
  std::string error;
  {
    XScopedWriteFailure full;
    error = U8(m_prefs.SavePrefs());
  }

  EXPECT_NE(error.find("Could not Save Prefs: "), std::string::npos) << error;
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), before);
  EXPECT_NE(log.All().find(error), std::string::npos) << log.All();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(m_system)) names.push_back(entry.path().filename().u8string());
  EXPECT_EQ(names, (std::vector<std::string>{"ZQV Audit Prefs"}));

  ASSERT_EQ(U8(m_prefs.SavePrefs()), "");
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), FileText({R"(DebugLevel="Error")", "A=2"}));
}

TEST_F(PrefsTest, FileDatedAheadDoesNotStopReloads) {
  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=1"}));
  SetModTime(SystemFile("ZQV Audit Prefs"), 365 * 86400);
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 1);

  Put(SystemFile("ZQV Audit Prefs"), FileText({"A=2"}));
  SetModTime(SystemFile("ZQV Audit Prefs"), -60);
  m_now += 15;
  EXPECT_EQ(m_prefs.GetIntegerPref(UniString("A"), 0), 2);
}

TEST_F(PrefsTest, ValueWithLineBreakIsRefusedNotCorrupted) {
  m_prefs.SetStringPref(UniString("Two"), UniString("line one\rline two"));
  m_prefs.SetIntegerPref(UniString("After"), 4);
  const std::string error = U8(m_prefs.SavePrefs());
  EXPECT_NE(error.find("Two"), std::string::npos) << error;
  EXPECT_EQ(Read(SystemFile("ZQV Audit Prefs")), FileText({"After=4"}));
}

}  // namespace
