// Through GIO's local file trash: it escapes Path= and finds the volume's own trash. (Qt 6.4's
// QFile::moveToTrash writes Path= unescaped and retries names too long for their info file for ever.)
// GIO's headers name a member "signals", a word Qt's headers make a keyword: they come first.
#include <gio/gio.h>

#include "Trash.h"

#include <QFile>

bool Trash::moveToTrash(const QString &path, QString *error)
{
    return moveToTrash(QFile::encodeName(path), error);
}

namespace
{
// GIO names the info file "<name>.trashinfo", or "<name>.<n>.trashinfo" when the name is taken, and writes it
// through a temporary file with six more characters and a dot. Where that temporary name passes the 255 bytes
// of a name, GLib 2.74 moves the item yet leaves its info file empty, and the item can never be restored:
// longer names are refused before anything moves.
constexpr int maxNameBytes = 255 - int(sizeof ".trashinfo" - 1) - int(sizeof ".XXXXXX" - 1) - int(sizeof ".99999" - 1);
} // namespace

bool Trash::moveToTrash(const QByteArray &nativePath, QString *error)
{
    const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    if (name.size() > maxNameBytes) {
        if (error) {
            *error = QStringLiteral("the name is %1 bytes long, more than the trash can record for a restore (%2)")
                         .arg(name.size())
                         .arg(maxNameBytes);
        }
        return false;
    }
    // The local VFS itself: no GIO module, no daemon and no bus is asked, so nothing can hang here.
    GFile *file = g_vfs_get_file_for_path(g_vfs_get_local(), nativePath.constData());
    GError *failure = nullptr;
    const bool trashed = g_file_trash(file, nullptr, &failure);
    if (!trashed && error)
        *error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("unknown error");
    g_clear_error(&failure);
    g_object_unref(file);
    return trashed;
}
