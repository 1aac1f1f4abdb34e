#pragma once

#include "GroupItemAutoSelector.h"
#include "IDriveProbe.h"
#include "PoolTasks.h"
#include "scan/FoundFiles.h"

#include "HandOverThread.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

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
class DuplicateFileFinder : public HandOverThread
{
    Q_OBJECT
public:
    // One file found by the walk.
    struct FileMeta {
        qint64 size = 0;
        FilePath filePath;
        int driveType = IDriveProbe::Unknown; // IDriveProbe::DriveType
    };

    // The files of one size, a run of walk numbers in SizeRuns::files.
    struct SizeRun {
        qint64 size = 0;
        quint32 first = 0;
        quint32 count = 0;
    };
    // The walk's files by exact size: a run per size of two files or more, and the files alone in their size that
    // the similar-image stage would want (pictures; none when it is off).
    struct SizeRuns {
        std::vector<quint32> files;
        std::vector<SizeRun> runs;
        std::vector<quint32> lonePictures;
    };

    DuplicateFileFinder();
    ~DuplicateFileFinder() override;

    // The duplicate settings block: "scanMethod", "scanDupDirectory", "duplicateSelectHint", "mapPriority".
    void setConfig(const QJsonObject &block);
    // The walk's files and their size runs, handed over. Also clears the stop flag: call it before every start().
    void setData(WalkedFiles files, SizeRuns runs);
    // The same from lists of files by size (each list's files of that size, pictures alone in theirs kept).
    void setData(const QHash<qint64, QList<FileMeta>> &sizeGroups);
    // Whether images without a duplicate are kept for the similar-image stage (uniqueImages); on by default.
    void setCollectImages(bool collect) { collectImages = collect; }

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

    // GUI thread, during the walk: a file whose size another file has too. Its key is computed on the global pool
    // while the walk goes on, so that matching finds most keys ready when it starts. Each file once.
    void prefetch(const FilePath &file, qint64 size);
    // The same for the files of a size group not queued yet, once it holds two or more files.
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
    struct Keyed;
    struct Read;
    struct WorkItem;
    struct LargeFile;

    // How many pool threads read files at once: all of them, but for a scan whose descriptors would not go
    // round, where more readers would only wait for one another's. A thread takes its turn holding nothing.
    class ReaderTurns
    {
    public:
        // From the walk's descriptors: a reader holds two at a time (a folder and a file in it).
        void follow(const FolderDescriptors &folders);
        bool limited() const { return count.load(std::memory_order_relaxed) > 0; }
        // Waits for a turn; false on a stop.
        bool enter(const std::atomic_bool *stop);
        void leave();

    private:
        std::mutex mutex;
        std::condition_variable freed;
        std::atomic_int count { 0 }; // 0: not limited; written under mutex
        int free = 0;
    };
    // One turn to read, taken for as long as it lives where the turns are limited; false when a stop came first.
    class ReaderTurn;
    // The turns of a run that reads files; null in name mode, which reads none.
    ReaderTurns *turnsToRead();

    // The key of a file as the method computes it, taken from the keys computed ahead when there. folder is the
    // last file's folder, kept from one file to the next (FilePath::openForReading).
    Read keyOf(const FilePath &file, qint64 walkedSize, OpenedFolder &folder) const;
    // The key of a file as the method computes it, opened relative to its folder where it can be. walkedSize
    // bounds the sampled blocks; stop (may be null) is tested between blocks of a whole file. A file whose open
    // disagrees with what the walk saw of it (size, time) has changed since and gets none.
    static Read readKey(
        const FilePath &path, qint64 walkedSize, int scanMethod, OpenedFolder &folder, const std::atomic_bool *stop);
    void waitPrefetch();
    // The walk's folder descriptors, let go once nothing is read any more; remembered from the files handed over.
    void noteFolders(const FilePath &file);
    void releaseFolders();

    void processDuplicates();
    void processSizeGroup(WorkItem &item);
    // Whole-content keys of a size group of large files, and the files whose first block no other file of
    // the group shares (indexes in the group); false when stopped.
    bool keyLargeFiles(
        const std::vector<FilePath> &group, std::vector<Keyed> &keyed, std::vector<int> &alone, OpenedFolder &folder);
    // The first block of each file of such a group, its files kept open where the descriptors allow; false
    // when stopped.
    bool readFirstBlocks(const std::vector<FilePath> &group, std::vector<LargeFile> &opened, OpenedFolder &folder);
    // The files [begin, end) of the item's size group, which share a key, as one group in path order; a file
    // listed twice counts once, and a group left with one file goes to alone. False when stopped.
    bool storeMatches(const Keyed *begin, const Keyed *end, WorkItem &item, std::vector<int> &alone);
    // One group of equal files with its selection, kept in the item; numbers are the files' walk numbers. False
    // when stopped.
    bool storeBucket(const Keyed &key, const QStringList &paths, const std::vector<quint32> &numbers,
        const std::vector<GroupItemAutoSelector::ReadFile> &files, WorkItem &item);
    // The selection of a group of the store, read from the disk as any group's is.
    QStringList ruleSelection(const QStringList &paths) const;
    void reselectFullySelected(const QSet<QString> &keys);
    // Writes the groups of finished items into the store, under one lock for all of them.
    void flushItems(WorkItem *begin, WorkItem *end);
    void reportFileProgress();

    void processDirectories();
    void signFolder(const QString &folder);

    WalkedFiles walked;
    SizeRuns sizeRuns;
    quint32 walkBase = 0; // of the walk's names in the store
    bool collectImages = true;
    QHash<QString, FolderRecord> folderRecords;
    std::mutex mutex;
    std::atomic_int foundCount { 0 };
    std::atomic<qint64> foundSize { 0 };
    int scanMethod = 0;
    bool scanDupDirectory = false;
    int duplicateSelectHint = 2;
    QMap<QString, int> mapPriority;
    GroupItemAutoSelector::PriorityFolders priorityFolders; // mapPriority as the rule reads it, made per run

    // Per run: the work list, its progress and the folder-signature table.
    int workTotal = 0;
    std::atomic_int groupsDone { 0 };
    QElapsedTimer progressClock;
    std::atomic<qint64> nextReportMs { 0 };
    std::atomic_int foldersSigned { 0 };
    int folderTotal = 0;
    QHash<QByteArray, QStringList> folderSignatures;

    // Keys computed during the walk, each into its file's slot (FilePath::makeReadAhead) for the reading run
    // prefetchRun; read once run waited for the readers.
    // A standard vector, not a QList: a batch's bytes are freed by the task that read them, and a ThreadSanitizer
    // build sees only frees made in our own code, so a QList's, freed inside Qt, would be taken for a race with
    // the next batch made at the same address.
    std::vector<FileMeta> prefetchBatch;
    QHash<qint64, int> prefetchQueued; // size -> files of that size group queued so far
    pool::TaskGroup prefetchTasks;
    std::atomic_bool prefetchCancelled { false };
    quint64 prefetchRun = 0;
    // GUI thread: the descriptors of the folders of the walk whose files were handed over.
    std::shared_ptr<FolderDescriptors> walkFolders;
    ReaderTurns readerTurns;
};

using FileMeta = DuplicateFileFinder::FileMeta;
// Moved in memory as bytes when a size group's list grows: the walk appends 200,000 of them one by one.
Q_DECLARE_TYPEINFO(FileMeta, Q_RELOCATABLE_TYPE);
