#pragma once

#include <QByteArray>
#include <QString>

// What stands in for the trash while a test sets it: failures the system gives only on some volumes or to some
// users (a trash refused on an internal mount) become reproducible.
class ITrash
{
public:
    virtual ~ITrash() = default;
    // As Trash::moveToTrash: *error and *systemError are never null here.
    virtual bool moveToTrash(const QByteArray &nativePath, QString *error, int *systemError) = 0;
};

// The freedesktop trash. An item goes to the trash of its own volume, and its .trashinfo keeps the original
// path escaped as the format asks, so a desktop's restore brings back the exact name, whatever bytes it holds.
// A name too long to be recorded for a restore (above 232 bytes) fails at once, with the reason; the item stays
// where it was. Any thread; never blocks on anything but the file system.
namespace Trash
{
// True when path (a file, a folder, or a link itself) is in the trash. Otherwise *error gives the system's words
// and *systemError the errno a user can act on: EACCES, EROFS, ENOSPC, EDQUOT, EIO, EBUSY, ENOENT; ENAMETOOLONG
// for a name too long to be recorded; EXDEV when no trash takes items from the item's volume (none there, a
// system mount, or one the item cannot be renamed into); 0 when the system gave no such reason.
bool moveToTrash(const QString &path, QString *error = nullptr, int *systemError = nullptr);
// The same for a path given as the bytes the file system knows, which need not be valid UTF-8.
bool moveToTrash(const QByteArray &nativePath, QString *error = nullptr, int *systemError = nullptr);
// nullptr restores the real trash; the caller keeps ownership. Set before the removal's thread starts.
void setOverride(ITrash *fake);
} // namespace Trash
