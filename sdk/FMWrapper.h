// The whole host SDK layer in one include.
#pragma once

#include "sdk/FMXAutoPtr.h"
#include "sdk/FMXBinaryData.h"
#include "sdk/FMXCallRecord.h"
#include "sdk/FMXData.h"
#include "sdk/FMXDateTime.h"
#include "sdk/FMXExport.h"
#include "sdk/FMXExprEnv.h"
#include "sdk/FMXFixPt.h"
#include "sdk/FMXHostBridge.h"
#include "sdk/FMXText.h"
#include "sdk/FMXTypes.h"
