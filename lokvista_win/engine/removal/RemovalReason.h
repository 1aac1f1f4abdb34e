#pragma once

#include <QString>
#include <QStringList>

// Why the removal left an item where it was, when the system gave no errno for it: the deleter's and the
// guard's own refusals. One code per sentence; the values a sentence names (a file's name, counts) travel beside
// it, so the log keeps the English sentence and a window shows the user's language, word for word the same cause.
enum class RemovalReason {
    None,
    // No copy of the group would stay where it is.
    KeptCopyGone,
    KeptCopyIsLink,
    KeptCopyNotFolder,
    KeptCopyNotFile,
    KeptCopySameItem,
    KeptCopyOtherSize,
    // The check right before the item goes.
    Cancelled,
    KeptGone,
    NoExactCopy,
    Unreadable,
    ContentChanged,
    FolderFileDiffers,
    ItemChanged,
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
    ChangedWhileCopied,
    CopyIncomplete,
    SourceStays,
    Failed,
};

namespace removalReason
{
// The sentence with its values, in English (the log's) or in the user's language.
QString english(RemovalReason reason, const QStringList &values = {});
QString translated(RemovalReason reason, const QStringList &values = {});
// Every reason there is, for whoever must show each one (a test of the catalogues).
QList<RemovalReason> all();
// How many values the reason's sentence names.
int valueCount(RemovalReason reason);
} // namespace removalReason
