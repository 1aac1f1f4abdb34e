#pragma once

#include <QString>
#include <QStringList>

// What stands between a selection and its removal. Every removal of a group's entries goes through
// TImageDeleteWorker (the batch, one group, one entry), which asks this before it removes anything; nothing
// here removes or changes a file.
namespace RemovalGuard
{
enum GroupKind { FileGroup, FolderGroup };

// One group's removal, judged right before it starts.
struct GroupPlan {
    // Every entry of the group goes, as the user asked: there is nothing to keep and nothing is checked.
    bool wholeGroup = false;
    // Not empty: nothing of the group may go, and this says why (a sentence for the user).
    QString refusal;
    // The entries that stay in place and are real items, as paths on disk: plain copies first, then the real
    // paths of similar-image entries.
    QStringList keptCopies;
    int plainKeptCount = 0; // how many of keptCopies are plain copies
};

// The last real copy: the group may lose `removing` (plain paths, as a selection holds them) only while an
// entry that stays in place is a real item. lstat must show it a regular file (a folder in a folder group),
// not a link, with a device and inode that no removed entry has; a plain entry of a file group must also
// have the size of a removed entry (when one is still there); a similar-image entry need only be such a
// file. A group whose every entry is in removing goes as the user asked.
GroupPlan planGroup(const QStringList &group, const QStringList &removing, GroupKind kind);
} // namespace RemovalGuard
