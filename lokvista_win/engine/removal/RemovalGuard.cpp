#include "RemovalGuard.h"

#include "FolderEntries.h"
#include "GroupEntry.h"
#include "ItemPlace.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "matching/FileComparison.h"

#include <QList>
#include <QScopeGuard>

#include <unistd.h>

namespace RemovalGuard
{
namespace
{
    // An entry goes when it is a removed path itself, or one of that path's similar-image forms.
    bool goes(const QString &entry, const QStringList &removing)
    {
        for (const QString &path : removing) {
            if (entry == path)
                return true;
            if (GroupEntry::isEntryOf(entry, path) && GroupEntry::resolve(entry) != entry)
                return true;
        }
        return false;
    }

    // Why a staying entry is no real copy; None when it is one.
    RemovalReason keptProblem(const FileStatus &status, GroupKind kind, bool plain, const QList<FileStatus> &removed,
        const QList<qint64> &removedSizes)
    {
        const FileStatus::Kind wanted = kind == FolderGroup ? FileStatus::Folder : FileStatus::File;
        if (status.kind == FileStatus::Missing)
            return RemovalReason::KeptCopyGone;
        if (status.kind == FileStatus::Link)
            return RemovalReason::KeptCopyIsLink;
        if (status.kind != wanted)
            return kind == FolderGroup ? RemovalReason::KeptCopyNotFolder : RemovalReason::KeptCopyNotFile;
        for (const FileStatus &other : removed) {
            if (status.isSameItem(other))
                return RemovalReason::KeptCopySameItem;
        }
        if (kind == FileGroup && plain && !removedSizes.isEmpty() && !removedSizes.contains(status.size))
            return RemovalReason::KeptCopyOtherSize;
        return RemovalReason::None;
    }
} // namespace

GroupPlan planGroup(const QStringList &group, const QStringList &removing, GroupKind kind, const WalkRecord *record)
{
    GroupPlan plan;
    plan.record = record;
    QList<FileStatus> removed;
    QList<qint64> removedSizes;
    QStringList staying;
    for (const QString &entry : group) {
        if (!goes(entry, removing)) {
            staying.append(entry);
            continue;
        }
        const QString path = GroupEntry::resolve(entry);
        const FileStatus status = FileStatus::of(path);
        if (status.kind == FileStatus::Missing)
            continue;
        removed.append(status);
        if (kind == FileGroup && path == entry && status.kind == FileStatus::File)
            removedSizes.append(status.size);
    }
    if (staying.isEmpty()) {
        plan.wholeGroup = true;
        return plan;
    }

    QStringList similarKept;
    RemovalReason firstProblem = RemovalReason::None;
    for (const QString &entry : staying) {
        const QString path = GroupEntry::resolve(entry);
        const bool plain = path == entry;
        const RemovalReason problem = keptProblem(FileStatus::of(path), kind, plain, removed, removedSizes);
        if (problem != RemovalReason::None) {
            if (firstProblem == RemovalReason::None)
                firstProblem = problem;
            continue;
        }
        if (plain)
            plan.keptCopies.append(path);
        else
            similarKept.append(path);
    }
    plan.plainKeptCount = int(plan.keptCopies.size());
    plan.keptCopies.append(similarKept);
    if (plan.keptCopies.isEmpty())
        plan.refusal = firstProblem;
    return plan;
}

namespace
{
    // A kept copy, opened as the removed file was: beneath its root, without a link on its way or in its place.
    bool openKept(const QString &kept, const GroupPlan &plan, RegularFile &file)
    {
        const ItemPlace place(kept, plan.record, ItemPlace::Kept, plan.roots);
        return place.isOpen() && file.openAt(place.folder(), place.name(), RegularFile::RefuseLinks);
    }

    // A kept folder's descriptor, reached the same way; -1 when it is none.
    int openKeptFolder(const QString &kept, const GroupPlan &plan)
    {
        const ItemPlace place(kept, plan.record, ItemPlace::Kept, plan.roots);
        if (!place.isOpen())
            return -1;
        return place.openAsFolder();
    }

    // Whether one of the kept copies still stands as a file, other than the one checked.
    bool someKeptFileStands(const RegularFile &file, const GroupPlan &plan)
    {
        const FileStatus target = file.status();
        for (const QString &kept : plan.keptCopies) {
            RegularFile copy;
            if (openKept(kept, plan, copy) && !copy.status().isSameItem(target))
                return true;
        }
        return false;
    }

    // The first of candidates (each opened by open) with file's bytes: Same, or the most telling failure
    // (Stopped, Unreadable, Different).
    template <typename Candidates, typename Open>
    Comparison firstEqual(
        const RegularFile &file, const Candidates &candidates, Open open, const std::atomic_bool *cancel)
    {
        Comparison outcome = Comparison::Different;
        for (const auto &candidate : candidates) {
            RegularFile copy;
            const Comparison compared
                = open(candidate, copy) ? compareFiles(file, copy, cancel) : Comparison::Unreadable;
            if (compared == Comparison::Same || compared == Comparison::Stopped)
                return compared;
            if (compared == Comparison::Unreadable)
                outcome = compared;
        }
        return outcome;
    }
} // namespace

RemovalReason verifyFile(const RegularFile &file, const QString &path, bool similarForm, const GroupPlan &plan,
    const std::atomic_bool *cancel)
{
    if (plan.wholeGroup)
        return RemovalReason::None;
    // Only a picture is kept as a similar picture: any other file needs a plain copy with its bytes.
    if (isImageFile(path) && (similarForm || plan.plainKeptCount == 0))
        return someKeptFileStands(file, plan) ? RemovalReason::None : RemovalReason::KeptGone;
    if (plan.plainKeptCount == 0)
        return RemovalReason::NoExactCopy;
    const auto open = [&plan](const QString &kept, RegularFile &copy) { return openKept(kept, plan, copy); };
    switch (firstEqual(file, plan.keptCopies.mid(0, plan.plainKeptCount), open, cancel)) {
    case Comparison::Same:
        return RemovalReason::None;
    case Comparison::Stopped:
        return RemovalReason::Cancelled;
    case Comparison::Unreadable:
        return RemovalReason::Unreadable;
    default:
        return RemovalReason::ContentChanged;
    }
}

namespace
{
    // Whether every file of the removed folder has one with its bytes in the kept folder.
    Comparison folderFound(int folder, const FolderEntries &removed, int keptFolder, const std::atomic_bool *cancel)
    {
        const FolderEntries keptFiles(keptFolder, FolderEntries::WithStatus);
        if (!keptFiles.isListed())
            return Comparison::Unreadable;
        // Every entry of removed is a plain file here: the removal refused any other.
        for (const FolderEntry &entry : removed.entries()) {
            RegularFile file;
            if (!file.openAt(folder, entry.name.constData(), RegularFile::RefuseLinks))
                return Comparison::Unreadable;
            // The file of the same name first, then any other of the same size.
            QList<QByteArray> candidates;
            for (const FolderEntry &other : keptFiles.entries()) {
                if (other.status.kind != FileStatus::File || other.status.size != entry.status.size)
                    continue;
                if (other.name == entry.name)
                    candidates.prepend(other.name);
                else
                    candidates.append(other.name);
            }
            const auto open = [keptFolder](const QByteArray &name, RegularFile &copy) {
                return copy.openAt(keptFolder, name.constData(), RegularFile::RefuseLinks);
            };
            const Comparison found = firstEqual(file, candidates, open, cancel);
            if (found != Comparison::Same)
                return found == Comparison::Stopped ? found : Comparison::Different;
        }
        return Comparison::Same;
    }
} // namespace

RemovalReason verifyFolder(
    int folder, const FolderEntries &listing, const GroupPlan &plan, const std::atomic_bool *cancel)
{
    if (plan.wholeGroup)
        return RemovalReason::None;
    bool someStands = false;
    for (const QString &kept : plan.keptCopies) {
        const int keptFolder = openKeptFolder(kept, plan);
        if (keptFolder < 0)
            continue;
        const auto closeKept = qScopeGuard([keptFolder] { ::close(keptFolder); });
        someStands = true;
        switch (folderFound(folder, listing, keptFolder, cancel)) {
        case Comparison::Same:
            return RemovalReason::None;
        case Comparison::Stopped:
            return RemovalReason::Cancelled;
        default:
            break;
        }
    }
    return someStands ? RemovalReason::FolderFileDiffers : RemovalReason::KeptGone;
}
} // namespace RemovalGuard
