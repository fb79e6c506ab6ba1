// The part of a recording host bridge that every suite shares: it installs
// itself as the host bridge for its lifetime and keeps the external functions
// that the plug-in registers, as the host keeps them. Each suite extends it
// with what it records and answers.
#pragma once

#include <string>
#include <vector>

#include "sdk/FMXHostBridge.h"
#include "sdk/FMXText.h"

namespace zqvtest {

// One registered function as the host keeps it.
struct stcRegistration {
  fmx::int16 id = 0;
  std::string name;
  std::string prototype;
  fmx::int16 minArgs = 0;
  fmx::int16 maxArgs = 0;
  fmx::uint32 flags = 0;
  fmx::ExtPluginType callback = nullptr;
};

class XRecordingBridge : public fmx::HostBridge {
 public:
  XRecordingBridge() { fmx::SetHostBridge(this); }
  ~XRecordingBridge() override {
    if (fmx::GetHostBridge() == this) fmx::SetHostBridge(nullptr);
  }
  XRecordingBridge(const XRecordingBridge&) = delete;
  XRecordingBridge& operator=(const XRecordingBridge&) = delete;

  std::vector<stcRegistration> registered;  // in the order of registration
  fmx::int16 refuseID = -1;                 // this registration answers 1210

 protected:
  // Keeps a registration; refuseID is refused with 1210.
  fmx::errcode Keep(fmx::int16 functionId, const fmx::Text& functionName, const fmx::Text& functionPrototype,
                    fmx::int16 minArgs, fmx::int16 maxArgs, fmx::uint32 compatibleFlags,
                    fmx::ExtPluginType callback) {
    if (functionId == refuseID) return 1210;
    registered.push_back({functionId, functionName.GetUTF8(), functionPrototype.GetUTF8(), minArgs, maxArgs,
                          compatibleFlags, callback});
    return 0;
  }
};

}  // namespace zqvtest
