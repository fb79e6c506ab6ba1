// The secret key store of the Windows build (see core/win/SecretKeyStore.cpp).
#pragma once

#include <memory>
#include <string>

#include "core/SecretKeyStore.h"

// The store whose key lives in "ZQV\ZQV Audit\Secret Key" below the given
// folder; the platform's store is this over the user's local application data
// folder. Tests give a folder of their own (the system's folders are shared by
// every process of the user).
std::unique_ptr<XSecretKeyStore> CreateProtectedKeyStore(const std::wstring& baseFolder);
