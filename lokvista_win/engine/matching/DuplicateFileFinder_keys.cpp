// Keys of the duplicate matcher: the sampled and whole-content keys of one file, the name key, and the
// whole-content keys of a size group of large files, read only as far as their first blocks agree.
#include "DuplicateFileFinder_p.h"

#include "TLogger.h"

#include <QCryptographicHash>

#include <algorithm>
#include <exception>
#include <vector>

namespace dff
{
const char logTag[] = "[TDuplicateFinleFinder]: ";

char *threadBuffer()
{
    thread_local std::unique_ptr<char[]> buffer(new char[readBlock]);
    return buffer.get();
}

QByteArray keyText(XXH64_hash_t hash)
{
    return QByteArray::number(static_cast<qulonglong>(hash), 16).rightJustified(16, '0');
}

HashState newState()
{
    HashState state(XXH3_createState());
    if (state && XXH3_64bits_reset(state.get()) != XXH_OK)
        state.reset();
    return state;
}

bool streamRest(const RegularFile &file, XXH3_state_t *state, qint64 from, qint64 size, const std::atomic_bool *stop)
{
    char *buffer = threadBuffer();
    if (size - from > readBlock)
        file.adviseSequential(from, size - from);
    for (qint64 offset = from; offset < size;) {
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
        const qint64 want = std::min(readBlock, size - offset);
        if (file.readAt(buffer, want, offset) != want)
            return false;
        if (XXH3_64bits_update(state, buffer, static_cast<size_t>(want)) != XXH_OK)
            return false;
        offset += want;
    }
    return file.size() == size;
}

QString parentFolder(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}
} // namespace dff

using namespace dff;

namespace dff
{
std::optional<XXH64_hash_t> sampledDigest(const QString &path, qint64 expectedSize, qint64 *currentSize)
{
    // Blocks are read with pread on every drive type: a mapping of a file that shrinks meanwhile would
    // kill the process on the first page past its end.
    try {
        const RegularFile file(path);
        const qint64 size = file.openedSize();
        if (currentSize)
            *currentSize = size;
        if (size < 1)
            return {};
        const qint64 n = std::min(size, expectedSize);
        char *buffer = threadBuffer();
        if (n <= wholeSampleLimit) {
            // Small as walked: the whole file as it is now.
            if (size <= readBlock) {
                const qint64 got = file.readAt(buffer, size, 0);
                if (got != size)
                    return {};
                return XXH3_64bits(buffer, static_cast<size_t>(got));
            }
            HashState state = newState();
            if (!state || !streamRest(file, state.get(), 0, size, nullptr))
                return {};
            return XXH3_64bits_digest(state.get());
        }
        const qint64 last = n - sampleBlock;
        const qint64 offsets[3] = { 0, std::clamp(n / 2 - 2048, qint64(0), last), last };
        // The three blocks side by side hash as one stream of the three.
        for (int i = 0; i < 3; ++i) {
            if (file.readAt(buffer + i * sampleBlock, sampleBlock, offsets[i]) != sampleBlock)
                return {};
        }
        return XXH3_64bits(buffer, static_cast<size_t>(3 * sampleBlock));
    } catch (const std::exception &e) {
        splog_d(
            QStringLiteral("%1Exception in calculateFileHash: [%2].").arg(logTag, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        splog_d(QStringLiteral("%1Unknown exception in calculateFileHash.").arg(logTag));
    }
    return {};
}

std::optional<XXH64_hash_t> wholeDigest(const QString &path, const std::atomic_bool *stop, qint64 *currentSize)
{
    const RegularFile file(path);
    const qint64 size = file.openedSize();
    if (currentSize)
        *currentSize = size;
    if (size < 1)
        return {};
    if (size <= readBlock) {
        char *buffer = threadBuffer();
        if (file.readAt(buffer, size, 0) != size)
            return {};
        return XXH3_64bits(buffer, static_cast<size_t>(size));
    }
    HashState state = newState();
    if (!state || !streamRest(file, state.get(), 0, size, stop))
        return {};
    return XXH3_64bits_digest(state.get());
}

QByteArray keyText(std::optional<XXH64_hash_t> digest)
{
    return digest ? keyText(*digest) : QByteArray();
}
} // namespace dff

QByteArray DuplicateFileFinder::calculateFileHash(
    const QString &path, qint64 expectedSize, int driveType, qint64 *currentSize)
{
    Q_UNUSED(driveType);
    return keyText(sampledDigest(path, expectedSize, currentSize));
}

QByteArray DuplicateFileFinder::hashWholeFile(
    const QString &path, int driveType, const std::atomic_bool *stop, qint64 *currentSize)
{
    Q_UNUSED(driveType);
    return keyText(wholeDigest(path, stop, currentSize));
}

QByteArray DuplicateFileFinder::nameKey(const QString &path)
{
    // md5HexUpper of the file name, as its UTF-8 bytes.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5).toHex().toUpper();
}

bool DuplicateFileFinder::keyLargeFiles(
    const QList<FileMeta> &group, QHash<QByteArray, Bucket> &buckets, QList<FilePath> &alone)
{
    // Each file's hash state goes on from its first block, so a file that shares that block with
    // another is read only once; a large group closes its files meanwhile and opens them again.
    struct Opened {
        const FileMeta *meta;
        RegularFile file;
        HashState state;
        qint64 size;
        XXH64_hash_t first;
    };
    const bool keepOpen = group.size() <= maxOpenPerGroup;
    std::vector<Opened> opened;
    opened.reserve(static_cast<size_t>(group.size()));
    char *buffer = threadBuffer();
    for (const FileMeta &meta : group) {
        if (stopRequested)
            return false;
        RegularFile file(meta.filePath.toString());
        const qint64 size = file.openedSize();
        if (size < 1)
            continue;
        const qint64 want = std::min(size, prefixBytes);
        if (file.readAt(buffer, want, 0) != want)
            continue;
        HashState state = newState();
        if (!state || XXH3_64bits_update(state.get(), buffer, static_cast<size_t>(want)) != XXH_OK)
            continue;
        const XXH64_hash_t first = XXH3_64bits_digest(state.get());
        if (!keepOpen)
            file.close();
        opened.push_back(Opened { &meta, std::move(file), std::move(state), size, first });
    }

    QHash<XXH64_hash_t, QList<int>> byFirstBlock;
    for (int i = 0; i < static_cast<int>(opened.size()); ++i)
        byFirstBlock[opened[size_t(i)].first].append(i);
    for (const QList<int> &indexes : std::as_const(byFirstBlock)) {
        if (indexes.size() == 1) {
            alone.append(opened[size_t(indexes.constFirst())].meta->filePath);
            continue;
        }
        for (const int i : indexes) {
            if (stopRequested)
                return false;
            Opened &o = opened[size_t(i)];
            QByteArray key;
            if (o.size <= prefixBytes) {
                key = keyText(o.first);
            } else {
                if (!o.file.isOpen())
                    o.file.openForReading(o.meta->filePath.toString());
                if (o.file.size() == o.size && streamRest(o.file, o.state.get(), prefixBytes, o.size, &stopRequested))
                    key = keyText(XXH3_64bits_digest(o.state.get()));
                else if (stopRequested)
                    return false;
            }
            o.file.close();
            o.state.reset();
            if (!key.isEmpty()) {
                Bucket &bucket = buckets[key];
                bucket.files.append(o.meta->filePath);
                bucket.sizes.append(o.size);
            }
        }
    }
    return true;
}
