#pragma once

#include "FailureText.h"
#include "GroupRules.h"
#include "ItemPlace.h"
#include "WalkRecord.h"

#include <QString>
#include <QStringList>

#include <atomic>

class FolderEntries;
class RegularFile;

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
    // Not None: nothing of the group may go, and this says why.
    RemovalReason refusal = RemovalReason::None;
    // The entries that stay in place and are real items, as paths on disk: plain copies first, then the real
    // paths of similar-image entries.
    QStringList keptCopies;
    int plainKeptCount = 0; // how many of keptCopies are plain copies
    // What the walk vouches for, through which the kept copies are read; null for a project's groups.
    const WalkRecord *record = nullptr;
    // The removal run's roots (may be null), which the kept copies are opened below too.
    ItemPlace::Roots *roots = nullptr;
};

// The last real copy: the group may lose `removing` (plain paths, as a selection holds them) only while an
// entry that stays in place is a real item. lstat must show it a regular file (a folder in a folder group),
// not a link, with a device and inode that no removed entry has; a plain entry of a file group must also
// have the size of a removed entry (when one is still there); a similar-image entry need only be such a
// file. A group whose every entry is in removing goes as the user asked.
GroupPlan planGroup(
    const QStringList &group, const QStringList &removing, GroupKind kind, const WalkRecord *record = nullptr);

// Right before one file of a file group goes, through the file the removal opened and checked. A file goes
// only while a kept plain copy is a separate regular file with the same bytes (compared block by block, up to
// the first difference), each kept copy opened beneath its own root without a link on its way, as the file
// was. Only a picture by isImageFile may go without that: when an entry names it in its similar-image form (a
// different picture by design), or no plain copy is kept, a kept copy must still be there. Nothing is checked
// when the whole group goes. None when the file may go. cancel (may be null) stops a comparison between blocks,
// and the file then stays.
RemovalReason verifyFile(const RegularFile &file, const QString &path, bool similarForm, const GroupPlan &plan,
    const std::atomic_bool *cancel);
// Right before a folder of a folder group goes, from the listing the removal made of its own descriptor (which
// holds only visible plain files by then): each of its files must have one with the same bytes in a kept
// folder, the file of the same name first.
RemovalReason verifyFolder(
    int folder, const FolderEntries &listing, const GroupPlan &plan, const std::atomic_bool *cancel);
} // namespace RemovalGuard
