#pragma once

#include "FoundFiles.h"
#include "IDriveProbe.h"
#include "PoolTasks.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <optional>

// One folder that directly holds files of duplicate groups: the input of the duplicate-folder pass.
struct FolderRecord {
    QList<QByteArray> hashes; // content key of each such file, one per file
    QStringList groupIds; // group key of each such file, one per file
    QList<qint64> matchedSizes; // size of each such file's size group, one per file
    int fileCount = 0;
    qint64 totalSize = 0;
};

// Second stage of a scan: turns every size group of two or more files into groups of equal content (or
// equal name), writes them with their automatic selection into TFileData, keeps images without a
// duplicate for the similar-image stage and, when asked, finds duplicate folders on the same thread.
class DuplicateFileFinder : public QThread
{
    Q_OBJECT
public:
    // One file found by the walk.
    struct FileMeta {
        qint64 size = 0;
        FilePath filePath;
        int driveType = IDriveProbe::Unknown; // IDriveProbe::DriveType
    };

    DuplicateFileFinder();
    ~DuplicateFileFinder() override;

    // The duplicate settings block: "scanMethod", "scanDupDirectory", "duplicateSelectHint", "mapPriority".
    void setConfig(const QJsonObject &block);
    // Also clears the stop flag: call it before every start().
    void setData(const QHash<qint64, QList<FileMeta>> &sizeGroups);

    // Keys: 16 lower-case hex digits of XXH3-64; empty when the file is unreadable or changed while read.
    // Sampled key: the whole file up to 12288 bytes, else three 4096-byte blocks at 0, n/2 - 2048, n - 4096.
    // currentSize, when given, receives the size of the file as opened (-1 when it could not be).
    static QByteArray calculateFileHash(
        const QString &path, qint64 expectedSize, int driveType, qint64 *currentSize = nullptr);
    // Whole-content key; stop (may be null) is tested between blocks and a stop gives an empty key.
    static QByteArray hashWholeFile(
        const QString &path, int driveType, const std::atomic_bool *stop = nullptr, qint64 *currentSize = nullptr);
    // Name key: upper-case MD5 hex of the file name.
    static QByteArray nameKey(const QString &path);

    // GUI thread, during the walk: the size group a file just joined, once it holds two or more files, as
    // the list setData will hand over. The keys of its files not yet queued are computed on the global
    // pool while the walk goes on, so that matching finds most keys ready when it starts.
    void prefetchGroup(const QList<FileMeta> &files);
    // GUI thread: hands over the last files before start(); a stop or a new scan drops everything.
    void flushPrefetch();
    void cancelPrefetch();
    // Stops the run and the keying ahead; the controller's stop and the destructor.
    void requestStop();

    // Images without a duplicate; read by the controller after scanFinished, emptied when run starts.
    QStringList uniqueImages;
    // Written by the controller's stop and the destructor; cleared by setData, just before a run.
    std::atomic_bool stopRequested { false };
    // Wall time of the two passes of the last run, for the controller's figures.
    double matchSeconds = 0;
    double folderSeconds = 0;

signals:
    // progressType: ProgressFileMatching or ProgressFolderMatching (SharedConstants.h).
    void progressUpdated(int progressType, double percent);
    void scanFinished();
    void onFindItem(int number, qlonglong totalSize);

protected:
    void run() override;

private:
    struct Bucket;
    struct WorkItem;
    // A key taken ahead, kept as its number: the text of 200,000 keys would cost 12 MB more.
    struct Prefetched {
        FilePath path;
        std::optional<quint64> key; // none: unreadable, or changed while read
        qint64 size = -1;
    };
    struct PrefetchItem {
        FileMeta file;
        int index;
    };

    // The key of the index-th file of its size group as the method computes it, taken from the keys
    // computed ahead when there.
    QByteArray keyOf(const FileMeta &file, int index, qint64 *currentSize) const;
    void waitPrefetch();

    void processDuplicates();
    void processSizeGroup(WorkItem &item);
    // Whole-content keys of a size group of large files; false when stopped.
    bool keyLargeFiles(const QList<FileMeta> &group, QHash<QByteArray, Bucket> &buckets, QList<FilePath> &alone);
    // One group of equal files with its selection, kept in the item; false when stopped.
    bool storeBucket(
        const QByteArray &key, const QStringList &paths, const QList<qint64> &sizes, qint64 walkedSize, WorkItem &item);
    QStringList ruleSelection(const QStringList &paths) const;
    void reselectFullySelected(const QSet<QString> &keys);
    // Writes the groups of finished items into the store, under one lock for all of them.
    void flushItems(WorkItem *begin, WorkItem *end);
    void reportFileProgress();

    void processDirectories();
    void signFolder(const QString &folder);

    QHash<qint64, QList<FileMeta>> sizeGroups;
    QHash<QString, FolderRecord> folderRecords;
    QMutex mutex;
    std::atomic_int foundCount { 0 };
    std::atomic<qint64> foundSize { 0 };
    int scanMethod = 0;
    bool scanDupDirectory = false;
    int duplicateSelectHint = 2;
    QMap<QString, int> mapPriority;

    // Per run: the work list, its progress and the folder-signature table.
    int workTotal = 0;
    std::atomic_int groupsDone { 0 };
    QElapsedTimer progressClock;
    std::atomic<qint64> nextReportMs { 0 };
    std::atomic_int foldersSigned { 0 };
    int folderTotal = 0;
    QHash<QByteArray, QStringList> folderSignatures;

    // Keys computed during the walk: written by pool tasks under prefetchMutex, read-only once run waited.
    QList<PrefetchItem> prefetchBatch;
    QHash<qint64, int> prefetchQueued; // size -> files of that size group queued so far
    pool::TaskGroup prefetchTasks;
    std::atomic_bool prefetchCancelled { false };
    QMutex prefetchMutex;
    // Keyed by (size, index in the size group): cheaper to find than a path.
    QHash<std::pair<qint64, int>, Prefetched> prefetched;
};

using FileMeta = DuplicateFileFinder::FileMeta;
// Moved in memory as bytes when a size group's list grows: the walk appends 200,000 of them one by one.
Q_DECLARE_TYPEINFO(FileMeta, Q_RELOCATABLE_TYPE);
