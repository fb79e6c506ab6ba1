// The Windows bodies of core's small system services: the debug log's named
// mutex and the system's random source.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

#include "core/DebugLock.h"
#include "core/MTRand.h"
#include "core/win/DebugLock.h"

namespace {

// Whether another thread can take the lock at once.
bool FreeForAnotherThread(XDebugLock& lock) {
  bool taken = false;
  std::thread other([&] {
    taken = lock.TryEnter();
    if (taken) lock.Leave();
  });
  other.join();
  return taken;
}

}  // namespace

TEST(WinDebugLock, IsOneNamedMutexForEveryLockOfTheName) {
  // The test main gives this process a name of its own.
  EXPECT_EQ(DebugLockName(), L"com.zqv.ZQV_Audit.DebugLock." + std::to_wstring(GetCurrentProcessId()));
  std::unique_ptr<XDebugLock> first = XDebugLock::Create();
  std::unique_ptr<XDebugLock> second = XDebugLock::Create();
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->TryEnter());
  EXPECT_FALSE(first->TryEnter());  // the owner's second attempt fails too
  EXPECT_FALSE(FreeForAnotherThread(*second));
  // The system sees the name taken.
  HANDLE named = OpenMutexW(SYNCHRONIZE, FALSE, DebugLockName().c_str());
  ASSERT_NE(named, nullptr);
  first->Leave();
  EXPECT_TRUE(FreeForAnotherThread(*second));
  CloseHandle(named);
}

TEST(WinDebugLock, ALockWhoseOwnerEndedIsFreeAgain) {
  std::unique_ptr<XDebugLock> survivor = XDebugLock::Create();
  ASSERT_TRUE(survivor);
  std::thread owner([] {
    // The owner ends while it holds the mutex (as a process that crashed
    // while writing a line); its object is never destroyed.
    XDebugLock* lost = XDebugLock::Create().release();
    ASSERT_TRUE(lost && lost->TryEnter());
  });
  owner.join();
  EXPECT_TRUE(survivor->TryEnter());
  survivor->Leave();
}

TEST(WinRandomSeed, TheSystemSourceFillsEveryWord) {
  std::uint32_t first[624] = {}, second[624] = {};
  ASSERT_TRUE(ReadSystemRandomWords(first, 624));
  ASSERT_TRUE(ReadSystemRandomWords(second, 624));
  EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
  int zeros = 0;
  for (std::uint32_t word : first) zeros += word == 0;
  EXPECT_LT(zeros, 3);
}
