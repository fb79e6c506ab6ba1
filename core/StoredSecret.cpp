/*
 * Seals and opens short secrets with libsodium's secretbox under this user's key, taken from the
 * installed key store or, when none is installed, the platform's. EncryptSecret draws a random
 * nonce, seals the text, and writes kStoredSecretPrefix followed by URL-safe unpadded base64 of
 * the nonce, the tag and the ciphertext. DecryptSecret reverses this, and passes through unchanged
 * any text that lacks the prefix. The key is loaded anew on each call into an XSecretKey, and it
 * and the byte buffers are wiped when they go. EncryptPassword and DecryptPassword wrap the two
 * functions, log any error and return only the text.
 */
#include "core/StoredSecret.h"

#include <sodium.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/DebugLog.h"
#include "core/SecretKeyStore.h"

namespace {

UniString Text(const char* text) { return UniString(text, 1, -1); }

constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
// sizeof counts the array's closing 0, hence the minus 1.
constexpr std::size_t kPrefixLength = sizeof kStoredSecretPrefix - 1;
// Each sealed secret is this many bytes longer than its text: a 24-byte nonce and a 16-byte tag,
// 40 in all.
constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

// The store writes straight into the buffer secretbox reads its key from, so the two sizes must
// agree.
static_assert(XSecretKeyStore::kKeyBytes == crypto_secretbox_KEYBYTES, "key size");

XSecretKeyStore* m_udtSecretKeyStore = nullptr;

XSecretKeyStore* ActiveStore() {
  if (m_udtSecretKeyStore != nullptr) return m_udtSecretKeyStore;
  // Made on first need and kept for the process; a null result is caught in Load.
  static std::unique_ptr<XSecretKeyStore> platform = CreatePlatformSecretKeyStore();
  return platform.get();
}

// The key for the span of one call, wiped afterwards.
class XSecretKey {
 public:
  XSecretKey() = default;
  ~XSecretKey() { sodium_memzero(m_bytKey, sizeof m_bytKey); }
  XSecretKey(const XSecretKey&) = delete;
  XSecretKey& operator=(const XSecretKey&) = delete;

  UniString Load(bool create) {
    // secretbox and randombytes need the library initialised first; later calls return 1 without
    // redoing the work.
    if (sodium_init() < 0) return Text("The cryptographic library could not be initialised.");
    XSecretKeyStore* store = ActiveStore();
    if (store == nullptr) return Text("There is no store for the secret key.");
    return store->GetKey(m_bytKey, create);
  }
  const unsigned char* Bytes() const { return m_bytKey; }

 private:
  unsigned char m_bytKey[crypto_secretbox_KEYBYTES] = {};
};

// A byte buffer whose contents are wiped when it goes.
struct XWipedBytes {
  explicit XWipedBytes(std::size_t size) : vecBytes(size) {}
  ~XWipedBytes() {
    if (!vecBytes.empty()) sodium_memzero(vecBytes.data(), vecBytes.size());
  }
  std::vector<unsigned char> vecBytes;
};

}  // namespace

XSecretKeyStore* SetSecretKeyStore(XSecretKeyStore* store) noexcept {
  XSecretKeyStore* previous = m_udtSecretKeyStore;
  m_udtSecretKeyStore = store;
  return previous;
}

UniString EncryptSecret(const AnsiString& plain, AnsiString* stored) {
  if (stored == nullptr) return Text("Output Secret is NULL.");
  *stored = AnsiString();
  // An empty text is stored as an empty text, without the key being loaded or made.
  if (plain.Length() == 0) return UniString();
  try {
    XSecretKey key;
    // true: the first encryption makes the key; DecryptSecret passes false and never makes one.
    UniString error = key.Load(true);
    if (error.IsNotEmpty()) return error;

    const std::size_t plainLength = static_cast<std::size_t>(plain.Length());
    // The nonce comes first, then the tag and the ciphertext: a 5-byte password gives 45 bytes.
    XWipedBytes sealed(kOverhead + plainLength);
    unsigned char* nonce = sealed.vecBytes.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.c_str()), plainLength, nonce,
                          key.Bytes());

    // The encoded length includes base64's closing 0, which AnsiString(text.data()) stops at; 45
    // bytes take 60 characters.
    std::vector<char> text(kPrefixLength + sodium_base64_ENCODED_LEN(sealed.vecBytes.size(), kBase64Variant));
    std::memcpy(text.data(), kStoredSecretPrefix, kPrefixLength);
    sodium_bin2base64(text.data() + kPrefixLength, text.size() - kPrefixLength, sealed.vecBytes.data(),
                      sealed.vecBytes.size(), kBase64Variant);
    *stored = AnsiString(text.data());
    if (stored->Length() == 0) return Text("Could not allocate memory for the Secret.");
    return UniString();
  } catch (const std::bad_alloc&) {
    *stored = AnsiString();
    return Text("Could not allocate memory for the Secret.");
  }
}

UniString DecryptSecret(const AnsiString& stored, AnsiString* plain) {
  if (plain == nullptr) return Text("Output Secret is NULL.");
  const char* text = stored.c_str();
  const std::size_t length = static_cast<std::size_t>(stored.Length());
  // A value that EncryptSecret did not seal reads back as itself.
  if (length < kPrefixLength || std::memcmp(text, kStoredSecretPrefix, kPrefixLength) != 0) {
    *plain = stored;
    return UniString();
  }
  *plain = AnsiString();
  try {
    const char* body = text + kPrefixLength;
    const std::size_t bodyLength = length - kPrefixLength;
    const UniString malformed = Text("The stored secret is not well formed.");
    // (40 * 4 + 2) / 3 = 54 characters, the shortest body that can carry 40 bytes.
    if (bodyLength < (kOverhead * 4 + 2) / 3) return malformed;  // too short for the nonce and the tag
    XWipedBytes sealed(bodyLength);  // base64 never decodes to more bytes than it has
    std::size_t sealedLength = 0;
    const char* end = nullptr;
    // end must reach the body's end, so trailing characters are rejected; the decoded size is
    // checked again against the overhead.
    if (sodium_base642bin(sealed.vecBytes.data(), sealed.vecBytes.size(), body, bodyLength, nullptr,
                          &sealedLength, &end, kBase64Variant) != 0 ||
        end != body + bodyLength || sealedLength < kOverhead)
      return malformed;

    XSecretKey key;
    UniString error = key.Load(false);
    if (error.IsNotEmpty()) return error;

    const std::size_t plainLength = sealedLength - kOverhead;
    XWipedBytes opened(plainLength + 1);  // and a closing 0
    const unsigned char* nonce = sealed.vecBytes.data();
    // A wrong key and altered bytes fail alike; the tag is checked before anything is written out.
    if (crypto_secretbox_open_easy(opened.vecBytes.data(), nonce + crypto_secretbox_NONCEBYTES,
                                   sealedLength - crypto_secretbox_NONCEBYTES, nonce, key.Bytes()) != 0)
      return Text("The stored secret cannot be opened with this user's key.");
    // AnsiString reads up to the first 0, so a secret holding a 0 byte comes back cut there.
    opened.vecBytes[plainLength] = 0;
    *plain = AnsiString(opened.vecBytes.data());
    return UniString();
  } catch (const std::bad_alloc&) {
    *plain = AnsiString();
    return Text("Could not allocate memory for the Secret.");
  }
}

AnsiString EncryptPassword(const AnsiString& plain) {
  AnsiString stored;
  const UniString error = EncryptSecret(plain, &stored);
  // Only the log sees the error; the result is then empty.
  if (error.IsNotEmpty()) DebugOutput(dlError, Text("EncryptPassword: ") + error);
  return stored;
}

AnsiString DecryptPassword(const AnsiString& stored) {
  AnsiString plain;
  const UniString error = DecryptSecret(stored, &plain);
  // An unprefixed value comes back as stored, and a failed one comes back empty.
  if (error.IsNotEmpty()) DebugOutput(dlError, Text("DecryptPassword: ") + error);
  return plain;
}
