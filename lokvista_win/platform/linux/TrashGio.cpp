// Through GIO's local file trash: it escapes Path= and finds the volume's own trash. (Qt 6.4's
// QFile::moveToTrash writes Path= unescaped and retries names too long for their info file for ever.)
// GIO's headers name a member "signals", a word Qt's headers make a keyword: they come first.
#include <gio/gio.h>

#include "Trash.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/statvfs.h>

bool Trash::moveToTrash(const QString &path, QString *error, int *systemError)
{
    return moveToTrash(QFile::encodeName(path), error, systemError);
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
    decltype(&g_io_error_quark) ioErrorQuark = nullptr;
    decltype(&g_strerror) strError = nullptr;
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
            && resolve(library, "g_object_unref", objectUnref) && resolve(library, "g_io_error_quark", ioErrorQuark)
            && resolve(library, "g_strerror", strError);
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

bool onReadOnlyVolume(const QByteArray &nativePath)
{
    const int slash = nativePath.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : nativePath.left(slash);
    struct statvfs volume;
    return ::statvfs(folder.constData(), &volume) == 0 && (volume.f_flag & ST_RDONLY);
}

// GIO hands on the errno only as its own code, which folds EIO and EDQUOT into G_IO_ERROR_FAILED: those two are
// known again by the system's words GLib ends its message with, made by the same g_strerror.
int errnoOf(const Gio &g, const GError *failure, const QByteArray &nativePath)
{
    if (!failure || failure->domain != g.ioErrorQuark())
        return 0;
    switch (failure->code) {
    case G_IO_ERROR_PERMISSION_DENIED:
        return EACCES;
    case G_IO_ERROR_READ_ONLY:
        return EROFS;
    case G_IO_ERROR_NO_SPACE:
        return ENOSPC;
    case G_IO_ERROR_BUSY:
        return EBUSY;
    case G_IO_ERROR_NOT_FOUND:
        return ENOENT;
    case G_IO_ERROR_FILENAME_TOO_LONG:
        return ENAMETOOLONG;
    case G_IO_ERROR_NOT_SUPPORTED:
        // No trash of the volume could be found or made, or the item could not be renamed into the one found
        // (a bind mount of the home's volume). On a read-only volume that is the reason a user can act on.
        return onReadOnlyVolume(nativePath) ? EROFS : EXDEV;
    case G_IO_ERROR_FAILED: {
        const QByteArray message(failure->message);
        for (const int code : { EIO, EDQUOT }) {
            if (message.endsWith(QByteArray(": ") + g.strError(code)))
                return code;
        }
        return 0;
    }
    default:
        return 0;
    }
}
} // namespace

void Trash::setOverride(ITrash *fake)
{
    overrideTrash.store(fake);
}

bool Trash::moveToTrash(const QByteArray &nativePath, QString *error, int *systemError)
{
    QString ignoredError;
    int ignoredCode = 0;
    error = error ? error : &ignoredError;
    systemError = systemError ? systemError : &ignoredCode;
    *systemError = 0;
    if (ITrash *fake = overrideTrash.load())
        return fake->moveToTrash(nativePath, error, systemError);
    const QByteArray name = nativePath.mid(nativePath.lastIndexOf('/') + 1);
    if (name.size() > maxNameBytes) {
        *error = QStringLiteral("the name is %1 bytes long, more than the trash can record for a restore (%2)")
                     .arg(name.size())
                     .arg(maxNameBytes);
        *systemError = ENAMETOOLONG;
        return false;
    }
    const Gio &g = gio();
    if (!g.isLoaded()) {
        *error = g.failure;
        return false;
    }
    // The local VFS itself: no GIO module, no daemon and no bus is asked, so nothing can hang here.
    GFile *file = g.vfsGetFileForPath(g.vfsGetLocal(), nativePath.constData());
    GError *failure = nullptr;
    const bool trashed = g.fileTrash(file, nullptr, &failure);
    if (!trashed) {
        *error = failure ? QString::fromUtf8(failure->message) : QStringLiteral("unknown error");
        *systemError = errnoOf(g, failure, nativePath);
    }
    g.clearError(&failure);
    g.objectUnref(file);
    return trashed;
}
