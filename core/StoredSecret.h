// Stored secrets: the values of password preferences as the preferences
// files keep them.
//
// A secret is sealed with authenticated encryption (XSalsa20-Poly1305) under a
// random key of this user that lives outside the preferences files (see
// SecretKeyStore.h). The stored form is text, safe inside the value syntax of
// the preferences files: the version prefix "zqvs1:" and the URL-safe base64
// (no padding) of a random nonce followed by the sealed bytes; it holds no
// ";", backslash or quote. Sealing the same text twice gives two different
// stored forms.
#pragma once

#include "core/AnsiString.h"
#include "core/UniString.h"

// The version prefix of the stored form.
inline constexpr char kStoredSecretPrefix[] = "zqvs1:";

// Seals plain into *stored (an empty text stays empty), making the user's key
// on first use. Answers an error text, empty on success; on failure *stored is
// empty.
UniString EncryptSecret(const AnsiString& plain, AnsiString* stored);

// Opens a stored form into *plain. A value without the prefix is answered
// unchanged, so that a value written by hand still reads. A value with the
// prefix that cannot be opened here (no key, another key, a body that is not
// well formed or was changed) answers the reason and an empty *plain: it is
// never taken for the secret itself.
UniString DecryptSecret(const AnsiString& stored, AnsiString* plain);

// The same, for callers that need no reason: the stored form of a value, and
// the value of a stored form. A failure answers an empty text and writes its
// reason (never the secret) to the debug log at level Error.
AnsiString EncryptPassword(const AnsiString& plain);
AnsiString DecryptPassword(const AnsiString& stored);
