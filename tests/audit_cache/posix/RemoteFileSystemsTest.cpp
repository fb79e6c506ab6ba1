// Which kinds of file system count as another machine's disk.
#include <gtest/gtest.h>

#include "audit/cache/posix/RemoteFileSystems.h"

TEST(RemoteFileSystems, NetworkFileSystemsAreRemoteAndLocalOnesAreNot) {
  struct stcCase {
    unsigned long type;
    bool remote;
  };
  const stcCase cases[] = {
      {0x6969UL, true},                // NFS
      {0xFF534D42UL, true},            // CIFS
      {0xFE534D42UL, true},            // SMB 2
      {0x517BUL, true},                // SMB
      {0x01021997UL, true},            // 9P
      {0xFFFFFFFFFF534D42UL, true},    // CIFS read as a negative signed word
      {0xEF53UL, false},               // ext2/3/4
      {0x01021994UL, false},           // tmpfs
      {0x9123683EUL, false},           // btrfs
      {0x58465342UL, false},           // XFS
      {0x794C7630UL, false},           // overlay
      {0x65735546UL, false},           // FUSE: could be anything, counts as local
  };
  for (const stcCase& c : cases) EXPECT_EQ(IsRemoteFileSystemType(c.type), c.remote) << std::hex << c.type;
}
