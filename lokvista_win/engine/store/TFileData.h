#pragma once

#include "GroupRules.h"
#include "GroupStore.h"
#include "WalkRecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <shared_mutex>
#include <utility>
#include <vector>

// The process-wide result store of groups and selections; thread-safe: every call takes the lock and returns copies.
// Texts are made only for what a caller asks. The groups are held compactly (GroupStore: each path once, a selected
// bit per entry); what they mean is the text form of GroupTables, which snapshot() and snapshotOf() give and
// applyRemoval() takes back, by the rules of GroupRules.
class TFileData : public QObject
{
    Q_OBJECT
public:
    static TFileData *instance();

    // Also forgets the walk's record.
    void clear();
    bool hasResults();
    int fileGroupCount();
    int dirGroupCount();

    // The record of the last scan's walk, or of a project's opening, which a removal of its groups' items checks
    // against; null when there is none.
    void setWalkRecord(std::shared_ptr<const WalkRecord> record);
    std::shared_ptr<const WalkRecord> walkRecord();

    // An existing key gets the list appended; a new key is inserted.
    void addFileGroup(const QString &key, const QStringList &files);
    void addDirGroup(const QString &key, const QList<DirGroupEntry> &entries);
    // Replaces the group of an existing key; its selection stays.
    void addSimilarGroup(const QString &key, const QStringList &files);

    // File groups whose first entry is an image, ordered by key.
    QMap<QString, QStringList> imageGroups();
    // File groups, then folder groups as their folder paths.
    QList<std::pair<QString, QStringList>> allGroups();

    void setSelectedFiles(const QString &key, const QStringList &files);
    bool removeSelection(const QString &key);
    // Returns the group's selected count afterwards. Selections hold plain paths, each at most once.
    int setFileSelected(const QString &key, const QString &path, bool selected);
    bool isSelected(const QString &key, const QString &path);
    int selectedCount(const QString &key);
    // Keeps only the folder groups whose key is in keep.
    void retainDirGroups(const QHash<QString, QStringList> &keep);
    // The file group of the key, else the folder paths of its folder group, else empty.
    QStringList groupFiles(const QString &key);
    // A selection lists its paths in its group's order, then any it holds that no entry of the group names.
    QStringList selectedFiles(const QString &key);
    // Removes path and its similar-image entries from the group; a group left with fewer than two
    // entries is dropped with its selection. True when the group's entry count changed.
    bool removeFile(const QString &key, const QString &path);
    void dumpCounts();

    // Every key with a group, file groups first; and every key with a selection entry. In the store's order.
    QStringList keys();
    QStringList selectedKeys();
    // A group as the results window lists it (GroupTables::mergedGroups): a folder group's folders, else the file
    // group's entries.
    QStringList listedEntries(const QString &key);
    QString firstListedEntry(const QString &key);
    QStringList firstListedEntries(const QStringList &keys);
    // What a group row shows of each key, read under one lock.
    struct GroupFacts {
        QString first; // the first listed entry; empty when the key has no group
        int entryCount = 0; // listed entries
        int selectedCount = 0;
        qint64 folderSize = 0; // of the key's folder group, as matched
    };
    QList<GroupFacts> factsOf(const QStringList &keys);
    // The selection of each key, and its selected count, under one lock.
    QList<QStringList> selectionsOf(const QStringList &keys);
    QList<int> selectedCounts(const QStringList &keys);

    // The three tables as text, copied under one read lock: for those that need a copy of them all (the project
    // writer, a test); snapshotOf() copies only the keys given (a removal, the groups it works on).
    GroupTables snapshot();
    GroupTables snapshotOf(const QStringList &keys);
    // Takes back what a removal, an ignored group or a project opening made of the keys in scope, by the one
    // rule of GroupRules::applyRemoval: each key's group where it still stands, and its selection only while it
    // does. Other keys stay.
    void applyRemoval(const GroupTables &result, const QStringList &scope);
    // What a project's reader read (keys in the order read), taken in as applyRemoval takes a removal's result; an
    // empty store takes it whole, without a copy.
    void applyOpened(GroupStore &&opened, const QStringList &keys);

    // The matcher's bulk writers. The walk's names join the store's paths (the walk's file n is then base + n,
    // base returned); groups found over them are handed in, not copied.
    quint32 addWalkNames(const WalkNames &names);
    void addFound(const std::vector<FoundGroups *> &found, quint32 base);
    // The entries for which drop is true leave the key's file group and its selection
    // (GroupRules::dropWithSelection), as the folder pass takes a duplicate folder's files out of their groups.
    void dropEntries(const QString &key, const std::function<bool(const QString &)> &drop);

private:
    TFileData() = default;

    // What read gives of each key, under one read lock.
    template <typename Read> auto readEach(const QStringList &keys, Read read);
    QStringList listedEntriesLocked(const QString &key) const;
    QString firstListedEntryLocked(const QString &key) const;

    GroupStore store;
    std::shared_ptr<const WalkRecord> walk; // of the last scan
    std::shared_mutex lock;
};
