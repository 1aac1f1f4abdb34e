/*
 * Keeps file groups, folder groups and selections, three tables joined by a common key, in step
 * when entries leave them. Whatever shrinks a group ends in keepGroup, whose answer decides
 * whether the key's selection goes too. applyRemoval puts finished results in place, while
 * dropPath and dropWithSelection edit the tables directly. The coverage tests only read, and the
 * folder conversions build new tables of plain paths.
 */
#include "GroupRules.h"

#include "GroupEntry.h"

#include <QSet>

namespace GroupRules
{
QStringList eachPathOnce(const QStringList &paths)
{
    QStringList once = paths;
    once.removeDuplicates();
    return once;
}

bool selectionCoversGroup(const QStringList &group, const QStringList &selection)
{
    // Without this test an empty group would pass the loop and count as covered.
    if (group.isEmpty() || selection.isEmpty())
        return false;
    const QSet<QString> chosen(selection.cbegin(), selection.cend());
    for (const QString &entry : group) {
        // The plain path is tried too because the selection holds plain paths: "/p/a.jpg" selected
        // covers the entry "/p/a.jpg_simlar_87".
        if (!chosen.contains(entry) && !chosen.contains(GroupEntry::parse(entry).path))
            return false;
    }
    return true;
}

bool selectionLeavesCopy(
    const QStringList &group, const QStringList &selection, const std::function<bool(const QString &)> &isCopy)
{
    // A group of a few files is looked through as it stands: a set of its selection would cost more.
    if (group.size() * selection.size() <= 64) {
        // 8 entries against 8 selected paths, 64 comparisons at most, stay here; 9 against 8 make
        // 72 and go to the set below. isCopy runs only for unselected entries and stops at the
        // first one accepted.
        for (const QString &entry : group) {
            if (!selection.contains(entry) && isCopy(entry))
                return true;
        }
        return false;
    }
    const QSet<QString> chosen(selection.cbegin(), selection.cend());
    for (const QString &entry : group) {
        if (!chosen.contains(entry) && isCopy(entry))
            return true;
    }
    return false;
}

void applyRemoval(QHash<QString, QStringList> &fileGroups, QHash<QString, QList<DirGroupEntry>> &dirGroups,
    QHash<QString, QStringList> &selection, const GroupTables &result, const QStringList &scope)
{
    for (const QString &key : scope) {
        // value() gives an empty list for a key that result lacks, and keepGroup then takes the
        // key out. Both tables are settled before the selection is, since it goes only when
        // neither still holds a group.
        const bool fileGroupGone = keepGroup(fileGroups, key, result.fileGroups.value(key));
        const bool dirGroupGone = keepGroup(dirGroups, key, result.dirGroups.value(key));
        const auto selected = result.selection.constFind(key);
        if (selected == result.selection.cend() || (fileGroupGone && dirGroupGone && !selected->isEmpty()))
            selection.remove(key);
        else
            selection.insert(key, selected.value());
    }
}

Dropped dropWithSelection(QHash<QString, QStringList> &groups, QHash<QString, QStringList> &selection,
    const QString &key, const std::function<bool(const QString &)> &drop)
{
    const Dropped dropped = dropEntries<QString>(groups, key, drop);
    // The selection passes through the same two-entry rule: with a, b, c grouped and a, b
    // selected, dropping b leaves the group a, c but removes the selection, as a alone is too few.
    // A key without a group reports groupGone false, so its selection is still filtered.
    if (dropped.groupGone)
        selection.remove(key);
    else
        dropEntries<QString>(selection, key, drop);
    return dropped;
}

Dropped dropPath(QHash<QString, QStringList> &fileGroups, QHash<QString, QList<DirGroupEntry>> &dirGroups,
    QHash<QString, QStringList> &selection, const QString &key, const QString &path)
{
    Dropped result;
    if (fileGroups.contains(key)) {
        result = dropEntries<QString>(
            fileGroups, key, [&](const QString &entry) { return GroupEntry::isEntryOf(entry, path); });
    } else if (dirGroups.contains(key)) {
        result = dropEntries<DirGroupEntry>(
            dirGroups, key, [&](const DirGroupEntry &entry) { return GroupEntry::isEntryOf(entry.path, path); });
    }
    // unselect removes only an empty selection, so one remaining path stays selected here, unlike
    // in dropWithSelection. A key found in neither table also comes this way and loses path from
    // its selection.
    if (result.groupGone)
        selection.remove(key);
    else
        unselect(selection, key, [&](const QString &selected) { return selected == path; });
    return result;
}

void unselect(
    QHash<QString, QStringList> &selection, const QString &key, const std::function<bool(const QString &)> &which)
{
    const auto it = selection.find(key);
    if (it == selection.end())
        return;
    // Edits the list inside the table, so the iterator stays valid for the erase below.
    it->removeIf(which);
    if (it->isEmpty())
        selection.erase(it);
}

QStringList folderPaths(const QList<DirGroupEntry> &group)
{
    QStringList paths;
    paths.reserve(group.size());
    for (const DirGroupEntry &entry : group)
        paths.append(entry.path);
    return paths;
}

QHash<QString, QStringList> folderPaths(const QHash<QString, QList<DirGroupEntry>> &dirGroups)
{
    QHash<QString, QStringList> paths;
    paths.reserve(dirGroups.size());
    for (auto it = dirGroups.cbegin(); it != dirGroups.cend(); ++it)
        paths.insert(it.key(), folderPaths(it.value()));
    return paths;
}
} // namespace GroupRules

QHash<QString, QStringList> GroupTables::folderPaths() const
{
    return GroupRules::folderPaths(dirGroups);
}

QHash<QString, QStringList> GroupTables::mergedGroups() const
{
    // Qt's implicit sharing makes this copy cheap: the inserts below detach the hash but leave
    // fileGroups untouched.
    QHash<QString, QStringList> groups = fileGroups;
    for (auto it = dirGroups.cbegin(); it != dirGroups.cend(); ++it)
        groups.insert(it.key(), GroupRules::folderPaths(it.value()));
    return groups;
}
