#pragma once

#include <QByteArray>
#include <QString>

// One item to be trashed, as the removal checked it: reached through its folder's descriptor, never by its path
// again, and moved only while its name still names what was checked.
struct TrashItem {
    int folder = -1; // descriptor of the folder that holds it
    QByteArray name; // its entry name there
    QByteArray path; // its absolute path, without links: what a restore brings it back to
    quint64 device = 0; // of the item that was checked
    quint64 inode = 0;
};

// How a move to the trash ended.
struct TrashOutcome {
    bool trashed = false;
    // The name no longer named the item that was checked: nothing moved.
    bool changed = false;
    // The system's words, and the errno a user can act on: EACCES, EROFS, ENOSPC, EDQUOT, EIO, EBUSY, ENOENT;
    // ENAMETOOLONG for a name too long to be recorded; EXDEV when no trash takes items from the item's volume
    // (none there, a system mount, or one the item cannot be renamed into); 0 when there is no such reason.
    QString error;
    int systemError = 0;
};

// What stands in for the trash while a test sets it: failures the system gives only on some volumes or to some
// users (a trash refused on an internal mount) become reproducible.
class ITrash
{
public:
    virtual ~ITrash() = default;
    virtual TrashOutcome moveToTrash(const TrashItem &item) = 0;
};

// The freedesktop trash, written by the program: the home trash for an item on the home's volume, else the
// trash at the top of the item's own volume (found from the item's folder, however deep); its .trashinfo keeps the
// original path escaped, whole, so a desktop's restore brings back the exact name, whatever bytes it holds. Every
// folder of a trash is opened without following a link and judged by its status (kind, owner, sticky bit) before it is
// used through its descriptor. The item is renamed into files/ and never copied: a trash on another mount refuses it. A
// name too long to be recorded for a restore (above 232 bytes) fails at once. Any thread; never blocks on anything but
// the file system.
namespace Trash
{
TrashOutcome moveToTrash(const TrashItem &item);
// nullptr restores the real trash; the caller keeps ownership. Set before the removal's thread starts.
void setOverride(ITrash *fake);
// The longest name the trash takes.
constexpr int maxNameBytes = 232;
} // namespace Trash
