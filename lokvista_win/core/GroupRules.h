#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// One folder of a duplicate-folder group, as it was when matched.
struct DirGroupEntry {
    QString path;
    int fileCount = 0;
    qint64 totalSize = 0;
};

// The store's three tables as text: a plain copy its holder owns (no lock), made by TFileData::snapshot().
// applyRemoval() takes back what a removal or a project opening made of such a copy.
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

// Pure functions over tables the caller owns (no lock, no disk): the one home of the rules over groups and selections.
// Every writer of groups or selections calls these instead of coding them again.
namespace GroupRules
{
// Each path once, at its first position: a path named twice would be counted, and removed, twice.
QStringList eachPathOnce(const QStringList &paths);

// Every entry of a non-empty group is selected, itself or through the real path of its similar-image form:
// removing the selection would leave nothing of the group.
bool selectionCoversGroup(const QStringList &group, const QStringList &selection);
// Some entry that isCopy accepts stays unselected, so removing the selection keeps that copy.
bool selectionLeavesCopy(
    const QStringList &group, const QStringList &selection, const std::function<bool(const QString &)> &isCopy);

// The one rule of what a removal, an ignore or a project opening leaves: a group stands only with two
// entries or more. Puts group under key, or takes the key out of the table when fewer are left; true when the
// group is gone. Its selection is the caller's: applyRemoval and dropPath take it with the group.
template <typename Entry> bool keepGroup(QHash<QString, QList<Entry>> &groups, const QString &key, QList<Entry> group)
{
    if (group.size() < 2) {
        groups.remove(key);
        return true;
    }
    groups.insert(key, std::move(group));
    return false;
}

// What a removal, an ignored group or a project opening made of the keys in scope replaces them. Its three
// callers, through TFileData::applyRemoval: the results window after each removal (the worker's result and
// scope), the results window when the user ignores a group (an empty result: the key leaves every table), and
// TOpenSaveThread when a project opens (the keys it read). Each table takes the key's group from result where it
// still stands (keepGroup) and loses it otherwise, and the selection takes result's entry for the key or goes
// with none. A key left with no group in either table keeps no selected path: a selection result still holds
// for it goes (the worker keeps what failed in a group it dropped, and a group that is not shown must not be
// counted or removed by the next batch). An empty selection is taken as it is, group or none: a project's group
// with one file left opens as no group and an empty selection under its key. Keys outside scope stay.
void applyRemoval(QHash<QString, QStringList> &fileGroups, QHash<QString, QList<DirGroupEntry>> &dirGroups,
    QHash<QString, QStringList> &selection, const GroupTables &result, const QStringList &scope);

struct Dropped {
    bool changed = false; // some entry left the group
    bool groupGone = false; // the group was left below two entries and left the table
};
// Drops the entries of the key's group for which drop is true; a group left with fewer than two entries
// leaves the table (keepGroup). The selection is the caller's: dropPath does both.
template <typename Entry>
Dropped dropEntries(
    QHash<QString, QList<Entry>> &groups, const QString &key, const std::function<bool(const Entry &)> &drop)
{
    Dropped result;
    const auto it = groups.find(key);
    if (it == groups.end())
        return result;
    // Taken out, not copied, so that dropping entries never copies the rest of the group.
    QList<Entry> group = std::move(it.value());
    const qsizetype before = group.size();
    group.removeIf(drop);
    result.changed = group.size() != before;
    result.groupGone = keepGroup(groups, key, std::move(group));
    return result;
}

// The entries for which drop is true leave the key's group and its selection, as the folder pass takes the files
// of a duplicate folder out of their file groups. A group left below two entries goes with its selection; a
// selection left with fewer than two paths goes too, so a group whose single selected copy lay elsewhere is
// chosen afresh by the user rather than half kept.
Dropped dropWithSelection(QHash<QString, QStringList> &groups, QHash<QString, QStringList> &selection,
    const QString &key, const std::function<bool(const QString &)> &drop);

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
