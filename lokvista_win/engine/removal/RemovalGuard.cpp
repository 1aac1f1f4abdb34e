#include "RemovalGuard.h"

#include "FolderEntries.h"
#include "GroupEntry.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "TFileDeleter.h"
#include "matching/FileComparison.h"

#include <QList>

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
        for (const FileStatus &other : removed) {
            if (status.isSameItem(other))
                return QStringLiteral("the copy that is kept is the same file as one to be removed");
        }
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
    QString firstProblem;
    for (const QString &entry : staying) {
        const QString path = GroupEntry::resolve(entry);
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
    plan.plainKeptCount = int(plan.keptCopies.size());
    plan.keptCopies.append(similarKept);
    if (plan.keptCopies.isEmpty())
        plan.refusal = QStringLiteral("Not removed: no copy of it would be left, as %1.").arg(firstProblem);
    return plan;
}
const QString contentChangedText = QStringLiteral("The file no longer matches the copy that is kept.");

namespace
{
    const QString cancelledText = QStringLiteral("The removal was cancelled before the file was checked.");
    const QString keptGoneText = QStringLiteral("The copy that is kept is gone.");
    const QString noExactCopyText = QStringLiteral("No copy that is kept holds the same bytes.");
    const QString unreadableText = QStringLiteral("The file or the copy that is kept cannot be read.");
    const QString folderChangedText = QStringLiteral("A file of the folder no longer matches the folder that is kept.");
    const QString folderNotAsMatchedText = QStringLiteral("The folder changed since it was matched: %1.");

    // Whether one of the kept copies still stands as an item of the group's kind, other than path itself.
    bool someKeptCopyStands(const QString &path, const GroupPlan &plan, FileStatus::Kind kind)
    {
        const FileStatus target = FileStatus::of(path);
        for (const QString &kept : plan.keptCopies) {
            const FileStatus status = FileStatus::of(kept);
            if (status.kind == kind && !status.isSameItem(target))
                return true;
        }
        return false;
    }

    // The first of candidates with path's bytes: Same, or the most telling failure (Stopped, Unreadable, Different).
    Comparison firstEqual(const QString &path, const QStringList &candidates, const std::atomic_bool *cancel)
    {
        Comparison outcome = Comparison::Different;
        for (const QString &candidate : candidates) {
            const Comparison compared = compareFiles(path, candidate, cancel);
            if (compared == Comparison::Same || compared == Comparison::Stopped || compared == Comparison::Gone)
                return compared;
            if (compared == Comparison::Unreadable)
                outcome = compared;
        }
        return outcome;
    }
} // namespace

QString verifyFile(const QString &path, bool similarForm, const GroupPlan &plan, const std::atomic_bool *cancel)
{
    if (plan.wholeGroup)
        return {};
    // Only a picture is kept as a similar picture: any other file needs a plain copy with its bytes.
    if (isImageFile(path) && (similarForm || plan.plainKeptCount == 0)) {
        if (FileStatus::of(path).kind == FileStatus::Missing)
            return {};
        return someKeptCopyStands(path, plan, FileStatus::File) ? QString() : keptGoneText;
    }
    if (plan.plainKeptCount == 0)
        return FileStatus::of(path).kind == FileStatus::Missing ? QString() : noExactCopyText;
    switch (firstEqual(path, plan.keptCopies.mid(0, plan.plainKeptCount), cancel)) {
    case Comparison::Same:
    case Comparison::Gone: // removed meanwhile, which the removal counts as done
        return {};
    case Comparison::Stopped:
        return cancelledText;
    case Comparison::Unreadable:
        return unreadableText;
    default:
        return contentChangedText;
    }
}

QString verifyFolder(
    const QString &folder, const DirGroupEntry *matched, const GroupPlan &plan, const std::atomic_bool *cancel)
{
    if (plan.wholeGroup)
        return {};
    if (FileStatus::of(folder).kind != FileStatus::Folder)
        return {}; // the deleter's to tell: gone counts as removed, anything else it refuses
    const FolderEntries removed(folder, FolderEntries::WithStatus, FolderEntries::RefuseLinks);
    if (!removed.isListed())
        return unreadableText;
    // Checked before any byte is read: comparing a folder that holds more than was matched proves nothing.
    QString changed;
    if (!TFileDeleter::entriesStillMatch(removed.entries(), matched, &changed))
        return folderNotAsMatchedText.arg(changed);
    for (const QString &kept : plan.keptCopies) {
        const FolderEntries keptFiles(kept, FolderEntries::WithStatus, FolderEntries::RefuseLinks);
        if (!keptFiles.isListed())
            continue;
        bool allFound = true;
        // Every entry is a plain file here: entriesStillMatch refused any other.
        for (const FolderEntry &file : removed.entries()) {
            // The file of the same name first, then any other of the same size.
            QStringList candidates;
            const QString sameName = kept + QLatin1Char('/') + file.decodedName();
            for (const FolderEntry &other : keptFiles.entries()) {
                if (other.status.kind != FileStatus::File || other.status.size != file.status.size)
                    continue;
                const QString candidate = kept + QLatin1Char('/') + other.decodedName();
                if (candidate == sameName)
                    candidates.prepend(candidate);
                else
                    candidates.append(candidate);
            }
            const Comparison found = firstEqual(folder + QLatin1Char('/') + file.decodedName(), candidates, cancel);
            if (found == Comparison::Stopped)
                return cancelledText;
            if (found != Comparison::Same) {
                allFound = false;
                break;
            }
        }
        if (allFound)
            return {};
    }
    if (!someKeptCopyStands(folder, plan, FileStatus::Folder))
        return keptGoneText;
    return folderChangedText;
}
} // namespace RemovalGuard
