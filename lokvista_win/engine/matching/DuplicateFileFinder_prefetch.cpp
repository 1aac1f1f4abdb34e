// Keying ahead: while the walk goes on, the controller hands over each size group that has a second file,
// and the keys of its files are computed on the global pool, so matching finds most of them ready.
#include "DuplicateFileFinder_p.h"

#include "PoolTasks.h"
#include "SettingValues.h"
#include "TLogger.h"

#include <QMutexLocker>

#include <exception>

using namespace dff;

void DuplicateFileFinder::prefetchGroup(const QList<FileMeta> &files)
{
    if (files.size() < 2)
        return;
    // Name keys need no reading, and larger files are told apart by their first block before anything
    // else is read: only keys that cost one read are worth taking ahead.
    const qint64 size = files.constFirst().size;
    if (scanMethod == SettingValue::ScanName || (scanMethod == SettingValue::ScanAllContent && size > prefixBytes))
        return;
    // The list grows by one file at a time; each file is queued once, under its place in the list that
    // setData hands over later.
    int &queued = prefetchQueued[size];
    for (; queued < files.size(); ++queued)
        prefetchBatch.append(PrefetchItem { files.at(queued), queued });
    if (prefetchBatch.size() >= 256)
        flushPrefetch();
}

void DuplicateFileFinder::flushPrefetch()
{
    if (prefetchBatch.isEmpty())
        return;
    const int method = scanMethod;
    prefetchTasks.start([this, method, batch = prefetchBatch] {
        try {
            QList<Prefetched> keys;
            keys.reserve(batch.size());
            for (const PrefetchItem &item : batch) {
                if (prefetchCancelled)
                    return;
                const FileMeta &file = item.file;
                qint64 size = -1;
                const QString path = file.filePath.toString();
                const std::optional<XXH64_hash_t> key = method == SettingValue::ScanAllContent
                    ? wholeDigest(path, &prefetchCancelled, &size)
                    : sampledDigest(path, file.size, &size);
                keys.append(Prefetched { file.filePath, key, size });
            }
            QMutexLocker locker(&prefetchMutex);
            for (int i = 0; i < keys.size(); ++i)
                prefetched.insert({ batch.at(i).file.size, batch.at(i).index }, keys.at(i));
        } catch (const std::exception &e) {
            // The files of this batch are keyed again by the matching itself.
            splog_d(
                QStringLiteral("%1Exception while keying ahead: [%2].").arg(logTag, QString::fromLocal8Bit(e.what())));
        }
    });
    prefetchBatch.clear();
}

void DuplicateFileFinder::cancelPrefetch()
{
    tsan::acquire(this); // after the last run
    prefetchCancelled = true;
    prefetchTasks.wait();
    prefetchBatch.clear();
    prefetchQueued.clear();
    prefetched.clear();
    prefetchCancelled = false;
}

void DuplicateFileFinder::waitPrefetch()
{
    prefetchTasks.wait();
    prefetchQueued.clear();
}

QByteArray DuplicateFileFinder::keyOf(const FileMeta &file, int index, qint64 *currentSize) const
{
    const auto known = prefetched.constFind({ file.size, index });
    if (known != prefetched.constEnd() && known->path == file.filePath) {
        *currentSize = known->size;
        return keyText(known->key);
    }
    const QString path = file.filePath.toString();
    if (scanMethod == SettingValue::ScanName)
        return nameKey(path);
    if (scanMethod == SettingValue::ScanAllContent)
        return hashWholeFile(path, file.driveType, &stopRequested, currentSize);
    return calculateFileHash(path, file.size, file.driveType, currentSize);
}
