#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// What a failure says, in one place: the words a user reads, in the user's language, for the program's writers
// (the settings, a project, the language store) and its removals. The English words of the same causes, which
// the logs and the libraries' records keep, are the system layer's (errnoText), over the one text of an errno or
// a writer's own code (wholefile::describe).

// The number a removal's failure is reported with (DeleteResult::errorCode), which callers branch on. Each
// refusal has one, given beside its sentence; a failure the system alone refused (an errno, no reason of the
// removal's own) is OtherFailure, and a move into the target folder that failed is MoveFailed whatever refused it,
// unless whether the item still stands is not known.
namespace RemovalCode
{
enum Code : qint32 {
    NoError = 0,
    NotAFile = 2,
    NotAFolder = 3,
    MoveFailed = 6,
    OtherFailure = 9,
    // No real copy of the group would stay in place, or none that only the user (or root) can change.
    NoKeptCopy = 10,
    // The item does not hold the bytes of the copy that is kept (or no longer does), or changed since it was
    // checked.
    NotVerified = 11,
    // Its path passes through a link now, so the removal could reach an item outside the folders scanned.
    ThroughLink = 12,
    // Its folder was removed, moved or replaced since it was found.
    FolderMoved = 13,
    // It lies outside the folders scanned.
    OutsideScan = 14,
    // Whether its name still names the item that was checked cannot be told (the look failed otherwise than by
    // its absence; the failure's systemError says how).
    StateNotKnown = 15,
    // The copy that is kept cannot be reached where it was found (its folder moved or replaced, a link on its way).
    KeptNotReached = 16,
    // It is the very item that is kept, under another name.
    SameAsKept = 17,
    // The removal lock could not be taken, so the run removed nothing (told once for the run, not per item).
    LockNotTaken = 18,
};
} // namespace RemovalCode

// Why the removal left an item where it was, when the system gave no errno for it: the deleter's and the
// guard's own refusals. One code and one sentence per reason; the values a sentence names (a file's name, counts)
// travel beside it, so the log keeps the English sentence and a window shows the user's language, word for word
// the same cause.
enum class RemovalReason {
    None,
    // What stands at the path is of the other kind than the pass removes.
    NotAFile,
    NotAFolder,
    // No copy of the group would stay where it is.
    KeptCopyGone,
    KeptCopyIsLink,
    KeptCopyNotFolder,
    KeptCopyNotFile,
    KeptCopyOtherSize,
    // Another user than the remover, root or the removed item's owner owns the copy that is kept, and may rewrite
    // or remove it once the item is gone: %1 that user's id.
    KeptCopyOtherUser,
    // The copy that is kept cannot be reached where it was found, so whether it stands is not known.
    KeptFolderMoved,
    KeptThroughLink,
    KeptUnreachable, // with the system's errno where it gave one
    // The item is the very one that is kept, under another name (a hard link, another path to it).
    SameItemAsKept,
    // The check right before the item goes.
    Cancelled,
    KeptGone,
    NoExactCopy,
    Unreadable,
    ContentChanged, // of another size than the copy that is kept, which the scan matched it with
    ContentDiffers, // of the same size: its bytes may never have matched (a sampled scan reads a few blocks)
    FolderFileDiffers,
    ItemChanged,
    StateNotKnown, // with the system's errno: looking at its name failed otherwise than by its absence
    FolderEntryUnreadable, // %1 the entry's name
    FolderHoldsSubfolder, // %1 the subfolder's name
    FolderHoldsLink, // %1 the link's name
    FolderHoldsOther, // %1 the entry's name
    FolderHoldsHidden, // %1 the file's name
    FolderCountsDiffer, // %1 files of %2 bytes now, %3 files of %4 bytes when matched
    // Where the item is.
    ThroughLink,
    FolderMoved,
    OutsideScan,
    NotPlainPath,
    NotInGroup,
    // The removal itself.
    UnknownMethod, // %1 the method's number
    NoTargetFolder,
    TargetInsideFolder,
    TargetNotMade,
    NoFreeName,
    NoSafeMove,
    FolderToOtherVolume,
    ChangedWhileCopied,
    CopyIncomplete,
    SourceStays,
    Failed,
    // The removal lock (RemovalLock), which the whole run needs, cannot be taken: %1 the lock's name; with the
    // system's errno.
    LockNotTaken,
};

// Why a check keeps an item where it is: the cause (None lets it go), the values its sentence names, and the
// system's errno where one says more.
struct Refusal {
    RemovalReason reason = RemovalReason::None;
    QStringList values;
    int systemError = 0;

    Refusal() = default;
    Refusal(RemovalReason why, int error = 0)
        : reason(why)
        , systemError(error)
    {
    }
    Refusal(RemovalReason why, QStringList named)
        : reason(why)
        , values(std::move(named))
    {
    }
    bool refuses() const { return reason != RemovalReason::None; }
};

namespace failureText
{
// An errno, or a writer's own code (wholefile's readOnlyTarget and the like), as the user reads it: short texts
// of our own for the causes a user can act on (no space, quota, a file too large, permission, a read-only volume
// or file, a disk error, a file in use, a name too long, a link or an item of another kind at the target, a
// write cut short), the system's words otherwise; for 0 (no cause found), a text that says so.
QString forUser(int code);

// A removal's own refusal with the values its sentence names: in English (the log's) or as the user reads it.
QString english(RemovalReason reason, const QStringList &values = {});
QString forUser(RemovalReason reason, const QStringList &values = {});
// The number the refusal is reported with; OtherFailure for None.
RemovalCode::Code codeOf(RemovalReason reason);
// Every refusal there is, for whoever must show each one (a test of the catalogues).
QList<RemovalReason> removalReasons();
// How many values the refusal's sentence names.
int valueCount(RemovalReason reason);

// The cause a write into folder failed of, where the failing step gave no errno, read from the folder's state:
// ENOTDIR when what stands there is no folder, access's errno (EACCES, EROFS) when it may not be written, ENOSPC
// when its volume has less than neededBytes or no file left to give; 0 when nothing there explains it. A folder
// that does not exist yet is judged by the nearest one above it, where it would be made.
int folderStateError(const QString &folder, qint64 neededBytes);
} // namespace failureText
