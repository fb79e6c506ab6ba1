// GetFrontDatabaseLocation: the location of the database file in front in the
// host, read through the host calculation "Get(FilePath)" of the call in progress.
#include "core/HostText.h"
#include "files/XFileSpec.h"
#include "sdk/FMXCallRecord.h"
#include "sdk/FMXExprEnv.h"
#include "core/HostCall.h"

namespace {

// Set while the host's answer is parsed: a relative answer would otherwise be
// resolved by asking the host again, without end.
bool m_bolResolvingFrontDatabase = false;

class XResolvingGuard {
 public:
  XResolvingGuard() { m_bolResolvingFrontDatabase = true; }
  ~XResolvingGuard() { m_bolResolvingFrontDatabase = false; }
  XResolvingGuard(const XResolvingGuard&) = delete;
  XResolvingGuard& operator=(const XResolvingGuard&) = delete;
};

}  // namespace

XFileSpec GetFrontDatabaseLocation() {
  XFileSpec location;
  fmx::ExternCallRecord* record = gFMX_ExternCallPtr;
  if (!record || !record->currentEnv || m_bolResolvingFrontDatabase) return location;

  fmx::ExprEnvAutoPtr environment;
  if (record->currentEnv(environment.get()) != 0) return location;
  fmx::TextAutoPtr calculation;
  calculation->Assign("Get(FilePath)");
  fmx::DataAutoPtr result;
  if (environment->Evaluate(*calculation, *result) != 0) return location;

  const UniString path = ExtractFromFMXText(result->GetAsText());
  XResolvingGuard guard;
  location.Set(path);
  return location;
}
