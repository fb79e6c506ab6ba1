// The kinds of file system (statfs's f_type) whose files lie on another
// machine.
#pragma once

// True for the network file systems: NFS, SMB and CIFS (both magic numbers
// of SMB 2 and later), AFS and the kernel's AFS client, Coda, NCP, 9P, Ceph,
// Lustre, GFS2 and OCFS2.
bool IsRemoteFileSystemType(unsigned long type) noexcept;
