#pragma once

#include "FailureText.h"
#include "GroupRules.h"
#include "ItemPlace.h"
#include "TFileDeleter.h"
#include "store/WalkRecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

class FolderEntries;
class RegularFile;

// Returns whether a group may lose the entries asked for, and why not; thread-safe (no state of its own, each call
// on its caller's run) and it removes or changes nothing.
//
// It is what stands between a selection and its removal. Every removal of a group's entries goes through
// TImageDeleteWorker (the batch, one group, one entry), which asks this before it removes anything.
namespace RemovalGuard
{
enum GroupKind { FileGroup, FolderGroup };

// One group's removal as planGroup returns it, judged right before it starts; a plain value that the checks of
// the same run read.
struct GroupPlan {
    // Every entry of the group goes, as the user asked: there is nothing to keep and nothing is checked.
    bool wholeGroup = false;
    // Refusing: nothing of the group may go, and this says why (with the system's errno where one says more).
    Refusal refusal;
    // The entries that stay in place and are real items, as paths on disk: plain copies first, then the real
    // paths of similar-image entries; and each as it was found then, through its place.
    QStringList keptCopies;
    QList<FileStatus> keptItems;
    int plainKeptCount = 0; // how many of keptCopies are plain copies
    // The entries that stay whose item the plan found gone from the very folder it was found in.
    QStringList goneEntries;
};

// The last real copy: the group may lose `removing` (plain paths, as a selection holds them) only while an
// entry that stays in place is a real item. Each staying entry is judged through its place, as a removal reaches
// it (beneath its root, in the folder the record holds at its path, without a link on its way): it must be a
// regular file (a folder in a folder group, itself the one the record holds at its path) and no link; a plain entry of
// a file group must also have the size of a removed entry (when one is still there); a similar-image entry need only be
// such a file. A staying entry that cannot be reached so is no copy that is known to stand, and is refused as such, not
// as gone. A group whose every entry is in removing goes as the user asked. Kept copies are reached as run reaches its
// items, below its roots.
GroupPlan planGroup(const QStringList &group, const QStringList &removing, GroupKind kind, RemovalRun &run);

// Right before one file of a file group goes, through the file the removal opened and checked. A file that is a
// kept copy itself under another name (a hard link, another path to it) stays, whatever the group's other entries
// do. A file goes only while a kept plain copy is a separate regular file with the same bytes (compared block by
// block, up to the first difference), each kept copy opened beneath its own root without a link on its way, as
// the file was. Only a picture by isImageFile may go without that: when an entry names it in its similar-image
// form (a different picture by design), or no plain copy is kept, a kept copy must still be there. Nothing is
// checked when the whole group goes. A kept copy is relied on only while its owner is the remover (the effective
// user), root, or the file's own owner: one that another user owns is passed over, and with no other it refuses,
// naming that user. Refuses nothing when the file may go. The run's cancel stops a comparison between blocks, and
// the file then stays.
Refusal verifyFile(
    const RegularFile &file, const QString &path, bool similarForm, const GroupPlan &plan, RemovalRun &run);
// Right before a folder of a folder group goes, from the listing the removal made of its own descriptor (which
// holds only visible plain files by then): it must be no kept folder itself, and each of its files must have one
// with the same bytes in a kept folder, the file of the same name first. By the owner rule of verifyFile, the kept
// folder is judged against the removed folder and each kept file against the removed file whose bytes it holds.
Refusal verifyFolder(int folder, const FolderEntries &listing, const GroupPlan &plan, RemovalRun &run);
// Whether the item at path is missing from the very folder the run's record holds it was found in (any folder
// without a record): gone, not merely unreachable. What the removal found so leaves its group as a removed item
// does.
bool isGone(const QString &path, RemovalRun &run);
// The entries of group that stay while removing goes and are gone so, looked at now: what a plan found of them may
// have changed by the time an item was checked.
QStringList goneEntries(const QStringList &group, const QStringList &removing, RemovalRun &run);
} // namespace RemovalGuard
