// Through GIO's local file trash: it escapes Path= and finds the volume's own trash. (Qt 6.4's
// QFile::moveToTrash writes Path= unescaped and retries names too long for their info file for ever.)
// GIO's headers name a member "signals", a word Qt's headers make a keyword: they come first.
#include <gio/gio.h>

#include "Trash.h"

#include <QFile>

#include <atomic>

#include <dlfcn.h>

bool Trash::moveToTrash(const QString &path, QString *error)
{
    return moveToTrash(QFile::encodeName(path), error);
}

namespace
{
std::atomic<ITrash *> overrideTrash { nullptr };

// GIO is loaded at the first move to the trash, not at every start of the program: with the libraries it
// brings it is a sixth of what the program loads beyond Qt itself. Never unloaded (GLib's type system
// cannot be).
struct Gio {
    decltype(&g_vfs_get_local) vfsGetLocal = nullptr;
    decltype(&g_vfs_get_file_for_path) vfsGetFileForPath = nullptr;
    decltype(&g_file_trash) fileTrash = nullptr;
    decltype(&g_clear_error) clearError = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    QString failure; // empty once every function was found

    Gio()
    {
        void *library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            failure
                = QStringLiteral("the GIO library could not be loaded: %1").arg(QString::fromLocal8Bit(::dlerror()));
            return;
        }
        // The library and the two it depends on are searched by dlsym through the handle; the first function
        // missing ends the search.
        resolve(library, "g_vfs_get_local", vfsGetLocal)
            && resolve(library, "g_vfs_get_file_for_path", vfsGetFileForPath)
            && resolve(library, "g_file_trash", fileTrash) && resolve(library, "g_clear_error", clearError)
            && resolve(library, "g_object_unref", objectUnref);
    }

    template <typename Function> bool resolve(void *library, const char *name, Function &function)
    {
        function = reinterpret_cast<Function>(::dlsym(library, name));
        if (!function)
            failure = QStringLiteral("the GIO library has no %1").arg(QLatin1String(name));
        return function != nullptr;
    }

    bool isLoaded() const { return failure.isEmpty(); }
};

const Gio &gio()
{
    static const Gio loaded;
    return loaded;
}

// GIO names the info file "<name>.trashinfo", or "<name>.<n>.trashinfo" when the name is taken, and writes it
// through a temporary file with six more characters and a dot. Where that temporary name passes the 255 bytes
// of a name, GLib 2.74 moves the item yet leaves its info file empty, and the item can never be restored:
// longer names are refused before anything moves.
constexpr int maxNameBytes = 255 - int(sizeof ".trashinfo" - 1) - int(sizeof ".XXXXXX" - 1) - int(sizeof ".99999" - 1);
} // namespace

void Trash::setOverride(ITrash *fake)
{
    overrideTrash.store(fake);
}

bool Trash::moveToTrash(const QByteArray &nativePath, QString *error)
{
    if (ITrash *fake = overrideTrash.load())
        return fake->moveToTrash(nativePath, error);
    const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    if (name.size() > maxNameBytes) {
        if (error) {
            *error = QStringLiteral("the name is %1 bytes long, more than the trash can record for a restore (%2)")
                         .arg(name.size())
                         .arg(maxNameBytes);
        }
        return false;
    }
    const Gio &g = gio();
    if (!g.isLoaded()) {
        if (error)
            *error = g.failure;
        return false;
    }
    // The local VFS itself: no GIO module, no daemon and no bus is asked, so nothing can hang here.
    GFile *file = g.vfsGetFileForPath(g.vfsGetLocal(), nativePath.constData());
    GError *failure = nullptr;
    const bool trashed = g.fileTrash(file, nullptr, &failure);
    if (!trashed && error)
        *error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("unknown error");
    g.clearError(&failure);
    g.objectUnref(file);
    return trashed;
}
