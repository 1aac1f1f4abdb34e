#pragma once

// What the walk's two files share: a folder queued for listing, one worker's buffers and one root's walk.
#include "TFileScanner.h"

#include "FolderDescriptors.h"
#include "IDriveProbe.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

struct TFileScanner::QueuedFolder {
    QString path; // absolute, forward slashes, no trailing slash except for "/"
    // The same path as the bytes the file system knows, with a closing '/': made once, and shared by the walk's
    // record and the names of the folder's files.
    QByteArray nativePath;
    quint64 device = 0; // as its parent's listing (or the root's status) gave them
    quint64 inode = 0;
};

// One worker's buffers, kept from folder to folder: listing a folder allocates little beyond its path's bytes
// and the chunks of the files it keeps.
struct TFileScanner::Listing {
    // getdents64 straight into a buffer kept for the walk: opendir would ask once more for the status of
    // every folder, to size a buffer of its own.
    alignas(alignof(dirent64)) char entries[32768];
    QString prefix; // the folder being listed, with its closing '/'
    QByteArray nativePrefix; // the folder's QueuedFolder::nativePath; every chunk of the folder shares it
    // The folder being listed: its descriptor is the listing's own (with its share of the scan's budget) until a
    // file of it is kept; the walk's folders own it from then on, and the handle keeps it open while it is listed.
    Fd owned;
    DescriptorBudget::Claim share;
    FolderDescriptors::Handle folder;
    quint64 device = 0; // and its device and inode, for its chunks
    quint64 inode = 0;
    FileChunkPointer files; // kept files not yet handed on, null when none
    std::vector<QueuedFolder> subfolders; // each with the device and inode that name it once in the walk

    int descriptor() const { return folder ? folder->descriptor() : owned.get(); }
    void clear()
    {
        files.reset();
        folder.reset();
        owned.reset();
        share.release();
        subfolders.clear();
    }
};

struct TFileScanner::RootWalk {
    // The scan's record: a folder (by device and inode) is queued only once in a scan, so a bind mount or a
    // root given twice cannot list a folder twice and no file is ever reported beside itself; it is recorded
    // under the path it was queued at. Its folders are guarded by mutex while the root is walked.
    WalkRecord &record;
    std::shared_ptr<FolderDescriptors> folders; // the run's, given to every chunk
    QByteArray rootPath; // the root as the file system's bytes, with its closing '/', as QueuedFolder has it
    qsizetype rootLength = 0; // of rootPath
    int driveType = IDriveProbe::Unknown;

    // Filters, copied once per root so the workers read them without locks.
    bool hasIgnores = false;
    QSet<int> ignoreLengths;
    QStringList ignore;
    QSet<QString> only;
    QSet<QString> skipSuffixes;

    std::mutex mutex; // guards queue, active, done and record
    std::condition_variable wake;
    std::deque<QueuedFolder> queue;
    int active = 0;
    bool done = false;

    // Files that passed the filters, waiting for the scanner's thread to report them.
    std::mutex foundMutex; // guards found, foundCount and listed
    std::condition_variable foundReady;
    std::vector<FileChunkPointer> found;
    size_t foundCount = 0; // files in found
    bool listed = false; // every folder listed, every file in found

    // A worker keeps this many files of a large folder to itself before it takes the lock; no chunk is
    // larger, so batches of whole chunks stay within batchFiles.
    static constexpr qsizetype handOnFiles = 256;
    static_assert(handOnFiles <= batchFiles);

    // Called by a worker before it counts itself idle.
    void handOn(FileChunkPointer &files)
    {
        if (!files)
            return;
        files->shrink();
        std::lock_guard<std::mutex> lock(foundMutex);
        const size_t before = foundCount;
        foundCount += size_t(files->count());
        found.push_back(std::move(files));
        files.reset();
        // Waking the reporter for every small folder costs more than the files; it also looks every
        // batch interval by itself, so a slow walk still reports steadily.
        if (before < size_t(batchFiles) && foundCount >= size_t(batchFiles))
            foundReady.notify_one();
    }

    // The next folder to list, waiting while other workers may still queue one; false once the root is
    // finished. The worker counts as active from then on, until it calls finishOne.
    bool take(QueuedFolder &folder)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (queue.empty() && !done)
            wake.wait(lock);
        if (done)
            return false;
        folder = std::move(queue.front());
        queue.pop_front();
        ++active;
        return true;
    }

    // Subfolders and files were handed on before the count drops, so empty and idle means the root is finished.
    void finishOne()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--active == 0 && queue.empty()) {
            done = true;
            wake.notify_all();
            std::lock_guard<std::mutex> foundLock(foundMutex);
            listed = true;
            foundReady.notify_one();
        }
    }

    // The subfolders not listed yet in this scan (by device and inode) join the queue and the record, under the
    // path they are queued at; all leave subfolders.
    void queueSubfolders(std::vector<QueuedFolder> &subfolders)
    {
        if (subfolders.empty())
            return;
        std::lock_guard<std::mutex> lock(mutex);
        int added = 0;
        for (QueuedFolder &subfolder : subfolders) {
            if (record.addWalked(subfolder.nativePath, { subfolder.device, subfolder.inode })) {
                queue.push_back(std::move(subfolder));
                ++added;
            }
        }
        subfolders.clear();
        if (added == 1)
            wake.notify_one();
        else if (added > 1)
            wake.notify_all();
    }

    RootWalk(WalkRecord &r, std::shared_ptr<FolderDescriptors> f)
        : record(r)
        , folders(std::move(f))
    {
    }

    // False when no ignored path has this length: a name need not become a path to be checked.
    bool mayIgnore(qsizetype pathLength) const { return hasIgnores && ignoreLengths.contains(int(pathLength)); }

    // Whether a file of this name passes the suffix lists (true when neither is in force).
    bool keepsSuffixOf(const QString &name) const
    {
        if (only.isEmpty() && skipSuffixes.isEmpty())
            return true;
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString suffix = dot < 0 ? QString() : name.mid(dot + 1).toLower();
        return (only.isEmpty() || only.contains(suffix)) && !skipSuffixes.contains(suffix);
    }

    bool isIgnored(const QString &path) const
    {
        if (!ignoreLengths.contains(path.size()))
            return false;
        for (const QString &entry : ignore) {
            if (entry.size() == path.size() && entry.compare(path, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};
