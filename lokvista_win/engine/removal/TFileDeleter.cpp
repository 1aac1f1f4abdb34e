// The deleter: one item, checked and removed through the descriptor of its folder.
//
// In: an ItemPlace (the item's folder, opened beneath its root without links), a method and a check. Steps:
//   1. The entry as the folder holds it: gone (ENOENT, nothing else) counts as removed (the folder is the one it
//      was found in); a link, an item of another kind, or a look that failed otherwise is refused.
//   2. The item is opened from that folder without following a link (a folder is listed from its own
//      descriptor and must still hold only visible plain files, as matched); the caller's check reads it there.
//   3. The act, on the folder's descriptor and the entry name, only while the name still names what was checked
//      (one look, one answer: FileStatus::against):
//      unlinkat, the trash's rename, or a rename (a copy from the checked descriptor across volumes) into the
//      target folder. A folder loses only the files that were listed, then goes itself.
// Linux has no "unlink only if this inode": the instant between the last look at the name and the act stays, and
// it is confined to the folder that was checked, where whoever can swap the name could remove the item anyway.
#include "TFileDeleter.h"

#include "ErrnoText.h"
#include "FolderEntries.h"
#include "ItemPlace.h"
#include "RegularFile.h"
#include "RemovalTestHook.h"
#include "TFileDeleter_p.h"
#include "TLogger.h"
#include "Trash.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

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

void beforeAct(const QString &path)
{
#ifdef LV_TEST_HOOKS
    if (removalTest::hook)
        removalTest::hook(removalTest::BeforeAct, path);
#else
    Q_UNUSED(path)
#endif
}

bool isValidMethod(int method)
{
    return method >= TFileDeleter::MoveToTrash && method <= TFileDeleter::MoveToFolder;
}

// The failure's cause in English, as the log and the message give it: the refusal's own sentence, the system's
// words, or both.
QString causeOf(const deleter::Failure &why)
{
    QStringList causes;
    if (why.refuses())
        causes << failureText::english(why.reason, why.values);
    if (why.systemError != 0 || !why.systemWords.isEmpty()) {
        const QString words
            = !why.systemWords.isEmpty() ? why.systemWords : TFileDeleter::systemErrorText(why.systemError);
        causes << words.left(1).toUpper() + words.mid(1) + QLatin1Char('.');
    }
    return causes.join(QLatin1Char(' '));
}

// The failure's message: the sentence of its kind, then its cause. Its code is its reason's.
DeleteResult failure(const QString &path, const QString &sentence, const deleter::Failure &why)
{
    DeleteResult result;
    result.path = path;
    result.errorCode = failureText::codeOf(why.reason);
    result.systemError = why.systemError;
    result.reason = why.reason;
    result.values = why.values;
    const QString cause = causeOf(why);
    result.message = cause.isEmpty() ? sentence : sentence + QLatin1Char(' ') + cause;
    return result;
}

// A refusal of the deleter's own, or the system's refusal of an act, logged with its cause.
DeleteResult refused(const QString &path, const QString &sentence, const Refusal &refusal)
{
    deleter::Failure why;
    static_cast<Refusal &>(why) = refusal;
    splog_d(QStringLiteral("[TFileDeleter]: Not removed. reason: %1 file: %2").arg(causeOf(why), path));
    return failure(path, sentence, why);
}

// An item of the other kind than the pass removes is refused with its kind's sentence alone.
DeleteResult wrongKind(const QString &path, bool folder)
{
    return refused(
        path, folder ? folderFailedText : fileFailedText, folder ? RemovalReason::NotAFolder : RemovalReason::NotAFile);
}

// The entry right before the act: gone since counts as removed; another item in its place refuses, and so does
// a look that failed otherwise (the folder lost its search permission): the item may well stand.
bool stillThere(const ItemPlace &place, const FileStatus &checked, const QString &sentence, DeleteResult *outcome)
{
    const FileStatus now = place.entry();
    switch (now.against(checked)) {
    case FileStatus::Same:
        return true;
    case FileStatus::Gone:
        *outcome = DeleteResult::removed(place.path());
        break;
    case FileStatus::Replaced:
        *outcome = refused(place.path(), sentence, RemovalReason::ItemChanged);
        break;
    case FileStatus::NotKnown:
        *outcome = refused(place.path(), sentence, Refusal(RemovalReason::StateNotKnown, now.error));
        break;
    }
    return false;
}

DeleteResult toTrash(const ItemPlace &place, const FileStatus &checked, const QString &sentence)
{
    const TrashOutcome outcome = Trash::moveToTrash(
        TrashItem { place.folder(), QByteArray(place.name()), place.nativePath(), checked.device, checked.inode });
    if (outcome.trashed)
        return DeleteResult::removed(place.path());
    if (outcome.changed || outcome.systemError == ENOENT) {
        DeleteResult now;
        if (!stillThere(place, checked, sentence, &now))
            return now;
    }
    deleter::Failure why;
    why.systemError = outcome.systemError;
    why.systemWords = outcome.error;
    splog_d(QStringLiteral("[TFileDeleter]: moveToTrash Failed. file: %1").arg(place.path()));
    splog_d(QStringLiteral("[TFileDeleter]: RecycleBin Delete Failed. reason: %1 file: %2")
                .arg(causeOf(why), place.path()));
    return failure(place.path(), sentence, why);
}

DeleteResult intoFolder(const ItemPlace &place, const FileStatus &checked, const RegularFile *source,
    const QString &targetFolder, const QString &sentence)
{
    deleter::Failure why;
    if (deleter::moveChecked(place, checked, source, targetFolder, &why))
        return DeleteResult::removed(place.path());
    splog_d(QStringLiteral("[TFileDeleter]: Move failed. reason: %1 file: %2. target: %3")
                .arg(causeOf(why), place.path(), targetFolder));
    DeleteResult result = failure(place.path(), sentence, why);
    // The window tells a failed move by its code, with the cause beside it; an item whose state is not known
    // keeps its own, as every method reports it.
    if (result.errorCode != RemovalCode::StateNotKnown)
        result.errorCode = RemovalCode::MoveFailed;
    return result;
}

DeleteResult removeFileNow(const ItemPlace &place, const FileStatus &checked)
{
    int err = forcedRemoveError();
    if (err == 0) {
        DeleteResult outcome;
        if (!stillThere(place, checked, fileFailedText, &outcome))
            return outcome;
        if (::unlinkat(place.folder(), place.name(), 0) == 0 || errno == ENOENT)
            return DeleteResult::removed(place.path());
        err = errno;
    }
    deleter::Failure why;
    why.systemError = err;
    splog_d(QStringLiteral("[TFileDeleter]: Delete failed. Reason: %1 File: %2").arg(causeOf(why), place.path()));
    return failure(place.path(), fileFailedText, why);
}

// The files that were listed and checked, each only while its name still names it; then the folder itself while
// its name still names the folder that was listed. Anything that came in meanwhile stays, so the folder stays.
// Nothing goes from a folder whose own name no longer surely names it.
DeleteResult removeFolderNow(
    const ItemPlace &place, const FileStatus &checked, int folder, const FolderEntries &listing)
{
    DeleteResult outcome;
    if (!stillThere(place, checked, folderFailedText, &outcome))
        return outcome;
    int fileError = 0;
    for (const FolderEntry &entry : listing.entries()) {
        if (!FileStatus::at(folder, entry.name.constData()).isSameItem(entry.status))
            continue;
        if (::unlinkat(folder, entry.name.constData(), 0) != 0 && errno != ENOENT) {
            const int err = errno;
            fileError = fileError != 0 ? fileError : err;
            splog_d(QStringLiteral("[TFileDeleter]: File in folder not removed: %1. reason: %2")
                        .arg(entry.decodedName(), errnoText(err)));
        }
    }
    if (!stillThere(place, checked, folderFailedText, &outcome))
        return outcome;
    if (::unlinkat(place.folder(), place.name(), AT_REMOVEDIR) == 0)
        return DeleteResult::removed(place.path());
    const int err = errno;
    // A folder left with a file the system would not remove is not empty: that file's refusal is the reason.
    const int cause = (err == ENOTEMPTY || err == EEXIST) && fileError != 0 ? fileError : err;
    return refused(place.path(), folderFailedText, Refusal(RemovalReason::None, cause));
}
} // namespace

DeleteResult TFileDeleter::deleteFile(
    const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder)
{
    RemovalRun run { method, targetFolder };
    const ItemPlace place(path, run);
    if (place.isOpen() && place.entry().kind == FileStatus::Folder)
        return removeFolder(place, run, expectedFolder);
    return removeFile(place, run);
}

DeleteResult TFileDeleter::deleteRegularFile(const QString &path, int method, const QString &targetFolder)
{
    RemovalRun run { method, targetFolder };
    return removeFile(ItemPlace(path, run), run);
}

DeleteResult TFileDeleter::deleteFolder(
    const QString &path, int method, const QString &targetFolder, const DirGroupEntry *expectedFolder)
{
    RemovalRun run { method, targetFolder };
    return removeFolder(ItemPlace(path, run), run, expectedFolder);
}

DeleteResult TFileDeleter::removeFile(const ItemPlace &place, const RemovalRun &run, const FileCheck &check)
{
    const int method = run.method;
    const QString &path = place.path();
    const QString &sentence = fileFailedText;
    if (!place.isOpen())
        return refused(path, sentence, place.refusal());
    const FileStatus listed = place.entry();
    switch (listed.kind) {
    case FileStatus::Missing:
        if (listed.isGone())
            return DeleteResult::removed(path); // gone from the very folder it was found in
        return refused(path, sentence, Refusal(RemovalReason::StateNotKnown, listed.error));
    case FileStatus::Link:
        return refused(path, sentence, RemovalReason::ThroughLink);
    case FileStatus::File:
        break;
    default:
        return wrongKind(path, false);
    }
    if (!isValidMethod(method))
        return refused(path, sentence, Refusal(RemovalReason::UnknownMethod, { QString::number(method) }));
    // Opened where its bytes are read: by the caller's check, or for a copy to another volume. The file's own
    // status is then what was checked; else the folder's entry is.
    RegularFile file;
    FileStatus checked = listed;
    if (check || method == MoveToFolder) {
        if (!file.openAt(place.folder(), place.name(), RegularFile::RefuseLinks)) {
            if (file.error() == ENOENT)
                return DeleteResult::removed(path);
            if (file.isNotRegular())
                return place.entry().kind == FileStatus::Link ? refused(path, sentence, RemovalReason::ThroughLink)
                                                              : wrongKind(path, false);
            return refused(path, sentence, Refusal(RemovalReason::None, file.error()));
        }
        checked = file.status();
    }
    if (check) {
        const Refusal refusal = check(file);
        if (refusal.refuses())
            return refused(path, sentence, refusal);
    }
    beforeAct(path);
    switch (method) {
    case RemovePermanently:
        return removeFileNow(place, checked);
    case MoveToFolder:
        return intoFolder(place, checked, &file, run.targetFolder, sentence);
    default:
        return toTrash(place, checked, sentence);
    }
}

namespace
{
// The folder at place, opened without following a link; none, with *outcome set, when it is none (or gone:
// removed).
Fd openFolderAt(const ItemPlace &place, const QString &sentence, DeleteResult *outcome)
{
    Fd folder = place.openAsFolder();
    if (folder.isOpen())
        return folder;
    const int err = errno;
    const FileStatus now = place.entry();
    if (now.isGone())
        *outcome = DeleteResult::removed(place.path());
    else if (now.kind == FileStatus::Missing)
        *outcome = refused(place.path(), sentence, Refusal(RemovalReason::StateNotKnown, now.error));
    else if (now.kind == FileStatus::Link)
        *outcome = refused(place.path(), sentence, RemovalReason::ThroughLink);
    else if (now.kind != FileStatus::Folder)
        *outcome = wrongKind(place.path(), true);
    else
        *outcome = refused(place.path(), sentence, Refusal(RemovalReason::None, err));
    return Fd();
}
// The folder listed once more after its check, which may have read its files for a long while: anything that came
// or went meanwhile keeps it where it is.
RemovalReason listedAgain(int folder, const FolderEntries &checked, QStringList *values)
{
    const FolderEntries now(folder, FolderEntries::WithStatus);
    if (!now.isListed())
        return RemovalReason::Unreadable;
    qint64 total = 0;
    for (const FolderEntry &entry : checked.entries())
        total += entry.status.size;
    const DirGroupEntry asChecked { QString(), int(checked.entries().size()), total };
    const RemovalReason reason = TFileDeleter::entriesStillMatch(now.entries(), &asChecked, values);
    if (reason != RemovalReason::None)
        return reason;
    for (const FolderEntry &entry : now.entries()) {
        const auto same = [&entry](const FolderEntry &other) {
            return other.name == entry.name && other.status.isSameItem(entry.status)
                && other.status.size == entry.status.size;
        };
        if (std::none_of(checked.entries().cbegin(), checked.entries().cend(), same))
            return RemovalReason::FolderFileDiffers;
    }
    return RemovalReason::None;
}
} // namespace

DeleteResult TFileDeleter::removeFolder(
    const ItemPlace &place, const RemovalRun &run, const DirGroupEntry *expectedFolder, const FolderCheck &check)
{
    const int method = run.method;
    const QString &path = place.path();
    const QString &sentence = folderFailedText;
    if (!place.isOpen())
        return refused(path, sentence, place.refusal());
    DeleteResult outcome;
    const Fd opened = openFolderAt(place, sentence, &outcome);
    if (!opened.isOpen())
        return outcome;
    const int folder = opened.get();
    if (!isValidMethod(method))
        return refused(path, sentence, Refusal(RemovalReason::UnknownMethod, { QString::number(method) }));
    const FileStatus checked = FileStatus::ofDescriptor(folder);
    if (!place.isListed(checked))
        return refused(path, sentence, RemovalReason::FolderMoved);
    const FolderEntries listing(folder, FolderEntries::WithStatus);
    if (!listing.isListed())
        return refused(path, sentence, Refusal(RemovalReason::None, listing.error()));
    Refusal refusal;
    refusal.reason = entriesStillMatch(listing.entries(), expectedFolder, &refusal.values);
    if (!refusal.refuses() && check)
        refusal = check(folder, listing);
    if (!refusal.refuses())
        refusal.reason = listedAgain(folder, listing, &refusal.values);
    if (refusal.refuses())
        return refused(path, sentence, refusal);
    beforeAct(path);
    switch (method) {
    case RemovePermanently:
        return removeFolderNow(place, checked, folder, listing);
    case MoveToFolder:
        return intoFolder(place, checked, nullptr, run.targetFolder, sentence);
    default:
        return toTrash(place, checked, sentence);
    }
}

RemovalReason TFileDeleter::entriesStillMatch(
    const std::vector<FolderEntry> &entries, const DirGroupEntry *expected, QStringList *values)
{
    int count = 0;
    qint64 total = 0;
    for (const FolderEntry &entry : entries) {
        RemovalReason reason = RemovalReason::None;
        switch (entry.status.kind) {
        case FileStatus::Missing:
            reason = RemovalReason::FolderEntryUnreadable;
            break;
        case FileStatus::Folder:
            reason = RemovalReason::FolderHoldsSubfolder;
            break;
        case FileStatus::Link:
            reason = RemovalReason::FolderHoldsLink;
            break;
        case FileStatus::Other:
            reason = RemovalReason::FolderHoldsOther;
            break;
        case FileStatus::File:
            if (entry.isHidden())
                reason = RemovalReason::FolderHoldsHidden;
            break;
        }
        if (reason != RemovalReason::None) {
            *values = { entry.decodedName() };
            return reason;
        }
        ++count;
        total += entry.status.size;
    }
    if (expected && (count != expected->fileCount || total != expected->totalSize)) {
        *values = { QString::number(count), QString::number(total), QString::number(expected->fileCount),
            QString::number(expected->totalSize) };
        return RemovalReason::FolderCountsDiffer;
    }
    return RemovalReason::None;
}

QString TFileDeleter::systemErrorText(int code, bool lowWordOnly)
{
    return errnoText(lowWordOnly ? (code & 0xFFFF) : code);
}
