// The test build offers every file function: it chooses them when the module
// is loaded, before the shell registers its functions (the product chooses
// none).
#include "filefuncs/FileFuncModule.h"

namespace {

struct XChooseAllFileFunctions {
  XChooseAllFileFunctions() { ChooseFileFuncs(kAllFileFuncs); }
} g_udtChooseAllFileFunctions;

}  // namespace
