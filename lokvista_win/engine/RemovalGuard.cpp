/*
 * Judges whether a group may lose the chosen entries without losing its last copy. planGroup
 * splits the group with goes, reads the present disk status of the leaving entries, then puts each
 * staying entry through keptProblem. One staying entry that passes is enough; if none does, the
 * plan carries a refusal with the first reason found. The plan reflects the disk only at the
 * moment of the call.
 */
#include "RemovalGuard.h"

#include "GroupRules.h"
#include "RegularFile.h"
#include "SharedConstants.h"

#include <QList>

namespace RemovalGuard
{
namespace
{
    // The real path an entry of a group removes or keeps: a similar-image entry stands for its file, unless an
    // item of its own bears that very name.
    QString itemPathOf(const QString &entry)
    {
        return realPathOfEntry(entry);
    }

    // An entry goes when it is a removed path itself, or one of that path's similar-image forms.
    bool goes(const QString &entry, const QStringList &removing)
    {
        for (const QString &path : removing) {
            if (entry == path)
                return true;
            // Removing a file also takes the entries that merely stand for it; an entry that is an
            // item under its own name is spared.
            if (GroupRules::isEntryOf(entry, path) && itemPathOf(entry) != entry)
                return true;
        }
        return false;
    }

    // Why a staying entry is no real copy; empty when it is one.
    QString keptProblem(const FileStatus &status, GroupKind kind, bool plain, const QList<FileStatus> &removed,
        const QList<qint64> &removedSizes)
    {
        const FileStatus::Kind wanted = kind == FolderGroup ? FileStatus::Folder : FileStatus::File;
        if (status.kind == FileStatus::Missing)
            return QStringLiteral("the copy that is kept is gone");
        if (status.kind == FileStatus::Link)
            return QStringLiteral("the copy that is kept is a link now");
        if (status.kind != wanted) {
            return kind == FolderGroup ? QStringLiteral("the copy that is kept is no longer a folder")
                                       : QStringLiteral("the copy that is kept is no longer a file");
        }
        // Two hard links are one file under two names, so a staying name of a removed file is no
        // second copy.
        for (const FileStatus &other : removed) {
            if (status.isSameItem(other))
                return QStringLiteral("the copy that is kept is the same file as one to be removed");
        }
        // Matching any one removed size is enough. Similar images may differ in size, so only
        // plain entries are tested.
        if (kind == FileGroup && plain && !removedSizes.isEmpty() && !removedSizes.contains(status.size))
            return QStringLiteral("the copy that is kept no longer has the size of the one to be removed");
        return {};
    }
} // namespace

GroupPlan planGroup(const QStringList &group, const QStringList &removing, GroupKind kind)
{
    GroupPlan plan;
    QList<FileStatus> removed;
    QList<qint64> removedSizes;
    QStringList staying;
    for (const QString &entry : group) {
        if (!goes(entry, removing)) {
            staying.append(entry);
            continue;
        }
        const QString path = itemPathOf(entry);
        const FileStatus status = FileStatus::of(path);
        // An entry already gone still counts as leaving, but offers no identity or size to compare
        // with.
        if (status.kind == FileStatus::Missing)
            continue;
        removed.append(status);
        if (kind == FileGroup && path == entry && status.kind == FileStatus::File)
            removedSizes.append(status.size);
    }
    // An empty group ends here too, with wholeGroup set.
    if (staying.isEmpty()) {
        plan.wholeGroup = true;
        return plan;
    }

    QStringList similarKept;
    QString firstProblem;
    for (const QString &entry : staying) {
        const QString path = itemPathOf(entry);
        const bool plain = path == entry;
        const QString problem = keptProblem(FileStatus::of(path), kind, plain, removed, removedSizes);
        if (!problem.isEmpty()) {
            if (firstProblem.isEmpty())
                firstProblem = problem;
            continue;
        }
        if (plain)
            plan.keptCopies.append(path);
        else
            similarKept.append(path);
    }
    // Taken before the similar paths are appended: a similar entry followed by two plain ones
    // gives a count of 2 and a list of three, plain ones first.
    plan.plainKeptCount = int(plan.keptCopies.size());
    plan.keptCopies.append(similarKept);
    if (plan.keptCopies.isEmpty())
        plan.refusal = QStringLiteral("Not removed: no copy of it would be left, as %1.").arg(firstProblem);
    return plan;
}
} // namespace RemovalGuard
