#pragma once

// The advisory lock (flock) that tells a live temporary from one a killed writer left: a writer holds its
// own for as long as the file is its own, and a clean-up removes only what it can lock.
namespace FileLock
{
// 0 when fd is now held exclusively, else the errno: EWOULDBLOCK while another open file holds it.
int tryExclusive(int fd);
// Whether error says that the volume keeps no locks at all (NFS without its lock service, some FUSE file
// systems): a writer goes on unlocked there, and a clean-up leaves the file alone.
bool unavailable(int error);
} // namespace FileLock
