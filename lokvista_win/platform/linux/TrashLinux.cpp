// The freedesktop trash, written through descriptors: the item is renamed out of the very folder the removal
// checked, into a trash whose folders were each opened without following a link and judged by their status.
// The trash is chosen as desktops choose it: the home trash for an item on the home's volume; else, at the top of
// the item's volume, ".Trash/$uid" (when ".Trash" is a sticky folder) or ".Trash-$uid"; no trash on a system's
// own mounts. The info file reserves the name (made exclusively in info/) before the item moves into files/.
#include "Trash.h"

#include "ErrnoText.h"
#include "Fd.h"
#include "RegularFile.h"
#include "RenameNoReplace.h"
#include "WholeFile.h"

#include <QByteArrayList>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace
{
std::atomic<ITrash *> overrideTrash { nullptr };

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

TrashOutcome failure(const QString &error, int systemError)
{
    TrashOutcome outcome;
    outcome.error = error;
    outcome.systemError = systemError;
    return outcome;
}

// The folder name of parent, made 0700 when missing; only a folder that is no link and belongs to this user.
Fd ownFolder(int parent, const char *name, bool make, int *err)
{
    Fd fd(::openat(parent, name, folderFlags));
    if (!fd.isOpen() && errno == ENOENT && make) {
        if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
            *err = errno;
            return Fd();
        }
        fd = Fd(::openat(parent, name, folderFlags));
    }
    if (!fd.isOpen()) {
        // O_NOFOLLOW says a link is one by ELOOP; O_DIRECTORY says a file is no folder by ENOTDIR.
        *err = errno;
        return Fd();
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *err = EACCES;
        return Fd();
    }
    return fd;
}

QByteArray homeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return home;
    const passwd *entry = ::getpwuid(::geteuid());
    return entry && entry->pw_dir ? QByteArray(entry->pw_dir) : QByteArray();
}

// $XDG_DATA_HOME/Trash, made 0700 with its parents when missing; the links on its way are the user's own.
Fd homeTrash(int *err)
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (data.isEmpty() || !data.startsWith('/'))
        data = homeFolder() + "/.local/share";
    const QByteArray trash = data + "/Trash";
    Fd fd(::open(trash.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.isOpen())
        return fd;
    if (errno != ENOENT) {
        *err = errno;
        return Fd();
    }
    QByteArray made;
    for (const QByteArray &part : trash.split('/')) {
        if (part.isEmpty())
            continue;
        made += '/' + part;
        if (::mkdir(made.constData(), 0700) != 0 && errno != EEXIST) {
            *err = errno;
            return Fd();
        }
    }
    fd = Fd(::open(trash.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        *err = errno;
    return fd;
}

// The top of the volume that holds the folder open as folder, at folderPath: the highest folder of its path on the
// same device, with its descriptor in *topFolder. Climbed to from the folder's descriptor, one ".." at a time, never
// looked up by its path: a path of PATH_MAX bytes or more (a walk reaches such files) has no lookup at all.
QByteArray mountPointOf(int folder, const QByteArray &folderPath, dev_t device, Fd *topFolder)
{
    QByteArray top = folderPath;
    Fd reached(::openat(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (reached.isOpen() && top != "/") {
        Fd parent(::openat(reached.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!parent.isOpen() || ::fstat(parent.get(), &st) != 0 || st.st_dev != device)
            break;
        const qsizetype slash = top.lastIndexOf('/');
        top = slash <= 0 ? QByteArray("/") : top.left(slash);
        reached = std::move(parent);
    }
    *topFolder = std::move(reached);
    return top;
}

// The mount table's words for the mount at point: a "\040" there stands for a space, and so on.
QByteArray unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

QByteArray fileSystemTypeAt(const QByteArray &point)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return {};
    QByteArray type;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // "id parent major:minor root point options [optional...] - type source super"
        const QByteArrayList fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        if (unescapeMountField(fields.at(4)) == point)
            type = fields.at(dash + 1); // the last mount at a point is the one seen
    }
    return type;
}

// The system's own mounts, which desktops never trash on: folders of the system itself and file systems that
// hold no user's files for long (memory, kernel views, containers' layers).
bool isSystemMount(const QByteArray &point)
{
    static const QByteArrayList folders
        = { "/", "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/libexec", "/media",
              "/mnt", "/net", "/opt", "/proc", "/root", "/run", "/sbin", "/srv", "/sys", "/tmp", "/usr", "/usr/local",
              "/var", "/var/crash", "/var/local", "/var/log", "/var/mail", "/var/run", "/var/tmp" };
    static const QByteArrayList types = { "adfs", "afs", "auto", "autofs", "autofs4", "binfmt_misc", "bpf", "cgroup",
        "cgroup2", "configfs", "cxfs", "debugfs", "devfs", "devpts", "devtmpfs", "ecryptfs", "efivarfs", "fdescfs",
        "fusectl", "gfs", "gfs2", "gpfs", "hugetlbfs", "kernfs", "linprocfs", "linsysfs", "lustre", "lustre_lite",
        "mfs", "mqueue", "ncpfs", "nfsd", "nsfs", "nullfs", "ocfs2", "overlay", "proc", "procfs", "pstore", "ptyfs",
        "rootfs", "rpc_pipefs", "securityfs", "selinuxfs", "sysfs", "tmpfs", "tracefs", "usbfs" };
    if (folders.contains(point) || point.startsWith("/dev/") || point.startsWith("/proc/") || point.startsWith("/sys/")
        || point.endsWith("/.gvfs"))
        return true;
    return types.contains(fileSystemTypeAt(point));
}

// The trash of a volume other than the home's, at its top: ".Trash/$uid" where ".Trash" is a sticky folder, no
// link; else ".Trash-$uid". *topPath is the volume's top, to which the info file's Path= is relative.
Fd volumeTrash(int folder, const QByteArray &folderPath, QByteArray *topPath, int *err)
{
    struct stat st;
    if (::fstat(folder, &st) != 0) {
        *err = errno;
        return Fd();
    }
    Fd top;
    *topPath = mountPointOf(folder, folderPath, st.st_dev, &top);
    *err = EXDEV;
    if (!top.isOpen() || isSystemMount(*topPath))
        return Fd();
    const QByteArray uid = QByteArray::number(::geteuid());
    int ignored = 0;
    Fd shared(::openat(top.get(), ".Trash", folderFlags));
    struct stat sharedSt;
    if (shared.isOpen() && ::fstat(shared.get(), &sharedSt) == 0 && S_ISDIR(sharedSt.st_mode)
        && (sharedSt.st_mode & S_ISVTX)) {
        Fd own = ownFolder(shared.get(), uid.constData(), true, &ignored);
        if (own.isOpen())
            return own;
    }
    Fd own = ownFolder(top.get(), (".Trash-" + uid).constData(), true, &ignored);
    if (!own.isOpen())
        *err = ignored == EROFS ? EROFS : EXDEV;
    return own;
}

// Every byte but the unreserved ones and '/' as %XX, as a restore reads it back.
QByteArray escapedPath(const QByteArray &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(path.size() * 3);
    for (const char c : path) {
        const uchar u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '.'
            || u == '_' || u == '~' || u == '/') {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[u >> 4]);
            out.append(hex[u & 15]);
        }
    }
    return out;
}

QByteArray infoText(const QByteArray &recordedPath)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char date[32] = "";
    if (::localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + escapedPath(recordedPath) + "\nDeletionDate=" + QByteArray(date) + '\n';
}

// The n-th name for name in the trash: name itself, then "name.2.ext" with the number before the first dot.
QByteArray trashName(const QByteArray &name, int n)
{
    if (n == 1)
        return name;
    const qsizetype dot = name.indexOf('.');
    if (dot < 0)
        return name + '.' + QByteArray::number(n);
    return name.left(dot) + '.' + QByteArray::number(n) + name.mid(dot);
}

// Anything but Same leaves the item where it is; the removal then asks again and says which it was.
bool stillNames(const TrashItem &item)
{
    return FileStatus::at(item.folder, item.name.constData()).against(item.device, item.inode) == FileStatus::Same;
}

// The info file, then the item into files/ under the same name; each name taken in info/ or files/ moves on
// to the next one.
TrashOutcome moveInto(const TrashItem &item, int trash, const QByteArray &recordedPath)
{
    int err = 0;
    const Fd files = ownFolder(trash, "files", true, &err);
    const Fd info = files.isOpen() ? ownFolder(trash, "info", true, &err) : Fd();
    if (!info.isOpen())
        return failure(QStringLiteral("the trash cannot be used: %1").arg(errnoText(err)), err);
    const QByteArray text = infoText(recordedPath);
    for (int n = 1; n <= 10000; ++n) {
        const QByteArray trashname = trashName(item.name, n);
        const QByteArray infoName = trashname + ".trashinfo";
        const int fd
            = ::openat(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        const int openErr = errno; // once: errnoText may change errno
        if (fd < 0 && openErr == EEXIST)
            continue;
        if (fd < 0)
            return failure(QStringLiteral("the trash's info file cannot be made: %1").arg(errnoText(openErr)), openErr);
        const int writeErr = wholefile::writeAll(fd, text.constData(), size_t(text.size()));
        const bool closed = ::close(fd) == 0;
        if (writeErr != 0 || !closed) {
            const int cause = writeErr != 0 ? writeErr : errno;
            ::unlinkat(info.get(), infoName.constData(), 0);
            return failure(QStringLiteral("the trash's info file cannot be written: %1").arg(errnoText(cause)), cause);
        }
        if (!stillNames(item)) {
            ::unlinkat(info.get(), infoName.constData(), 0);
            TrashOutcome changed;
            changed.changed = true;
            changed.error = QStringLiteral("the item changed before it was moved");
            return changed;
        }
        // The name was reserved by its info file in this user's own folder, so where the volume refuses
        // RENAME_NOREPLACE a plain rename takes no one's item, unless an orphan left in files/ holds the name.
        err = renameNoReplace(
            item.folder, item.name.constData(), files.get(), trashname.constData(), RenameFallback::ReservedName);
        if (err == 0) {
            TrashOutcome done;
            done.trashed = true;
            return done;
        }
        ::unlinkat(info.get(), infoName.constData(), 0);
        if (err == EEXIST)
            continue; // an orphan of a killed move holds the name in files/
        if (err == EXDEV)
            return failure(QStringLiteral("the trash is on another mount than the item"), EXDEV);
        return failure(errnoText(err), err);
    }
    return failure(QStringLiteral("no free name in the trash"), EEXIST);
}

bool onReadOnlyVolume(int folder)
{
    struct statvfs volume;
    return ::fstatvfs(folder, &volume) == 0 && (volume.f_flag & ST_RDONLY);
}
} // namespace

void Trash::setOverride(ITrash *fake)
{
    overrideTrash.store(fake);
}

TrashOutcome Trash::moveToTrash(const TrashItem &item)
{
    if (ITrash *fake = overrideTrash.load())
        return fake->moveToTrash(item);
    if (item.name.size() > maxNameBytes) {
        return failure(QStringLiteral("the name is %1 bytes long, more than the trash can record for a restore (%2)")
                           .arg(item.name.size())
                           .arg(maxNameBytes),
            ENAMETOOLONG);
    }
    struct stat folderSt;
    struct stat homeSt;
    if (::fstat(item.folder, &folderSt) != 0) {
        const int statErr = errno;
        return failure(errnoText(statErr), statErr);
    }
    const QByteArray home = homeFolder();
    int err = 0;
    if (!home.isEmpty() && ::stat(home.constData(), &homeSt) == 0 && homeSt.st_dev == folderSt.st_dev) {
        const Fd trash = homeTrash(&err);
        if (!trash.isOpen())
            return failure(QStringLiteral("the home trash cannot be made: %1").arg(errnoText(err)), err);
        return moveInto(item, trash.get(), item.path);
    }
    const qsizetype slash = item.path.lastIndexOf('/');
    const QByteArray folderPath = slash <= 0 ? QByteArray("/") : item.path.left(slash);
    QByteArray top;
    const Fd trash = volumeTrash(item.folder, folderPath, &top, &err);
    if (!trash.isOpen()) {
        if (onReadOnlyVolume(item.folder))
            return failure(errnoText(EROFS), EROFS);
        return failure(QStringLiteral("no trash takes items from this volume"), err == EROFS ? EROFS : EXDEV);
    }
    const QByteArray relative = top == "/" ? item.path.mid(1) : item.path.mid(top.size() + 1);
    return moveInto(item, trash.get(), relative);
}
