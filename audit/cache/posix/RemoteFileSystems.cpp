#include "audit/cache/posix/RemoteFileSystems.h"

namespace {

// The magic numbers the kernel answers in statfs's f_type.
const unsigned long kRemoteTypes[] = {
    0x6969UL,      // NFS
    0x517BUL,      // SMB
    0xFF534D42UL,  // CIFS
    0xFE534D42UL,  // SMB 2 and later
    0x5346414FUL,  // OpenAFS
    0x6B414653UL,  // the kernel's AFS client
    0x73757245UL,  // Coda
    0x564CUL,      // NCP
    0x01021997UL,  // 9P
    0x00C36400UL,  // Ceph
    0x0BD00BD0UL,  // Lustre
    0x01161970UL,  // GFS2
    0x7461636FUL,  // OCFS2
};

}  // namespace

bool IsRemoteFileSystemType(unsigned long type) noexcept {
  // f_type is a signed word on some architectures: compare the low 32 bits.
  type &= 0xFFFFFFFFUL;
  for (unsigned long remote : kRemoteTypes)
    if (type == remote) return true;
  return false;
}
