// The move into a target folder: a rename out of the checked item's folder descriptor on one volume, a copy from
// the checked file's own descriptor across volumes; never replacing what the target holds.
#include "TFileDeleter_p.h"

#include "ItemPlace.h"
#include "RegularFile.h"
#include "TLogger.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using deleter::Failure;

bool refuse(Failure *why, RemovalReason reason, int systemError = 0)
{
    why->reason = reason;
    why->systemError = systemError;
    return false;
}

bool exists(int folder, const QByteArray &name)
{
    struct stat st;
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The n-th free-name candidate: "name (n).ext" for files, "name (n)" for folders and names without a suffix.
QByteArray numberedName(const QByteArray &name, int n, bool isFolder)
{
    if (n == 0)
        return name;
    const QByteArray number = " (" + QByteArray::number(n) + ')';
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf('.');
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

// 0 or an errno. Never replaces an existing destination.
int renameNoReplace(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to, bool isFolder)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name, so nothing is replaced.
    if (!isFolder && ::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) == 0) {
        if (::unlinkat(fromFolder, from.constData(), 0) == 0)
            return 0;
        const int unlinkErr = errno;
        ::unlinkat(toFolder, to.constData(), 0);
        return unlinkErr;
    }
    if (exists(toFolder, to))
        return EEXIST;
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

// Every byte of the checked file into out, then its mode and times, synced to disk. 0 or an errno; a file that
// changed while it was copied, or a copy that came out short, sets *reason instead.
int copyContents(const RegularFile &in, RegularFile &out, RemovalReason *reason)
{
    const FileStatus before = in.status();
    qint64 copied = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const qint64 got = in.readAt(buffer.data(), qint64(buffer.size()), copied);
        if (got < 0)
            return in.error();
        if (got == 0)
            break;
        if (!out.writeAll(buffer.data(), got))
            return out.error();
        copied += got;
    }
    const FileStatus after = in.status();
    if (copied != before.size || after.size != before.size || after.modifiedNs != before.modifiedNs) {
        *reason = RemovalReason::ChangedWhileCopied;
        return 0;
    }
    struct stat st;
    if (::fstat(in.descriptor(), &st) == 0) {
        ::fchmod(out.descriptor(), st.st_mode & 07777);
        const timespec times[2] = { st.st_atim, st.st_mtim };
        ::futimens(out.descriptor(), times);
    }
    if (!out.sync())
        return out.error();
    const FileStatus written = out.status();
    if (written.kind == FileStatus::Missing || written.size != copied)
        *reason = RemovalReason::CopyIncomplete;
    return 0;
}

// The copy takes the first free name in target, then the source goes from its folder while it is still the file
// that was copied; on any failure the copy goes and the source stays.
bool placeCopy(const ItemPlace &place, const FileStatus &checked, int target, const QByteArray &temporary,
    const QByteArray &name, Failure *why)
{
    int err = EEXIST;
    QByteArray destination;
    for (int n = 0; n < 10000 && err == EEXIST; ++n) {
        destination = numberedName(name, n, false);
        if (!exists(target, destination))
            err = renameNoReplace(target, temporary, target, destination, false);
    }
    if (err != 0) {
        ::unlinkat(target, temporary.constData(), 0);
        return err == EEXIST ? refuse(why, RemovalReason::NoFreeName) : refuse(why, RemovalReason::None, err);
    }
    if (!place.stillNames(checked)) {
        // Gone meanwhile: the copy stands for it. Anything else now holds its name: that is not what was copied.
        if (place.entry().kind == FileStatus::Missing)
            return true;
        ::unlinkat(target, destination.constData(), 0);
        return refuse(why, RemovalReason::ItemChanged);
    }
    if (::unlinkat(place.folder(), place.name(), 0) == 0 || errno == ENOENT)
        return true;
    // Two copies would be worse than a failed move: the copy goes again.
    err = errno;
    ::unlinkat(target, destination.constData(), 0);
    return refuse(why, RemovalReason::SourceStays, err);
}

bool copyAcrossVolumes(
    const ItemPlace &place, const FileStatus &checked, const RegularFile &source, int target, Failure *why)
{
    // A name of its own in the target, which no user's file takes.
    RegularFile out;
    if (!out.createTemporary(target, ".lokvista-move-"))
        return refuse(why, RemovalReason::None, out.error());
    const QByteArray temporary = QFile::encodeName(out.path());
    RemovalReason reason = RemovalReason::None;
    int err = copyContents(source, out, &reason);
    if (!out.close() && err == 0)
        err = out.error();
    if (err != 0 || reason != RemovalReason::None) {
        ::unlinkat(target, temporary.constData(), 0);
        return refuse(why, reason, err);
    }
    return placeCopy(place, checked, target, temporary, QByteArray(place.name()), why);
}

// The target folder, made when missing; its own path is the user's choice, links on its way followed.
int openTarget(const QString &targetFolder, const QString &itemPath, bool isFolder, Failure *why)
{
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    // Checked before mkpath, which would otherwise create the target inside the folder being moved.
    if (isFolder && (target == itemPath || target.startsWith(itemPath + QLatin1Char('/')))) {
        refuse(why, RemovalReason::TargetInsideFolder);
        return -1;
    }
    if (!QDir(target).mkpath(QStringLiteral("."))) {
        refuse(why, RemovalReason::TargetNotMade);
        return -1;
    }
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        refuse(why, RemovalReason::TargetNotMade, errno);
    return fd;
}

bool sameFolder(int a, int b)
{
    struct stat first;
    struct stat second;
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}
} // namespace

bool deleter::moveChecked(const ItemPlace &place, const FileStatus &checked, const RegularFile *source,
    const QString &targetFolder, Failure *why)
{
    if (targetFolder.isEmpty())
        return refuse(why, RemovalReason::NoTargetFolder);
    const bool isFolder = source == nullptr;
    const int target = openTarget(targetFolder, place.path(), isFolder, why);
    if (target < 0)
        return false;
    const auto closeTarget = qScopeGuard([target] { ::close(target); });
    if (sameFolder(place.folder(), target))
        return true; // already in the target folder

    const QByteArray name(place.name());
    int err = EEXIST;
    for (int n = 0; n < 10000 && err == EEXIST; ++n) {
        const QByteArray destination = numberedName(name, n, isFolder);
        if (exists(target, destination))
            continue;
        if (!place.stillNames(checked)) {
            if (place.entry().kind == FileStatus::Missing)
                return true;
            return refuse(why, RemovalReason::ItemChanged);
        }
        err = renameNoReplace(place.folder(), name, target, destination, isFolder);
        if (err == ENOTEMPTY)
            err = EEXIST;
    }
    if (err == 0)
        return true;
    if (err == EXDEV)
        return source ? copyAcrossVolumes(place, checked, *source, target, why)
                      : refuse(why, RemovalReason::FolderToOtherVolume);
    if (err == ENOENT && place.entry().kind == FileStatus::Missing)
        return true;
    return err == EEXIST ? refuse(why, RemovalReason::NoFreeName) : refuse(why, RemovalReason::None, err);
}
