// GoogleTest support for dialog tests on the headless back end (header only; only
// test programs include it).
//
// DWDialogTest chooses a fresh headless back end for each test and makes a driver
// whose failures fail the test. Queue the scripts with driver.Expect(...) before
// running the dialog; TearDown reports every script that was never played.
#pragma once

#include <gtest/gtest.h>

#include "dynwin/DWBackEnd.h"
#include "dynwin/mem/DWMemBackEnd.h"
#include "tests/support/DWMemDriver.h"

// Sends the driver's failures to the running test.
inline void DWReportToGTest(XDWDialogDriver& driver) {
  driver.SetFailureHandler([](const std::string& message) { ADD_FAILURE() << message; });
}

class DWDialogTest : public testing::Test {
 protected:
  DWDialogTest() : m_udtUse(backEnd), driver(backEnd) { DWReportToGTest(driver); }
  void TearDown() override { driver.Finish(); }

  XDWMemBackEnd backEnd;

 private:
  XDWScopedBackEnd m_udtUse;

 protected:
  XDWMemDriver driver;
};
