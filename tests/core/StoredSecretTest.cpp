/*
 * Tests the stored-secret functions, which turn a secret into a prefixed text form and back using
 * a key from the installed key store. XFixedKeyStore hands out a key made of one repeated byte, or
 * fails with a message. XScopedStore installs a store for one scope and then puts back the store
 * it replaced. The tests cover round trips, values without the prefix, damaged stored forms, a
 * wrong key, tampering and a failing store.
 */
#include "core/StoredSecret.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/SecretKeyStore.h"

namespace {

// Builds the copy from c_str() and Length() together, so every byte of the text is compared.
std::string Str(const AnsiString& text) { return std::string(text.c_str(), text.Length()); }

// A key store with a fixed key, or one that fails.
class XFixedKeyStore : public XSecretKeyStore {
 public:
  explicit XFixedKeyStore(unsigned char fill, bool fail = false) : m_fill(fill), m_fail(fail) {}
  // On success it fills all kKeyBytes of the key with the fill byte and returns an empty
  // UniString, which the callers treat as success. On failure it returns its message and leaves
  // the key untouched.
  UniString GetKey(unsigned char* key, bool /*create*/) override {
    if (m_fail) return UniString("No key here.");
    std::memset(key, m_fill, kKeyBytes);
    return UniString();
  }

 private:
  unsigned char m_fill;
  bool m_fail;
};

// Installs a store for the scope of a test.
class XScopedStore {
 public:
  // SetSecretKeyStore returns the store it replaces, and the destructor puts that store back, so
  // the nested scopes in the third test each end with the earlier store installed.
  explicit XScopedStore(XSecretKeyStore* store) : m_previous(SetSecretKeyStore(store)) {}
  ~XScopedStore() { SetSecretKeyStore(m_previous); }

 private:
  XSecretKeyStore* m_previous;
};

}  // namespace

TEST(StoredSecret, RoundTripsAndStoresNoPlainText) {
  XFixedKeyStore store(7);
  XScopedStore installed(&store);
  const char* const texts[] = {"s3cret",          "1234567890",   "with blanks and\ttabs",
                               "p;u\\n\"c't{}=$", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x94\x91",
                               "a",               "password"};
  for (const char* text : texts) {
    const AnsiString stored = EncryptPassword(AnsiString(text));
    const std::string form = Str(stored);
    EXPECT_EQ(form.rfind(kStoredSecretPrefix, 0), 0u) << form;
    // Safe inside the value syntax of the preferences files.
    EXPECT_EQ(form.find_first_of(";\\\"' {}=\r\n"), std::string::npos) << form;
    // A short text such as "a" could appear in the encoded form by chance, so only texts of six or
    // more bytes are checked for absence.
    if (std::strlen(text) >= 6) {
      EXPECT_EQ(form.find(text), std::string::npos) << form;
    }
    EXPECT_EQ(Str(DecryptPassword(stored)), text);
    EXPECT_NE(Str(EncryptPassword(AnsiString(text))), form);  // a fresh nonce each time
  }
  // An empty secret maps to an empty text in both directions, with no prefix added.
  EXPECT_EQ(Str(EncryptPassword(AnsiString(""))), "");
  EXPECT_EQ(Str(DecryptPassword(AnsiString(""))), "");
}

// A value written by hand (no prefix) reads as it is; a value with the prefix
// is a stored form and never reads as the secret when it cannot be opened.
TEST(StoredSecret, HandWrittenValuesReadAsTheyAreDamagedStoredFormsAreRefused) {
  XFixedKeyStore store(7);
  XScopedStore installed(&store);
  // Each of these differs from a stored form by a missing separator, a leading blank or letter
  // case. Each reads back as itself with no error.
  for (const char* text : {"hand written", "zqvs1", "zqvs:AAAA", " zqvs1:AAAA",
                           "ZQVS1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}) {
    AnsiString plain;
    EXPECT_EQ(DecryptSecret(AnsiString(text), &plain), UniString()) << text;
    EXPECT_EQ(Str(plain), text);
  }
  // Each of these carries the prefix but has no payload, a short payload, characters outside
  // base64 or a payload of the wrong size. Each is refused, and the output is emptied even though
  // it held "before".
  for (const char* text : {"zqvs1:", "zqvs1:AAAA", "zqvs1:not*base64", "zqvs1:c2hvcnQ",
                           "zqvs1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}) {
    AnsiString plain("before");
    EXPECT_EQ(DecryptSecret(AnsiString(text), &plain), UniString("The stored secret is not well formed.")) << text;
    EXPECT_EQ(Str(plain), "");
  }
}

TEST(StoredSecret, WrongKeyTamperingAndMissingKeyFailCleanly) {
  AnsiString stored;
  {
    XFixedKeyStore store(7);
    XScopedStore installed(&store);
    // The stored form is made once under key byte 7 and then opened under the different stores of
    // the scopes below.
    ASSERT_EQ(EncryptSecret(AnsiString("s3cret"), &stored), UniString());
  }
  AnsiString plain("before");
  {
    XFixedKeyStore other(8);
    XScopedStore installed(&other);
    EXPECT_EQ(DecryptSecret(stored, &plain),
              UniString("The stored secret cannot be opened with this user's key."));
    EXPECT_EQ(Str(plain), "");
    EXPECT_EQ(Str(DecryptPassword(stored)), "");
  }
  {
    XFixedKeyStore store(7);
    XScopedStore installed(&store);
    std::string tampered = Str(stored);
    // Changes one character near the end of the stored form. The test asks only for some error,
    // not a particular message.
    char& last = tampered[tampered.size() - 2];
    last = last == 'A' ? 'B' : 'A';
    EXPECT_NE(DecryptSecret(AnsiString(tampered.c_str()), &plain), UniString());
    EXPECT_EQ(Str(plain), "");
  }
  {
    XFixedKeyStore failing(0, true);
    XScopedStore installed(&failing);
    // The key store's own message is returned unchanged, and the output is cleared on this failure
    // too.
    EXPECT_EQ(EncryptSecret(AnsiString("s3cret"), &plain), UniString("No key here."));
    EXPECT_EQ(Str(plain), "");
    EXPECT_EQ(Str(EncryptPassword(AnsiString("s3cret"))), "");  // never the plain text
    EXPECT_EQ(DecryptSecret(stored, &plain), UniString("No key here."));
  }
}
