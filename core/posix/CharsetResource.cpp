// The charset table resources of this build are compiled in: resource 128 +
// charset, in the same big-endian record format as on every other build.
#include "core/CharsetResource.h"
#include "core/posix/CharsetTables.h"

bool GetCharsetResource(int charset, stcCharsetResource* resource) {
  if (!resource) return false;
  for (int i = 0; i < g_intBuiltinCharsetTableCount; ++i) {
    stcBuiltinCharsetTable const& table = g_udtBuiltinCharsetTables[i];
    if (table.intResourceID == 128 + charset) {
      resource->bytData = table.bytData;
      resource->intSize = table.intSize;
      return true;
    }
  }
  return false;
}
