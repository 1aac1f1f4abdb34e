#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <utility>

// One folder of a duplicate-folder group.
struct DirGroupEntry {
    QString path;
    int fileCount = 0;
    qint64 totalSize = 0;
};

// The process-wide store of a scan's groups and of the paths selected for removal in each group.
// Every operation takes the lock itself; never call one while holding `lock`. Results are copies.
class TFileData : public QObject
{
    Q_OBJECT
public:
    static TFileData *instance();

    void clear();
    bool hasResults();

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

    QHash<QString, QStringList> fileGroups;
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    QHash<QString, QStringList> selection;
    QReadWriteLock lock { QReadWriteLock::NonRecursive };

private:
    TFileData() = default;
};
