#pragma once

#include "GroupRules.h"

#include <QString>
#include <QStringList>

#include <atomic>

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

// What the user reads when a removal is refused because a file's bytes differ from the kept copy's.
extern const QString contentChangedText;

// Right before one file of a file group goes. A file goes only while a kept plain copy is a separate regular
// file with the same bytes (compared block by block, up to the first difference). Only a picture by
// isImageFile may go without that: when an entry names it in its similar-image form (a different picture by
// design), or no plain copy is kept, a kept copy must still be there. Nothing is checked when the whole group
// goes. Empty when the file may go, else the
// reason for the user. cancel (may be null) stops a comparison between blocks, and the file then stays.
QString verifyFile(const QString &path, bool similarForm, const GroupPlan &plan, const std::atomic_bool *cancel);
// Right before a folder of a folder group goes, from one listing of it: it must still hold only visible plain
// files, and with matched (may be null) their count and total size as matched; then each of its files must
// have one with the same bytes in a kept folder, the file of the same name first. A folder that is gone, or is
// no folder any more, passes: the deleter reports it. Empty when the folder may go; the deleter's own listing
// right before the removal still refuses a folder that changed while its bytes were compared.
QString verifyFolder(
    const QString &folder, const DirGroupEntry *matched, const GroupPlan &plan, const std::atomic_bool *cancel);
} // namespace RemovalGuard
