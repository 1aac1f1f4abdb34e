#include "TFileDeleter.h"

#include "FolderDescriptors.h"
#include "FolderEntries.h"
#include "RegularFile.h"
#include "TLogger.h"
#include "Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const QString fileFailedText = QStringLiteral("Deletion failed.");
const QString folderFailedText = QStringLiteral("Folder deletion failed.");

// 0, or in a test build the errno that LV_TEST_REMOVE_ERRNO names: every permanent removal of a file then fails
// with it, untouched, as the system would refuse it (a file in use, a disk error) where no test can make it so.
int forcedRemoveError()
{
#ifdef LV_TEST_HOOKS
    return qEnvironmentVariableIntValue("LV_TEST_REMOVE_ERRNO");
#else
    return 0;
#endif
}

// The fixed sentence, then the system's reason when there is one.
QString failedText(const QString &sentence, const QString &reason)
{
    if (reason.isEmpty())
        return sentence;
    return QStringLiteral("%1 %2%3.").arg(sentence, reason.left(1).toUpper(), reason.mid(1));
}

bool isValidMethod(int method)
{
    return method >= TFileDeleter::MoveToTrash && method <= TFileDeleter::MoveToFolder;
}

// Also true for a dangling symbolic link, which QFileInfo::exists reports as missing.
bool entryExists(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// The n-th free-name candidate: "name (n).ext" for files, "name (n)" for folders and names without a suffix.
QString numberedName(const QString &name, int n, bool isFolder)
{
    const QString number = QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
    const int dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return name + number;
    return name.left(dot) + number + name.mid(dot);
}

// 0 or an errno. Never replaces an existing destination.
int renameNoReplace(const QByteArray &from, const QByteArray &to, bool isFolder)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP)
        return err;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name, so nothing is replaced.
    if (!isFolder && ::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return 0;
        const int unlinkErr = errno;
        ::unlink(to.constData());
        return unlinkErr;
    }
    if (entryExists(to))
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// Every byte of in into out, then in's mode and times, synced to disk. 0 or an errno; a file that changed
// while it was copied, or a copy that came out short, sets *reason instead.
int copyContents(const RegularFile &in, RegularFile &out, QString *reason)
{
    int err = 0;
    const FileStatus before = in.status();
    qint64 copied = 0;
    std::vector<char> buffer(1 << 20);
    while (err == 0) {
        const qint64 got = in.readAt(buffer.data(), qint64(buffer.size()), copied);
        if (got < 0)
            err = in.error();
        else if (got == 0)
            break;
        else if (!out.writeAll(buffer.data(), got))
            err = out.error();
        else
            copied += got;
    }
    if (err != 0)
        return err;
    const FileStatus after = in.status();
    if (copied != before.size || after.size != before.size || after.modifiedNs != before.modifiedNs) {
        *reason = QStringLiteral("the file changed while it was copied");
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
    if (out.size() != copied)
        *reason = QStringLiteral("the copy is incomplete");
    return 0;
}

// Gives the finished copy the first free name in target, then removes the source. 0, or an errno (EEXIST when
// no name is free) with *reason set where the errno alone would mislead; the copy is then the caller's to drop.
int placeCopy(
    const QByteArray &temporary, const QString &path, const QDir &target, const QString &name, QString *reason)
{
    const QByteArray source = QFile::encodeName(path);
    int err = EEXIST;
    for (int n = 0; n < 10000; ++n) {
        const QString destination = target.filePath(n == 0 ? name : numberedName(name, n, false));
        const QByteArray encoded = QFile::encodeName(destination);
        if (entryExists(encoded))
            continue;
        err = renameNoReplace(temporary, encoded, false);
        if (err == EEXIST)
            continue;
        if (err != 0)
            break;
        if (::unlink(source.constData()) == 0 || errno == ENOENT)
            return 0;
        // Two copies would be worse than a failed move: take the copy back.
        err = errno;
        ::unlink(encoded.constData());
        *reason = QStringLiteral("the source cannot be removed (%1)").arg(TFileDeleter::systemErrorText(err));
        break;
    }
    if (err == EEXIST)
        *reason = QStringLiteral("no free name");
    return err;
}

// Copies into a temporary file of the target folder and checks that every byte arrived before the copy
// takes its name and the source goes; on any error the copy is dropped and the source stays.
bool copyAcrossVolumes(const QString &path, const QDir &target, const QString &name, QString *why, int *code)
{
    RegularFile in(path);
    if (!in.isOpen()) {
        *why = in.errorText();
        *code = in.error();
        splog_d(QStringLiteral("[TFileDeleter]: Move failed. reason: %1. file: %2").arg(*why, path));
        return false;
    }
    RegularFile out;
    if (!out.createTemporary(target.path(), QStringLiteral(".lokvista-move-"))) {
        *why = out.errorText();
        *code = out.error();
        splog_d(QStringLiteral("[TFileDeleter]: Move failed. reason: %1. file: %2").arg(*why, path));
        return false;
    }
    const QByteArray temporary = QFile::encodeName(out.path());

    QString reason;
    int err = copyContents(in, out, &reason);
    if (!out.close() && err == 0)
        err = out.error();
    in.close();
    if (err == 0 && reason.isEmpty()) {
        err = placeCopy(temporary, path, target, name, &reason);
        if (err == 0)
            return true;
    }
    ::unlink(temporary.constData());
    if (reason.isEmpty())
        reason = TFileDeleter::systemErrorText(err);
    *why = reason;
    // EEXIST stands for "no free name", which no errno text would tell.
    *code = err == EEXIST ? 0 : err;
    splog_d(QStringLiteral("[TFileDeleter]: Move to another volume failed. reason: %1. file: %2").arg(reason, path));
    return false;
}

bool moveInto(const QString &path, const QString &targetFolder, bool isFolder, QString *why, int *code)
{
    if (targetFolder.isEmpty()) {
        *why = QStringLiteral("no target folder");
        splog_d(QStringLiteral("[TFileDeleter]: Move failed. reason: no target folder. file: %1").arg(path));
        return false;
    }
    const QFileInfo source(path);
    const QString sourcePath = QDir::cleanPath(source.absoluteFilePath());
    const QDir target(QDir::cleanPath(QDir(targetFolder).absolutePath()));
    // Checked before mkpath, which would otherwise create the target inside the folder being moved.
    if (isFolder && (target.path() == sourcePath || target.path().startsWith(sourcePath + QLatin1Char('/')))) {
        *why = QStringLiteral("the target folder lies inside the folder");
        splog_d(QStringLiteral("[TFileDeleter]: Move failed. reason: the target folder lies inside the folder. "
                               "folder: %1. target: %2")
                    .arg(path, targetFolder));
        return false;
    }
    if (!target.mkpath(QStringLiteral("."))) {
        *why = QStringLiteral("the target folder cannot be created");
        splog_d(QStringLiteral("[TFileDeleter]: Move failed. reason: the target folder cannot be created. "
                               "file: %1. target: %2")
                    .arg(path, targetFolder));
        return false;
    }
    if (QFileInfo(source.absolutePath()).canonicalFilePath() == QFileInfo(target.path()).canonicalFilePath())
        return true; // already in the target folder

    const QByteArray from = QFile::encodeName(path);
    const QString name = source.fileName();
    int err = EEXIST;
    for (int n = 0; n < 10000 && err == EEXIST; ++n) {
        const QByteArray to = QFile::encodeName(target.filePath(n == 0 ? name : numberedName(name, n, isFolder)));
        if (entryExists(to))
            continue;
        err = renameNoReplace(from, to, isFolder);
        if (err == ENOTEMPTY)
            err = EEXIST;
    }
    if (err == 0)
        return true;
    if (err == EXDEV && !isFolder)
        return copyAcrossVolumes(path, target, name, why, code);
    *why = err == EEXIST ? QStringLiteral("no free name") : TFileDeleter::systemErrorText(err);
    *code = err == EEXIST ? 0 : err;
    splog_d(
        QStringLiteral("[TFileDeleter]: Move failed. reason: %1. file: %2. target: %3").arg(*why, path, targetFolder));
    return false;
}

// Removes the plain, visible files of a folder that was just checked, then the folder itself. Unlike a
// recursive removal, anything that appeared in it since the check (a subfolder, a hidden file) stays,
// and the final rmdir then fails, so the removal is reported as failed.
bool removeCheckedFolder(const QString &folder, QString *why, int *code)
{
    const FolderEntries listing(folder, FolderEntries::NamesOnly, FolderEntries::RefuseLinks);
    int fileError = 0;
    for (const FolderEntry &entry : listing.entries()) {
        if (entry.isHidden() || entry.status.kind != FileStatus::File)
            continue;
        if (::unlinkat(listing.descriptor(), entry.name.constData(), 0) != 0 && errno != ENOENT) {
            const int err = errno;
            fileError = fileError != 0 ? fileError : err;
            splog_d(QStringLiteral("[TFileDeleter]: File in folder not removed: %1. reason: %2")
                        .arg(entry.decodedName(), errnoText(err)));
        }
    }
    if (::rmdir(QFile::encodeName(folder).constData()) != 0) {
        const int err = errno;
        // A folder left with a file the system would not remove is not empty: that file's refusal is the reason.
        *code = (err == ENOTEMPTY || err == EEXIST) && fileError != 0 ? fileError : err;
        *why = errnoText(*code);
        splog_d(QStringLiteral("[TFileDeleter]: Folder not removed: %1. reason: %2").arg(folder, *why));
        return false;
    }
    return true;
}

// True when a folder on the way to path is no longer where the path says: a link now stands for it, so the
// removal would reach an item of another folder. The item itself may be anything; it is judged apart.
bool leadsElsewhere(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(parent).constData(), resolved))
        return errno != ENOENT; // a parent that is gone holds nothing to remove; any other doubt refuses
    return QByteArray(resolved) != QFile::encodeName(QDir::cleanPath(parent));
}

} // namespace

DeleteResult TFileDeleter::deleteFile(
    const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder)
{
    const QFileInfo info(path);
    if (!info.exists())
        return DeleteResult { path, true, NoError, QString() };
    if (info.isDir())
        return deleteFolder(path, method, targetFolder, expectedFolder);
    return deleteRegularFile(path, method, targetFolder);
}

DeleteResult TFileDeleter::deleteRegularFile(const QString &path, int method, const QString &targetFolder)
{
    DeleteResult result { path, false, NoError, QString() };
    const QFileInfo info(path);
    if (!info.exists()) {
        result.success = true;
        return result;
    }
    if (!info.isFile()) {
        result.errorCode = NotAFile;
        result.message = QStringLiteral("Target is not a file.");
        return result;
    }
    if (leadsElsewhere(path)) {
        splog_d(QStringLiteral("[TFileDeleter]: Not removed, a folder on its path is now a link. file: %1").arg(path));
        result.errorCode = ThroughLink;
        result.message = failedText(fileFailedText, QStringLiteral("A folder on its path is now a link"));
        return result;
    }
    QString reason;
    switch (method) {
    case MoveToTrash:
        result.success = moveToRecycleBin(path, &reason, &result.systemError);
        break;
    case RemovePermanently:
        result.success = removePermanently(path, &reason, &result.systemError);
        break;
    case MoveToFolder:
        result.success = moveToFolder(path, targetFolder, &reason, &result.systemError);
        if (!result.success)
            result.errorCode = MoveFailed;
        break;
    default:
        reason = QStringLiteral("Unknown removal method %1").arg(method);
        splog_d(QStringLiteral("[TFileDeleter]: Unknown removal method %1. file: %2").arg(method).arg(path));
        break;
    }
    if (!result.success) {
        if (result.errorCode == NoError)
            result.errorCode = OtherFailure;
        result.message = failedText(fileFailedText, reason);
    }
    return result;
}

DeleteResult TFileDeleter::deleteFolder(
    const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder)
{
    DeleteResult result { path, false, NoError, QString() };
    const QFileInfo info(path);
    if (!info.exists()) {
        result.success = true;
        return result;
    }
    if (!info.isDir()) {
        result.errorCode = NotAFolder;
        result.message = QStringLiteral("Target is not a folder.");
        return result;
    }
    // Checked and removed in its plain form only: a trailing "/" or "/." has every call look through a link
    // onto the folder it points at, and a ".." may stand for another folder than the one matched.
    const bool upward = path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    const QString folder = QDir::cleanPath(path);
    QString reason;
    if (!isValidMethod(method)) {
        reason = QStringLiteral("Unknown removal method %1").arg(method);
        splog_d(QStringLiteral("[TFileDeleter]: Unknown removal method %1. folder: %2").arg(method).arg(path));
    } else if (upward) {
        reason = QStringLiteral("Its path climbs with \"..\"");
        splog_d(
            QStringLiteral("[TFileDeleter]: Folder not removed, its path climbs with \"..\". folder: %1").arg(path));
    } else if (leadsElsewhere(folder)) {
        result.errorCode = ThroughLink;
        reason = QStringLiteral("A folder on its path is now a link");
        splog_d(QStringLiteral("[TFileDeleter]: Folder not removed, a folder on its path is now a link. folder: %1")
                    .arg(path));
    } else if (!folderStillMatches(folder, expectedFolder, &reason, &result.systemError)) {
        splog_d(QStringLiteral("[TFileDeleter]: Folder not removed, it changed since it was matched. reason: %1. "
                               "folder: %2")
                    .arg(reason, path));
    } else if (method == RemovePermanently) {
        result.success = removeCheckedFolder(folder, &reason, &result.systemError);
    } else if (method == MoveToFolder) {
        result.success = moveInto(folder, targetFolder, true, &reason, &result.systemError);
        if (!result.success)
            result.errorCode = MoveFailed;
    } else {
        result.success = moveToRecycleBin(folder, &reason, &result.systemError);
    }
    if (!result.success) {
        if (result.errorCode == NoError)
            result.errorCode = OtherFailure;
        result.message = failedText(folderFailedText, reason);
    }
    return result;
}

bool TFileDeleter::moveToRecycleBin(const QString &path, QString *why, int *systemError)
{
    QString reason;
    int code = 0;
    if (Trash::moveToTrash(path, &reason, &code))
        return true;
    // Gone meanwhile, as the permanent removal takes an unlink's ENOENT: removed, not failed.
    if (code == ENOENT && !entryExists(QFile::encodeName(path)))
        return true;
    if (why)
        *why = reason;
    if (systemError)
        *systemError = code;
    splog_d(QStringLiteral("[TFileDeleter]: moveToTrash Failed. file: %1").arg(path));
    splog_d(QStringLiteral("[TFileDeleter]: RecycleBin Delete Failed. reason: %1. file: %2").arg(reason, path));
    return false;
}

bool TFileDeleter::removePermanently(const QString &path, QString *why, int *systemError)
{
    int code = forcedRemoveError();
    if (code == 0) {
        QFile file(path);
        if (file.remove())
            return true;
        splog_d(QStringLiteral("[TFileDeleter] QFile::remove failed: %1").arg(path));
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
            return true;
        code = errno;
    }
    const QString reason = systemErrorText(code);
    if (why)
        *why = reason;
    if (systemError)
        *systemError = code;
    splog_d(QStringLiteral("[TFileDeleter]: Delete failed. Reason: %1. File: %2").arg(reason, path));
    return false;
}

bool TFileDeleter::moveToFolder(const QString &path, const QString &targetFolder, QString *why, int *systemError)
{
    if (!QFileInfo::exists(path))
        return true;
    QString reason;
    int code = 0;
    const bool moved = moveInto(path, targetFolder, false, &reason, &code);
    if (!moved && why)
        *why = reason;
    if (!moved && systemError)
        *systemError = code;
    return moved;
}

bool TFileDeleter::folderStillMatches(
    const QString &path, const DirGroupEntry *expected, QString *reason, int *systemError)
{
    // A link to a folder would have the removal walk into the folder it points to.
    if (QFileInfo(path).isSymLink()) {
        *reason = QStringLiteral("the folder is a symbolic link");
        return false;
    }
    const FolderEntries listing(path);
    if (!listing.isListed()) {
        *reason = QStringLiteral("the folder cannot be listed (%1)").arg(errnoText(listing.error()));
        if (systemError)
            *systemError = listing.error();
        return false;
    }
    return entriesStillMatch(listing.entries(), expected, reason);
}

bool TFileDeleter::entriesStillMatch(
    const std::vector<FolderEntry> &entries, const DirGroupEntry *expected, QString *reason)
{
    int count = 0;
    qint64 total = 0;
    reason->clear();
    for (const FolderEntry &entry : entries) {
        const QString name = entry.decodedName();
        switch (entry.status.kind) {
        case FileStatus::Missing:
            *reason = QStringLiteral("an entry cannot be read: %1 (%2)").arg(name, errnoText(entry.status.error));
            break;
        case FileStatus::Folder:
            *reason = QStringLiteral("it holds a subfolder: %1").arg(name);
            break;
        case FileStatus::Link:
            *reason = QStringLiteral("it holds a symbolic link: %1").arg(name);
            break;
        case FileStatus::Other:
            *reason = QStringLiteral("it holds an entry that is not a file: %1").arg(name);
            break;
        case FileStatus::File:
            if (entry.isHidden())
                *reason = QStringLiteral("it holds a hidden file: %1").arg(name);
            break;
        }
        if (!reason->isEmpty())
            return false;
        ++count;
        total += entry.status.size;
    }
    if (expected && (count != expected->fileCount || total != expected->totalSize)) {
        *reason = QStringLiteral("it holds %1 files of %2 bytes, the group entry %3 files of %4 bytes")
                      .arg(count)
                      .arg(total)
                      .arg(expected->fileCount)
                      .arg(expected->totalSize);
        return false;
    }
    return true;
}

bool TFileDeleter::passesThroughLink(const QString &root, const QString &path)
{
    const QString below = root == QLatin1String("/") ? QStringLiteral("/") : root + QLatin1Char('/');
    if (!path.startsWith(below) || path.size() == below.size())
        return true; // not below root: nothing vouches for it
    const QByteArray relative = QFile::encodeName(path.mid(below.size()));
    const int rootFd = ::open(QFile::encodeName(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return errno != ENOENT;
    const qsizetype slash = relative.lastIndexOf('/');
    int parent = rootFd;
    if (slash >= 0) {
        parent = FolderDescriptors::openBeneath(rootFd, relative.left(slash).constData());
        const int err = errno;
        ::close(rootFd);
        if (parent < 0)
            return err != ENOENT;
    }
    struct stat st;
    const bool link = ::fstatat(parent, relative.constData() + slash + 1, &st, AT_SYMLINK_NOFOLLOW) == 0
        ? S_ISLNK(st.st_mode)
        : errno != ENOENT;
    ::close(parent);
    return link;
}

QString TFileDeleter::systemErrorText(int code, bool lowWordOnly)
{
    return errnoText(lowWordOnly ? (code & 0xFFFF) : code);
}
