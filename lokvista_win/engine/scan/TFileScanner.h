#pragma once

#include "FoundFiles.h"
#include "store/WalkRecord.h"

#include "HandOverThread.h"
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <atomic>
#include <limits>
#include <memory>
#include <vector>

// First stage of a scan: walks the chosen folders with a pool of its own and reports every regular file
// that passes the size, suffix, ignore-list and hidden filters, in batches. Symbolic links are
// neither followed nor reported, every folder is listed once per scan (by device and inode), and a name
// that is not valid UTF-8 is skipped, since no QString could name that file again: such files and folders are
// counted (namesLeftOut), so the user is told what the results cannot hold.
class TFileScanner : public HandOverThread
{
    Q_OBJECT
public:
    // One queued call per file costs more than listing the file; a batch this large still arrives often
    // enough for a live count.
    static constexpr int batchFiles = 4096;
    static constexpr int batchIntervalMs = 20;

    TFileScanner();
    ~TFileScanner() override;

    // The common settings block: sizes in KB / MB, suffix and ignore lists, hidden filter.
    void setConfig(const QJsonObject &block);
    // After scanFinished: the roots the last run walked from and the folders it listed, each under the path it
    // listed it at, which a removal of its groups' files checks against.
    std::shared_ptr<const WalkRecord> walkRecord() const { return m_record; }

    QStringList roots;
    qint64 minFileSize = 0;
    qint64 maxFileSize = std::numeric_limits<qint64>::max();
    QStringList ignorePaths;
    QStringList onlyFileTypes;
    QStringList ignoreFileTypes;
    bool skipHiddenSystem = true;
    int scanFileType = 0;
    // Whether firstImageFound is wanted this run (the similar-image stage is on); set before start().
    bool reportImages = false;
    std::atomic_bool stopRequested { false };
    std::atomic_int scannedCount { 0 };

    // After scanFinished: the folders and files of the last run that could not be opened for want of
    // descriptors, counted by the walk and by whoever reads its files.
    std::shared_ptr<DescriptorBudget::Shortfall> shortfall() const { return m_shortfall; }

    // What the last run left out because its name is not valid UTF-8: files that would otherwise have been
    // reported (the size and suffix filters passed), and folders, whose contents were never looked at.
    struct NamesLeftOut {
        int files = 0;
        int folders = 0;
        bool any() const { return files > 0 || folders > 0; }
    };
    // After scanFinished.
    NamesLeftOut namesLeftOut() const { return { m_unnamedFiles.load(), m_unnamedFolders.load() }; }

    // Called, in a test build only, on the worker about to open a subfolder it took from the queue (its path):
    // a test changes the tree there, between the parent's listing and the subfolder's open.
    static void (*testBeforeFolderOpen)(const QString &path);
    // Called, in a test build only, on the scanner's thread with the run's folder descriptors before anything is
    // opened: a test takes their budget there.
    static void (*testWalkStarts)(FolderDescriptors &folders);

signals:
    // One batch of files in walk order, with their sizes. A batch holds at most batchFiles files and waits at
    // most batchIntervalMs for more; each is followed by progressUpdated with the count of files handed over
    // so far, so the count shown is never ahead of the files received.
    void filesFound(FoundFiles files, int driveType);
    void progressUpdated(int scannedCount);
    void scanFinished();
    // Once per run, before the batch holding the first file that isImageFile accepts: the picture module
    // is loaded only for a scan that has a picture.
    void firstImageFound();

protected:
    void run() override;

private:
    struct QueuedFolder;
    struct RootWalk;
    struct Listing;
    void walkRoot(const QString &root, const std::shared_ptr<FolderDescriptors> &folders, WalkRecord &record);
    void worker(RootWalk &walk);
    void listFolders(RootWalk &walk, Listing &listing);
    void reportFound(RootWalk &walk);
    void handOver(RootWalk &walk, std::vector<FileChunkPointer> &chunks);
    void lookForImage(const FileChunk &chunk);

    bool imageReported = false; // scanner thread only
    // Counted by the listing workers, read once the run has ended.
    std::atomic_int m_unnamedFiles { 0 };
    std::atomic_int m_unnamedFolders { 0 };
    std::shared_ptr<DescriptorBudget::Shortfall> m_shortfall;
    std::shared_ptr<const WalkRecord> m_record;
    void processDir(RootWalk &walk, const QueuedFolder &folder, Listing &listing);
    void listEntries(RootWalk &walk, const QueuedFolder &folder, Listing &listing);
    Fd openFolder(RootWalk &walk, const QueuedFolder &folder, DescriptorBudget::Claim &share);
    bool takeEntry(RootWalk &walk, const QueuedFolder &folder, Listing &listing, const char *name);
    void countUnnamed(const RootWalk &walk, const Listing &listing, const char *name, const QString &lossy);
};
