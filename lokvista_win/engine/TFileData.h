#pragma once

#include "GroupRules.h"
#include "TsanAnnotations.h"
#include "WalkRecord.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// The process-wide store of a scan's groups and of the paths selected for removal in each group.
// Every operation takes the lock itself; never call one while holding `lock`. Results are copies.
// Only this class and the matcher's bulk writers take `lock` or touch the tables directly; every other
// reader of whole tables works on a snapshot() and hands changes back with applyRemoval(). The rules that keep the
// tables sound are GroupRules.
class TFileData : public QObject
{
    Q_OBJECT
public:
    static TFileData *instance();

    // Also forgets the walk's record.
    void clear();
    bool hasResults();

    // What the walk of the scan made in this run, or the opening of a project, vouches for, which a removal of
    // its groups' items checks against; null when nothing does.
    void setWalkRecord(std::shared_ptr<const WalkRecord> record);
    std::shared_ptr<const WalkRecord> walkRecord();

    // An existing key gets the list appended; a new key is inserted.
    void addFileGroup(const QString &key, const QStringList &files);
    void addDirGroup(const QString &key, const QList<DirGroupEntry> &entries);
    // Replaces the group of an existing key.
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
    QStringList selectedFiles(const QString &key);
    // Removes path and its similar-image entries from the group; a group left with fewer than two
    // entries is dropped with its selection. True when the group's entry count changed.
    bool removeFile(const QString &key, const QString &path);
    void dumpCounts();

    // The three tables, copied under one read lock: the one way to read whole tables. The results window,
    // the statistics, the delete worker and the project writer work on it (mergedGroups(), folderPaths()),
    // so none of them holds the lock while it reads the disk. Cheap: the tables are implicitly shared.
    GroupTables snapshot();
    // Takes back what a removal, an ignored group or a project opening made of the keys in scope, by the one
    // rule of GroupRules::applyRemoval: each key's group where it still stands, and its selection only while it
    // does. Other keys stay.
    void applyRemoval(const GroupTables &result, const QStringList &scope);

    // Drop-ins for QReadLocker / QWriteLocker on `lock`, visible to ThreadSanitizer.
    using ReadLocker = tsan::ReadLocker;
    using WriteLocker = tsan::WriteLocker;

    QHash<QString, QStringList> fileGroups;
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    QHash<QString, QStringList> selection;
    std::shared_ptr<const WalkRecord> walk; // of the last scan, guarded by lock
    QReadWriteLock lock { QReadWriteLock::NonRecursive };

private:
    TFileData() = default;
};
