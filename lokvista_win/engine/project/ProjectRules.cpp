/*
 * Judges saved groups against what the caller found on disk, and answers with the entries that
 * stay, the selection that comes back and what was refused. A file group loses its unusable
 * entries first, then its plain entries of a minority size, and only the remainder decides about
 * the selection; a folder group is split into buckets of equal measure instead. The placed
 * identities are only read while judging, so the caller has to insert those of each group it keeps
 * before judging the next one.
 */
#include "ProjectRules.h"

#include "SharedConstants.h"
#include "matching/Xxh3.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace ProjectRules
{
// Device 2049, inode 77 and the name "a.txt" give "2049:77/a.txt".
QString identityOf(quint64 folderDevice, quint64 folderInode, QByteArrayView name)
{
    // A name holds no '/': the numbers end where it begins.
    return QString::number(folderDevice) + QLatin1Char(':') + QString::number(folderInode) + QLatin1Char('/')
        + QString::fromUtf8(name);
}

// The strings have to be identities spelled as identityOf spells them: each is digested as it
// stands, and no path is resolved here.
PlacedPaths::PlacedPaths(const QStringList &paths)
{
    for (const QString &path : paths)
        insert(path);
}

PlacedPaths::Digest PlacedPaths::digestOf(const QString &identity)
{
    // The length is in bytes, two for each QChar; the character count alone would hash just the
    // first half, and identities alike up to there would count as one.
    const XXH128_hash_t hash = XXH3_128bits(identity.constData(), size_t(identity.size()) * sizeof(QChar));
    return Digest { hash.high64, hash.low64 };
}

bool PlacedPaths::contains(const QString &identity) const
{
    return digests.contains(digestOf(identity));
}

void PlacedPaths::insert(const QString &identity)
{
    digests.insert(digestOf(identity));
}

QList<bool> plainEntriesKept(const QList<qint64> &sizes)
{
    QHash<qint64, int> counts;
    // A QHash has no dependable order, so the sizes are also listed by first appearance, which
    // makes the result of a tie repeatable.
    QList<qint64> order;
    for (qint64 size : sizes) {
        if (!counts.contains(size))
            order.append(size);
        ++counts[size];
    }
    QList<bool> kept(sizes.size(), true);
    // Also the way out for an empty list, so order.first() below has an element.
    if (counts.size() <= 1)
        return kept;
    qint64 keepSize = order.first();
    // Strictly greater, so the earlier size wins a tie: 5, 7, 7, 5 keeps the first and last
    // entries.
    for (qint64 size : std::as_const(order)) {
        if (counts.value(size) > counts.value(keepSize))
            keepSize = size;
    }
    // The best count being 1 means that no two sizes agree: 5, 7, 9 keeps only the entry of size
    // 5.
    const bool onlyFirst = counts.value(keepSize) < 2;
    for (int i = 0; i < sizes.size(); ++i)
        kept[i] = onlyFirst ? i == 0 : sizes.at(i) == keepSize;
    return kept;
}

bool restoresFileSelection(
    const QStringList &entries, const QStringList &plainEntries, const QStringList &selectedPaths, bool keptDropped)
{
    if (GroupRules::selectionCoversGroup(entries, selectedPaths))
        return false;
    // Say A was the unselected copy of B and C, both selected, beside an unselected similar entry
    // D. With A gone, the selection does not cover the group but does cover its exact copies B and
    // C, so it is refused. Without plain entries the test above alone decides.
    return !keptDropped || plainEntries.isEmpty() || !GroupRules::selectionCoversGroup(plainEntries, selectedPaths);
}

bool restoresFolderSelection(const QStringList &folders, const QStringList &selectedFolders)
{
    return !GroupRules::selectionCoversGroup(folders, selectedFolders);
}

namespace
{
    // Relies on the caller leaving path exactly as text for a plain entry; a path tidied on the
    // way would make the entry count as a similar one and escape the size check.
    bool isPlain(const FileEntryFacts &entry)
    {
        return entry.text == entry.path;
    }

    // The entries that are there, each file once (their indices): a path standing twice would let one file be both
    // the kept copy and a selected one. keptDropped: an entry left unselected when saving (a kept copy) went.
    QList<int> usableEntries(const QList<FileEntryFacts> &facts, const PlacedPaths &placed, bool *keptDropped)
    {
        QList<int> usable;
        QSet<QString> seen;
        for (int i = 0; i < facts.size(); ++i) {
            const FileEntryFacts &entry = facts.at(i);
            // The flag is only ever raised, so a loss noted earlier survives. A selected entry
            // that drops out leaves it alone, as its going takes no kept copy away.
            if (entry.identity.isEmpty() || entry.isDir || seen.contains(entry.identity)
                || placed.contains(entry.identity)) {
                *keptDropped = *keptDropped || !entry.selected;
                continue;
            }
            seen.insert(entry.identity);
            usable.append(i);
        }
        return usable;
    }

    // A plain entry whose size differs from the other copies' changed since saving and is no copy any more.
    QList<int> ofMajoritySize(const QList<FileEntryFacts> &facts, const QList<int> &entries, bool *keptDropped)
    {
        QList<qint64> plainSizes;
        for (int i : entries) {
            if (isPlain(facts.at(i)))
                plainSizes.append(facts.at(i).size);
        }
        const QList<bool> plainKept = plainEntriesKept(plainSizes);
        QList<int> kept;
        int plainIndex = 0;
        for (int i : entries) {
            const FileEntryFacts &entry = facts.at(i);
            // plainIndex moves on only for plain entries, because && stops before it for the
            // others; that keeps it in step with plainSizes. Similar entries stay whatever their
            // size.
            if (isPlain(entry) && !plainKept.at(plainIndex++)) {
                *keptDropped = *keptDropped || !entry.selected;
                continue;
            }
            kept.append(i);
        }
        return kept;
    }
} // namespace

// Looks at the saved entries as a whole, even those no longer on disk, so a file's absence cannot
// make a refused group acceptable. A group of plain entries passes whatever its file types.
bool similarFormsAllowed(const QList<FileEntryFacts> &facts)
{
    const bool holdsSimilarForm
        = std::any_of(facts.cbegin(), facts.cend(), [](const FileEntryFacts &entry) { return !isPlain(entry); });
    return !holdsSimilarForm || std::all_of(facts.cbegin(), facts.cend(), [](const FileEntryFacts &entry) {
        return isImageFile(entry.path);
    });
}

FileGroupOutcome judgeFileGroup(const QList<FileEntryFacts> &facts, const PlacedPaths &placed)
{
    if (!similarFormsAllowed(facts)) {
        FileGroupOutcome refused;
        refused.similarFormRefused = true;
        return refused;
    }
    bool keptDropped = false;
    // The inner call finishes before the outer one starts, so keptDropped gathers the losses of
    // both steps before the selection is judged.
    const QList<int> kept = ofMajoritySize(facts, usableEntries(facts, placed, &keptDropped), &keptDropped);
    FileGroupOutcome outcome;
    outcome.kept = kept;
    QStringList plainEntries;
    QStringList selectedPaths;
    for (int i : kept) {
        const FileEntryFacts &entry = facts.at(i);
        outcome.entries.append(entry.text);
        outcome.identities.append(entry.identity);
        outcome.size += entry.size;
        if (isPlain(entry))
            plainEntries.append(entry.text);
        // The selection holds real paths while entries holds saved texts; the two differ for a
        // similar entry.
        if (entry.selected)
            selectedPaths.append(entry.path);
    }
    // A group that shrank below two entries still comes back filled in, with selectionRefused
    // false; the caller has to look at the number of entries.
    if (kept.size() < 2 || selectedPaths.isEmpty())
        return outcome;
    // A selection that would remove the content altogether comes back empty: the user chooses again.
    if (restoresFileSelection(outcome.entries, plainEntries, selectedPaths, keptDropped))
        outcome.selection = GroupRules::eachPathOnce(selectedPaths);
    else
        outcome.selectionRefused = true;
    return outcome;
}

QList<FolderGroupOutcome> judgeFolderGroup(const QList<FolderFacts> &facts, const PlacedPaths &placed)
{
    using Measure = std::pair<int, qint64>;
    // A list searched in order, not a hash, so the buckets stay in the order of their first
    // folders.
    QList<std::pair<Measure, FolderGroupOutcome>> buckets;
    QSet<QString> seen;
    QStringList selectedFolders;
    for (int i = 0; i < facts.size(); ++i) {
        const FolderFacts &folder = facts.at(i);
        // Gathered before the checks, yet a folder that drops out cannot come back selected: the
        // selection below is drawn from the bucket's own paths.
        if (folder.selected)
            selectedFolders.append(folder.path);
        if (folder.identity.isEmpty() || !folder.isDir || seen.contains(folder.identity)
            || placed.contains(folder.identity))
            continue;
        seen.insert(folder.identity);
        // Without files of its own a folder matches any other such folder, whatever lies below it.
        if (folder.fileCount == 0)
            continue;
        const Measure measure(folder.fileCount, folder.totalSize);
        auto it = std::find_if(buckets.begin(), buckets.end(), [&](const auto &b) { return b.first == measure; });
        if (it == buckets.end()) {
            buckets.append({ measure, {} });
            // Appending may move the list's storage, so the iterator is taken afresh.
            it = buckets.end() - 1;
        }
        it->second.folders.append(DirGroupEntry { folder.path, folder.fileCount, folder.totalSize });
        it->second.kept.append(i);
        it->second.identities.append(folder.identity);
    }

    QList<FolderGroupOutcome> groups;
    for (auto &bucket : buckets) {
        FolderGroupOutcome &group = bucket.second;
        // Folders measuring (3 files, 900 bytes), (4, 1000), (3, 900) and (5, 70) leave one group,
        // the first with the third; the other two stand alone and are dropped.
        if (group.folders.size() < 2)
            continue;
        QStringList paths;
        for (const DirGroupEntry &entry : std::as_const(group.folders))
            paths.append(entry.path);
        // A bucket whose folders are all selected would be removed whole: it comes back unselected.
        group.selectionRefused = !restoresFolderSelection(paths, selectedFolders);
        // Each bucket is judged by itself: with A and B in one, C and D in another, and A, B and C
        // selected, the first comes back unselected while the second keeps C.
        for (const QString &path : std::as_const(paths)) {
            if (!group.selectionRefused && selectedFolders.contains(path))
                group.selection.append(path);
        }
        groups.append(std::move(group));
    }
    return groups;
}

} // namespace ProjectRules
