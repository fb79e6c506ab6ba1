// The POSIX key store: a private key file in the plug-in's preferences folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/SecretKeyStore.h"
#include "core/StoredSecret.h"

namespace {

std::string Str(const AnsiString& text) { return std::string(text.c_str(), text.Length()); }

}  // namespace

TEST(StoredSecret, PlatformStoreKeepsAPrivateKeyFileInThePreferencesFolder) {
  const std::string folder = std::string(std::getenv("XDG_CONFIG_HOME")) + "/ZQV/ZQV Audit";
  const std::string path = folder + "/Secret Key";
  std::remove(path.c_str());

  std::unique_ptr<XSecretKeyStore> store = CreatePlatformSecretKeyStore();
  unsigned char key[XSecretKeyStore::kKeyBytes];
  // Reading makes no key.
  EXPECT_NE(store->GetKey(key, false), UniString());
  struct stat info;
  EXPECT_NE(stat(path.c_str(), &info), 0);

  // The secrets use it: sealed in one call, opened in another.
  const AnsiString stored = EncryptPassword(AnsiString("s3cret"));
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, XSecretKeyStore::kKeyBytes);
  EXPECT_EQ(Str(DecryptPassword(stored)), "s3cret");

  unsigned char again[XSecretKeyStore::kKeyBytes];
  ASSERT_EQ(store->GetKey(key, true), UniString());
  ASSERT_EQ(store->GetKey(again, true), UniString());
  EXPECT_EQ(std::memcmp(key, again, sizeof key), 0);  // made once, then kept

  // A damaged key file is reported and never replaced.
  {
    std::ofstream damaged(path, std::ios::binary | std::ios::trunc);
    damaged << "short";
  }
  EXPECT_NE(store->GetKey(key, true), UniString());
  EXPECT_EQ(Str(EncryptPassword(AnsiString("s3cret"))), "");
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 5);
  std::remove(path.c_str());
}
