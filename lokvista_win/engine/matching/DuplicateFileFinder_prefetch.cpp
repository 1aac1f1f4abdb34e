// Keying ahead: while the walk goes on, the size filing (SizeFiling) hands over each file of a size that has a
// second file, and the keys of its files are computed on the global pool, so matching finds most of them ready.
#include "DuplicateFileFinder_p.h"

#include "PoolTasks.h"
#include "SettingValues.h"
#include "TLogger.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

using namespace dff;

namespace
{
// Reading runs are numbered across every matcher, so a slot left by another run is never taken for this one's.
quint64 newReadingRun()
{
    static std::atomic<quint64> last { 0 };
    return ++last;
}
} // namespace

void DuplicateFileFinder::prefetch(const FilePath &file, qint64 size)
{
    noteFolders(file);
    // Name keys need no reading, and larger files are told apart by their first block before anything
    // else is read: only keys that cost one read are worth taking ahead.
    if (scanMethod == SettingValue::ScanName || (scanMethod == SettingValue::ScanAllContent && size > prefixBytes))
        return;
    if (prefetchRun == 0)
        prefetchRun = newReadingRun();
    // The slot is made before any reader is handed the file.
    file.makeReadAhead(prefetchRun);
    prefetchBatch.push_back(FileMeta { size, file, IDriveProbe::Unknown });
    if (prefetchBatch.size() >= 256)
        flushPrefetch();
}

void DuplicateFileFinder::prefetchGroup(const QList<FileMeta> &files)
{
    if (files.size() < 2)
        return;
    // The list grows by one file at a time; each file is queued once.
    int &queued = prefetchQueued[files.constFirst().size];
    for (; queued < files.size(); ++queued)
        prefetch(files.at(queued).filePath, files.at(queued).size);
}

void DuplicateFileFinder::flushPrefetch()
{
    if (prefetchBatch.empty())
        return;
    const int method = scanMethod;
    const quint64 run = prefetchRun;
    prefetchTasks.start([this, method, run, batch = std::exchange(prefetchBatch, {})] {
        const ReaderTurn turn(turnsToRead(), &prefetchCancelled);
        if (!turn)
            return;
        try {
            // A batch holds files in the order the walk handed them on: mostly several of one folder in a row.
            OpenedFolder folder;
            for (const FileMeta &file : batch) {
                if (prefetchCancelled)
                    return;
                const Read read = readKey(file.filePath, file.size, method, folder, &prefetchCancelled);
                // Made before this task started; no other reader has this file.
                file.filePath.setReadAhead(run, read.keyed ? ReadAhead::Keyed : ReadAhead::NoKey, read.key.low);
            }
        } catch (const std::exception &e) {
            // The files of this batch are keyed again by the matching itself.
            splog_d(
                QStringLiteral("%1Exception while keying ahead: [%2].").arg(logTag, QString::fromLocal8Bit(e.what())));
        }
    });
}

void DuplicateFileFinder::cancelPrefetch()
{
    prefetchCancelled = true;
    prefetchTasks.wait();
    prefetchBatch.clear();
    prefetchQueued.clear();
    prefetchRun = 0; // the slots of this run are never read: the next run makes its own
    prefetchCancelled = false;
    // A stopped scan reads nothing more: its folders are let go now, not when the controller drops its files.
    releaseFolders();
}

void DuplicateFileFinder::noteFolders(const FilePath &file)
{
    const std::shared_ptr<FolderDescriptors> &folders = file.folderDescriptors();
    if (folders && folders != walkFolders) {
        walkFolders = folders;
        readerTurns.follow(*folders);
    }
}

DuplicateFileFinder::ReaderTurns *DuplicateFileFinder::turnsToRead()
{
    return scanMethod == SettingValue::ScanName ? nullptr : &readerTurns;
}

void DuplicateFileFinder::ReaderTurns::follow(const FolderDescriptors &folders)
{
    const int ideal = QThread::idealThreadCount();
    const int readers = std::clamp(folders.budget().capacity() / 4, 1, ideal);
    std::lock_guard<std::mutex> lock(mutex);
    // Turns taken meanwhile are given back to the new count.
    const int next = readers < ideal ? readers : 0;
    free += next - count.load();
    count = next;
    freed.notify_all();
}

bool DuplicateFileFinder::ReaderTurns::enter(const std::atomic_bool *stop)
{
    std::unique_lock<std::mutex> lock(mutex);
    // A slice at a time: a stop flag is a plain atomic that nobody signals.
    while (count.load() > 0 && free <= 0) {
        if (stop && stop->load())
            return false;
        freed.wait_for(lock, std::chrono::milliseconds(20));
    }
    --free;
    return true;
}

void DuplicateFileFinder::ReaderTurns::leave()
{
    std::lock_guard<std::mutex> lock(mutex);
    ++free;
    freed.notify_one();
}

void DuplicateFileFinder::releaseFolders()
{
    if (walkFolders)
        walkFolders->close();
    walkFolders.reset();
}

void DuplicateFileFinder::waitPrefetch()
{
    prefetchTasks.wait();
    prefetchQueued.clear();
}

DuplicateFileFinder::Read DuplicateFileFinder::keyOf(
    const FilePath &file, qint64 walkedSize, OpenedFolder &folder) const
{
    quint64 digest = 0;
    const ReadAhead known = prefetchRun != 0 ? file.readAhead(prefetchRun, &digest) : ReadAhead::NotRead;
    if (known == ReadAhead::NotRead)
        return readKey(file, walkedSize, scanMethod, folder, &stopRequested);
    Read read;
    read.keyed = known == ReadAhead::Keyed;
    read.key = digestKey(digest);
    // A walked file was read only as the walk saw it; of a path given as text the rules ask the disk.
    if (file.walked())
        read.file = { file.walkedSize(), file.walkedModifiedNs() };
    return read;
}
