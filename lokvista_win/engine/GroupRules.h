#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One folder of a duplicate-folder group, as it was when matched.
struct DirGroupEntry {
    QString path;
    int fileCount = 0;
    qint64 totalSize = 0;
};

// The store's three tables: TFileData::snapshot() copies them under one lock, and replaceGroups() takes
// back what a deletion or a project opening made of such a copy.
struct GroupTables {
    QHash<QString, QStringList> fileGroups; // key -> entries of a duplicate or similar-image group
    QHash<QString, QList<DirGroupEntry>> dirGroups; // key -> folders of a duplicate-folder group
    QHash<QString, QStringList> selection; // key -> plain paths selected for removal

    // Each folder group as its folder paths, in their order.
    QHash<QString, QStringList> folderPaths() const;
    // The file groups with every folder group entered as its folder paths; a folder group replaces a file
    // group of the same key.
    QHash<QString, QStringList> mergedGroups() const;
};

// The rules that keep groups and selections sound, in one place: every writer of groups or selections
// calls these instead of coding them again. Pure functions over the tables; nothing here reads the disk.
namespace GroupRules
{
// GroupEntry::isEntryOf: entry is path itself or one of its similar-image forms.
bool isEntryOf(const QString &entry, const QString &path);
// GroupEntry::parse's path: the path an entry names when nothing on disk is asked.
QString plainPathOf(const QString &entry);

// Each path once, at its first place: a path named twice would be counted, and removed, twice.
QStringList eachPathOnce(const QStringList &paths);

// Every entry of a non-empty group is selected, itself or through the real path of its similar-image form:
// removing the selection would leave nothing of the group.
bool selectionCoversGroup(const QStringList &group, const QStringList &selection);
// Some entry that isCopy accepts stays unselected, so removing the selection keeps that copy.
bool selectionLeavesCopy(
    const QStringList &group, const QStringList &selection, const std::function<bool(const QString &)> &isCopy);

struct Dropped {
    bool changed = false; // some entry left the group
    bool groupGone = false; // the group was left below two entries and left the table
};
// Drops the entries of the key's group for which drop is true; a group left with fewer than two entries
// leaves the table. The selection is the caller's: dropGroupAndSelection does both.
template <typename Entry>
Dropped dropEntries(
    QHash<QString, QList<Entry>> &groups, const QString &key, const std::function<bool(const Entry &)> &drop)
{
    Dropped result;
    const auto it = groups.find(key);
    if (it == groups.end())
        return result;
    const qsizetype before = it->size();
    it->removeIf(drop);
    result.changed = it->size() != before;
    if (it->size() < 2) {
        groups.erase(it);
        result.groupGone = true;
    }
    return result;
}

// The entries of path (and of its similar-image forms) leave the key's group, whichever table holds it; a
// group left below two entries goes with its selection, otherwise path itself leaves the selection.
Dropped dropPath(QHash<QString, QStringList> &fileGroups, QHash<QString, QList<DirGroupEntry>> &dirGroups,
    QHash<QString, QStringList> &selection, const QString &key, const QString &path);

// The selected paths for which `which` is true leave the key's selection; an empty selection goes.
void unselect(
    QHash<QString, QStringList> &selection, const QString &key, const std::function<bool(const QString &)> &which);

// The folder paths of one folder group, in its order.
QStringList folderPaths(const QList<DirGroupEntry> &group);
// Folder paths of each folder group.
QHash<QString, QStringList> folderPaths(const QHash<QString, QList<DirGroupEntry>> &dirGroups);
} // namespace GroupRules
