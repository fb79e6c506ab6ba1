// Platform seam: where this user's key for the stored secrets is kept.
//
// The key never lives in the preferences files it protects. On POSIX it is a
// file of mode 0600 in the plug-in's own preferences folder; another platform
// can keep it behind the system's own protection instead.
#pragma once

#include <memory>

#include "core/UniString.h"

class XSecretKeyStore {
 public:
  enum { kKeyBytes = 32 };

  virtual ~XSecretKeyStore() = default;
  // Puts this user's key into key[0..kKeyBytes). When there is none yet and
  // create is set, makes a new random key and keeps it first. Answers an
  // error text, empty on success.
  virtual UniString GetKey(unsigned char* key, bool create) = 0;
};

// The platform's store.
std::unique_ptr<XSecretKeyStore> CreatePlatformSecretKeyStore();

// Installs the store the secrets use (not owned; null puts the platform's
// store back) and answers the one installed before (null for the platform's).
XSecretKeyStore* SetSecretKeyStore(XSecretKeyStore* store) noexcept;
