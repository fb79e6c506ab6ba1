// The scripted user of the test build's windows (ZQV_TEST_USER; see
// TestUser.cpp for the lines of its file).
#pragma once

#include "core/UniString.h"

// What went wrong so far, one line each (CR between them), then the number
// of scripts still waiting for their window (modal, then of the event
// pump); empty when all went as scripted; "no test user" when the variable
// named no file at load.
UniString TestUserReport();
