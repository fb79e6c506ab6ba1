// The Windows key store: the key sealed for this user by the system's data
// protection, in "ZQV\ZQV Audit\Secret Key" below the local application data
// folder (here a folder of the test's own, see core/win/SecretKeyStore.h).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/StoredSecret.h"
#include "core/win/SecretKeyStore.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

std::string Str(const AnsiString& text) { return std::string(text.c_str(), text.Length()); }

// Installs a store for the scope of a test.
class XScopedStore {
 public:
  explicit XScopedStore(XSecretKeyStore* store) : m_previous(SetSecretKeyStore(store)) {}
  ~XScopedStore() { SetSecretKeyStore(m_previous); }

 private:
  XSecretKeyStore* m_previous;
};

}  // namespace

TEST(WinSecretKeyStore, KeepsOneSealedKeyAndNeverReplacesIt) {
  const fs::path base = fs::u8path(zqvtest::MakeTempDir("appdata"));
  const fs::path file = base / "ZQV" / "ZQV Audit" / "Secret Key";
  std::unique_ptr<XSecretKeyStore> store = CreateProtectedKeyStore(base.wstring());
  XScopedStore installed(store.get());
  unsigned char key[XSecretKeyStore::kKeyBytes];

  // Reading makes no key.
  EXPECT_NE(store->GetKey(key, false), UniString());
  EXPECT_FALSE(fs::exists(file));

  // The secrets use it: sealed in one call, opened in another.
  const AnsiString stored = EncryptPassword(AnsiString("s3cret"));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Str(DecryptPassword(stored)), "s3cret");
  // The file holds the key sealed, never the key itself.
  unsigned char again[XSecretKeyStore::kKeyBytes];
  ASSERT_EQ(store->GetKey(key, true), UniString());
  ASSERT_EQ(store->GetKey(again, true), UniString());
  EXPECT_EQ(std::memcmp(key, again, sizeof key), 0);  // made once, then kept
  std::ifstream sealed(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(sealed)), std::istreambuf_iterator<char>());
  sealed.close();
  EXPECT_GT(bytes.size(), sizeof key);
  EXPECT_EQ(bytes.find(std::string(reinterpret_cast<const char*>(key), sizeof key)), std::string::npos);
  // No file of a temporary name is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);

  // A damaged key file is reported and never replaced.
  {
    std::ofstream damaged(file, std::ios::binary | std::ios::trunc);
    damaged << "short";
  }
  EXPECT_NE(store->GetKey(key, true), UniString());
  EXPECT_EQ(Str(EncryptPassword(AnsiString("s3cret"))), "");
  EXPECT_EQ(fs::file_size(file), 5u);
}
