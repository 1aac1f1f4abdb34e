#include "RemovalGuard.h"

#include "FolderEntries.h"
#include "GroupEntry.h"
#include "ItemPlace.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "matching/FileComparison.h"

#include <QList>

#include <cerrno>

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

    // Why a kept copy's folder could not be opened: whether the copy stands there is then not known.
    Refusal placeProblem(const ItemPlace &place)
    {
        switch (place.refusal().reason) {
        case RemovalReason::FolderMoved:
            return RemovalReason::KeptFolderMoved;
        case RemovalReason::ThroughLink:
            return RemovalReason::KeptThroughLink;
        default:
            return Refusal(RemovalReason::KeptUnreachable, place.refusal().systemError);
        }
    }

    // Why what stands under a kept copy's name is no real copy; nothing when it is one.
    Refusal entryProblem(const FileStatus &status, GroupKind kind)
    {
        if (status.isGone())
            return RemovalReason::KeptCopyGone;
        if (status.kind == FileStatus::Missing)
            return Refusal(RemovalReason::KeptUnreachable, status.error);
        if (status.kind == FileStatus::Link)
            return RemovalReason::KeptCopyIsLink;
        if (kind == FolderGroup && status.kind != FileStatus::Folder)
            return RemovalReason::KeptCopyNotFolder;
        if (kind == FileGroup && status.kind != FileStatus::File)
            return RemovalReason::KeptCopyNotFile;
        return {};
    }

    // Whether a removal may rely on kept, a copy that stays, while removed goes: only while no one but the remover,
    // root or removed's own owner can change it. A copy of another user's (one taken of a readable file into a
    // shared folder, say) would hold the content alone afterwards, and that user could rewrite or remove it.
    Refusal ownerProblem(const FileStatus &kept, const FileStatus &removed)
    {
        if (kept.owner == 0 || kept.owner == ::geteuid() || kept.owner == removed.owner)
            return {};
        return Refusal(RemovalReason::KeptCopyOtherUser, QStringList { QString::number(kept.owner) });
    }

    bool isKept(const FileStatus &item, const GroupPlan &plan)
    {
        for (const FileStatus &kept : plan.keptItems) {
            if (item.isSameItem(kept))
                return true;
        }
        return false;
    }
} // namespace

GroupPlan planGroup(const QStringList &group, const QStringList &removing, GroupKind kind, RemovalRun &run)
{
    GroupPlan plan;
    // Only the sizes of what goes are read here, by path: they tell a kept copy of another size at once, and the
    // comparison right before each removal, through the places, decides.
    QList<qint64> removedSizes;
    QStringList staying;
    for (const QString &entry : group) {
        if (!goes(entry, removing)) {
            staying.append(entry);
            continue;
        }
        const QString path = GroupEntry::resolve(entry);
        if (kind == FileGroup && path == entry) {
            const FileStatus status = FileStatus::of(path);
            if (status.kind == FileStatus::File)
                removedSizes.append(status.size);
        }
    }
    if (staying.isEmpty()) {
        plan.wholeGroup = true;
        return plan;
    }

    QStringList similarKept;
    QList<FileStatus> similarItems;
    Refusal firstProblem;
    for (const QString &entry : staying) {
        const QString path = GroupEntry::resolve(entry);
        const bool plain = path == entry;
        const ItemPlace place = ItemPlace::ofKeptCopy(path, run);
        const FileStatus status = place.isOpen() ? place.entry() : FileStatus();
        Refusal problem = place.isOpen() ? entryProblem(status, kind) : placeProblem(place);
        if (status.isGone())
            plan.goneEntries.append(entry);
        if (!problem.refuses() && kind == FileGroup && plain && !removedSizes.isEmpty()
            && !removedSizes.contains(status.size))
            problem = RemovalReason::KeptCopyOtherSize;
        if (problem.refuses()) {
            if (!firstProblem.refuses())
                firstProblem = problem;
            continue;
        }
        (plain ? plan.keptCopies : similarKept).append(path);
        (plain ? plan.keptItems : similarItems).append(status);
    }
    plan.plainKeptCount = int(plan.keptCopies.size());
    plan.keptCopies.append(similarKept);
    plan.keptItems.append(similarItems);
    if (plan.keptCopies.isEmpty())
        plan.refusal = firstProblem;
    return plan;
}

namespace
{
    // A kept copy, opened as the removed file was: beneath its root, without a link on its way or in its place.
    // Refuses with why it cannot be.
    Refusal openKept(const QString &kept, RemovalRun &run, RegularFile &file)
    {
        const ItemPlace place = ItemPlace::ofKeptCopy(kept, run);
        if (!place.isOpen())
            return placeProblem(place);
        if (file.openAt(place.folder(), place.name(), RegularFile::RefuseLinks))
            return {};
        const int err = file.error();
        const Refusal problem = entryProblem(place.entry(), FileGroup);
        return problem.refuses() ? problem : Refusal(RemovalReason::Unreadable, err);
    }

    // A kept folder's descriptor, reached the same way; none, with *why set, when it cannot be.
    Fd openKeptFolder(const QString &kept, RemovalRun &run, Refusal *why)
    {
        const ItemPlace place = ItemPlace::ofKeptCopy(kept, run);
        if (!place.isOpen()) {
            *why = placeProblem(place);
            return Fd();
        }
        Fd fd = place.openAsFolder();
        if (!fd.isOpen()) {
            const int err = errno;
            const Refusal problem = entryProblem(place.entry(), FolderGroup);
            *why = problem.refuses() ? problem : Refusal(RemovalReason::KeptUnreachable, err);
        } else if (!place.isListed(FileStatus::ofDescriptor(fd.get()))) {
            // As a removed folder must be: the folder found at the kept copy's own path, not another in its place.
            *why = RemovalReason::KeptFolderMoved;
            return Fd();
        }
        return fd;
    }

    // Whether one of the kept copies still stands as a file, other than the one checked; else the most telling
    // cause.
    Refusal someKeptFileStands(const RegularFile &file, const GroupPlan &plan, RemovalRun &run)
    {
        const FileStatus target = file.openedStatus();
        Refusal firstProblem;
        for (const QString &kept : plan.keptCopies) {
            RegularFile copy;
            Refusal problem = openKept(kept, run, copy);
            if (!problem.refuses())
                problem = copy.openedStatus().isSameItem(target) ? Refusal(RemovalReason::SameItemAsKept)
                                                                 : ownerProblem(copy.openedStatus(), target);
            if (!problem.refuses())
                return {};
            if (!firstProblem.refuses())
                firstProblem = problem;
        }
        return firstProblem.refuses() ? firstProblem : Refusal(RemovalReason::KeptGone);
    }

    // The first of candidates (each opened by open, which refuses with why it cannot be) with file's bytes that
    // the removal may rely on (ownerProblem): nothing refused, or the most telling cause: Cancelled, then the first
    // that could not be opened or read or holds the bytes for another user, then how the bytes differ. A candidate
    // that is file itself is no copy of it. sameItem: the cause for that one.
    // "No longer" is said only where sizes show a change: the scan matched a group's files at one size, so a copy
    // of another size now means one of the two changed since; bytes that differ at the same size may never have
    // matched, since a sampled scan reads a few blocks of them (the store keeps no time, and the scan's method
    // does not reach the removal).
    template <typename Candidates, typename Open>
    Refusal firstEqual(const RegularFile &file, const Candidates &candidates, Open open, RemovalReason sameItem,
        const std::atomic_bool *cancel)
    {
        Refusal outcome = RemovalReason::ContentChanged;
        bool sameSizeDiffers = false;
        const FileStatus self = file.openedStatus();
        for (const auto &candidate : candidates) {
            RegularFile copy;
            Refusal problem = open(candidate, copy);
            if (!problem.refuses() && copy.openedStatus().isSameItem(self))
                problem = sameItem;
            if (!problem.refuses()) {
                switch (compareFiles(file, copy, cancel)) {
                case Comparison::Same:
                    // Compared first: the owner is named only of a copy that holds the bytes.
                    problem = ownerProblem(copy.openedStatus(), self);
                    if (!problem.refuses())
                        return {};
                    break;
                case Comparison::Stopped:
                    return RemovalReason::Cancelled;
                case Comparison::Unreadable:
                    problem = RemovalReason::Unreadable;
                    break;
                default:
                    sameSizeDiffers = sameSizeDiffers || copy.openedStatus().size == self.size;
                    continue;
                }
            }
            if (outcome.reason == RemovalReason::ContentChanged)
                outcome = problem;
        }
        if (outcome.reason == RemovalReason::ContentChanged && sameSizeDiffers)
            return RemovalReason::ContentDiffers;
        return outcome;
    }
} // namespace

Refusal verifyFile(
    const RegularFile &file, const QString &path, bool similarForm, const GroupPlan &plan, RemovalRun &run)
{
    if (plan.wholeGroup)
        return {};
    // Removing the kept copy's other name would remove nothing, or the kept copy itself. (Identities here are
    // the ones read when each file was opened: an open file's device and inode never change, and an fstat per
    // comparison cost the batch a system call for each.)
    if (isKept(file.openedStatus(), plan))
        return RemovalReason::SameItemAsKept;
    // Only a picture is kept as a similar picture: any other file needs a plain copy with its bytes.
    if (isImageFile(path) && (similarForm || plan.plainKeptCount == 0))
        return someKeptFileStands(file, plan, run);
    if (plan.plainKeptCount == 0)
        return RemovalReason::NoExactCopy;
    const auto open = [&run](const QString &kept, RegularFile &copy) { return openKept(kept, run, copy); };
    const Refusal compared = firstEqual(
        file, plan.keptCopies.mid(0, plan.plainKeptCount), open, RemovalReason::SameItemAsKept, run.cancel);
    // A similar-image entry was never matched by its size.
    if (similarForm && compared.reason == RemovalReason::ContentChanged)
        return RemovalReason::ContentDiffers;
    return compared;
}

namespace
{
    // Whether every file of the removed folder has one with its bytes in the kept folder, each the removal may rely
    // on: nothing refused, Cancelled, or why the first file found none (another user's copy of its bytes named).
    Refusal folderFound(int folder, const FolderEntries &removed, int keptFolder, const std::atomic_bool *cancel)
    {
        const FolderEntries keptFiles(keptFolder, FolderEntries::WithStatus);
        if (!keptFiles.isListed())
            return Refusal(RemovalReason::Unreadable, keptFiles.error());
        // Every entry of removed is a plain file here: the removal refused any other.
        for (const FolderEntry &entry : removed.entries()) {
            RegularFile file;
            if (!file.openAt(folder, entry.name.constData(), RegularFile::RefuseLinks))
                return Refusal(RemovalReason::Unreadable, file.error());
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
                return copy.openAt(keptFolder, name.constData(), RegularFile::RefuseLinks)
                    ? Refusal()
                    : Refusal(RemovalReason::Unreadable, copy.error());
            };
            // A file that is a hard link of the kept folder's file is that copy: its content stays either way.
            const Refusal found = firstEqual(file, candidates, open, RemovalReason::None, cancel);
            if (found.refuses())
                return found;
        }
        return {};
    }
} // namespace

Refusal verifyFolder(int folder, const FolderEntries &listing, const GroupPlan &plan, RemovalRun &run)
{
    if (plan.wholeGroup)
        return {};
    const FileStatus self = FileStatus::ofDescriptor(folder);
    if (isKept(self, plan))
        return RemovalReason::SameItemAsKept;
    // The kept folder is the copy as much as the files in it: its owner can take any of them out.
    bool someDiffers = false;
    Refusal otherUsers;
    Refusal firstProblem;
    for (const QString &kept : plan.keptCopies) {
        Refusal problem;
        const Fd opened = openKeptFolder(kept, run, &problem);
        if (opened.isOpen()) {
            const FileStatus keptFolder = FileStatus::ofDescriptor(opened.get());
            if (keptFolder.isSameItem(self)) {
                problem = RemovalReason::SameItemAsKept;
            } else {
                Refusal found = folderFound(folder, listing, opened.get(), run.cancel);
                if (!found.refuses())
                    found = ownerProblem(keptFolder, self);
                if (!found.refuses())
                    return {};
                if (found.reason == RemovalReason::Cancelled)
                    return found;
                // A folder with the files' bytes that only another user holds is the most telling cause; one
                // whose files differ comes next.
                if (found.reason == RemovalReason::KeptCopyOtherUser) {
                    if (!otherUsers.refuses())
                        otherUsers = found;
                } else {
                    someDiffers = true;
                }
                continue;
            }
        }
        if (!firstProblem.refuses())
            firstProblem = problem;
    }
    if (otherUsers.refuses())
        return otherUsers;
    if (someDiffers)
        return RemovalReason::FolderFileDiffers;
    return firstProblem.refuses() ? firstProblem : Refusal(RemovalReason::KeptGone);
}

bool isGone(const QString &path, RemovalRun &run)
{
    const ItemPlace place = ItemPlace::ofKeptCopy(path, run);
    return place.isOpen() && place.entry().isGone();
}

QStringList goneEntries(const QStringList &group, const QStringList &removing, RemovalRun &run)
{
    QStringList gone;
    for (const QString &entry : group) {
        if (!goes(entry, removing) && isGone(GroupEntry::resolve(entry), run))
            gone.append(entry);
    }
    return gone;
}
} // namespace RemovalGuard
