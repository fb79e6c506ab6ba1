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

// Opens a stored form into *plain. A value that is not in the stored form
// (no prefix, or no well-formed body after it) is answered unchanged, so that
// a value written by hand still reads. A stored form that this user's key does
// not open answers an error text and an empty *plain.
UniString DecryptSecret(const AnsiString& stored, AnsiString* plain);

// The preferences store's calls for a text preference whose name contains
// "password": the stored form of a value, and the value of a stored form.
// A failure answers an empty text and writes its reason (never the secret)
// to the debug log at level Error.
AnsiString EncryptPassword(const AnsiString& plain);
AnsiString DecryptPassword(const AnsiString& stored);
