#pragma once

#include "Fd.h"

#include <QByteArrayView>

#include <fcntl.h>

// Opens below a folder without ever following a link: the one rule by which the walk, the readers of its files
// and the removal reach what lies beneath a chosen folder. Whatever another process renames or swaps for a link
// meanwhile, what is opened lies below that folder and was reached through no link; a path that meets a link, a
// file where a folder stood, or a name that climbs ("..") fails instead. What opens is the caller's. Any thread.
namespace beneath
{
// relative names an item below the open folder root, without a leading or closing '/' and without "." or ".."
// parts; empty names root itself (a new descriptor of it). flags are those of open(2); O_NOFOLLOW and O_CLOEXEC
// are added. The folders on the way need only their search permission. None open, with errno: ELOOP or ENOTDIR
// where a link or a file stands on the way (or, for a folder asked with O_DIRECTORY, in its place), EXDEV or
// EINVAL for a way out of root, ENOENT where a name is gone. A path of PATH_MAX (4,096) bytes or more, which the
// kernel takes in no single lookup, is looked up in steps shorter than that, each by the same rules, each from the
// folder the last one reached: however deep a walk went, what it found opens again.
Fd open(int root, const char *relative, int flags);
// A folder below root, opened for listing (O_RDONLY | O_DIRECTORY | O_NONBLOCK).
Fd openFolder(int root, const char *relative);
// Whether a path names an item by the one rule that whoever admits a path and whoever later acts on it share, so
// nothing admitted is refused for its spelling afterwards: absolute, and each of its names neither empty (a doubled
// or a closing '/'), "." nor "..", with no NUL byte. "/" itself, which lies in no folder, is no such path.
bool isPlainPath(QByteArrayView path);
// The folder that holds the item a plain path names (its name is what follows the path's last '/'), opened by
// the rules of open with flags (O_DIRECTORY added): O_PATH to look at, open, rename and remove its entries by name,
// O_RDONLY | O_NONBLOCK to list it. Reached from root, the folder whose own path is the first rootLength bytes of
// path (0 for "/"); with root AT_FDCWD from the top, with no descriptor of "/" to pass: a removal by path alone
// opens one folder per item, not "/" as well. Any length. None open, with errno: EINVAL where the path is not
// plain or does not lie below root; ELOOP where a link stands on the way, ENOTDIR where a file does (each name
// looked at once the open failed, so the two are told apart); ENOENT where a name is gone.
Fd openFolderOf(QByteArrayView path, int flags, int root = AT_FDCWD, qsizetype rootLength = 0);
// Whether a part of relative, looked up below root one name at a time without following any, is a link: what
// tells a link from a file where a folder open fails with ENOTDIR (O_DIRECTORY with O_NOFOLLOW says so of both).
// Any length: no lookup takes more than one name.
bool linkOnTheWay(int root, const char *relative);
} // namespace beneath
