// Keys of the duplicate matcher: the sampled and whole-content keys of one file, the name key, and the
// whole-content keys of a size group of large files, read only as far as their first blocks agree.
#include "DuplicateFileFinder_p.h"

#include "SettingValues.h"
#include "TLogger.h"

#include <QCryptographicHash>
#include <QtEndian>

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

bool asWalked(const FilePath &path, const RegularFile &file)
{
    return !path.walked()
        || (file.openedSize() == path.walkedSize() && file.openedModifiedNs() == path.walkedModifiedNs());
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
std::optional<XXH64_hash_t> sampledDigest(const RegularFile &file, qint64 expectedSize)
{
    // Blocks are read with pread on every drive type: a mapping of a file that shrinks meanwhile would
    // kill the process on the first page past its end.
    try {
        const qint64 size = file.openedSize();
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

std::optional<XXH64_hash_t> wholeDigest(const RegularFile &file, const std::atomic_bool *stop)
{
    const qint64 size = file.openedSize();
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

Key digestKey(XXH64_hash_t digest)
{
    return Key { 0, digest };
}

Key nameKey(QByteArrayView name)
{
    const QByteArray md5 = QCryptographicHash::hash(name, QCryptographicHash::Md5);
    return Key { qFromBigEndian<quint64>(md5.constData()), qFromBigEndian<quint64>(md5.constData() + 8) };
}

QByteArray keyText(const Key &key, int scanMethod)
{
    if (scanMethod != SettingValue::ScanName)
        return keyText(XXH64_hash_t(key.low));
    char md5[16];
    qToBigEndian(key.high, md5);
    qToBigEndian(key.low, md5 + 8);
    return QByteArray(md5, sizeof md5).toHex().toUpper();
}
} // namespace dff

DuplicateFileFinder::Read DuplicateFileFinder::readKey(
    const FilePath &path, qint64 walkedSize, int scanMethod, OpenedFolder &folder, const std::atomic_bool *stop)
{
    Read read;
    if (scanMethod == SettingValue::ScanName) {
        read.keyed = true;
        read.key = dff::nameKey(path.nativeName());
        return read;
    }
    OpenedFile opened;
    if (!path.openForReading(opened, folder, stop))
        return read;
    const RegularFile &file = opened.file;
    if (!asWalked(path, file))
        return read;
    read.file = { file.openedSize(), file.openedModifiedNs() };
    const std::optional<XXH64_hash_t> digest
        = scanMethod == SettingValue::ScanAllContent ? wholeDigest(file, stop) : sampledDigest(file, walkedSize);
    if (digest) {
        read.keyed = true;
        read.key = digestKey(*digest);
    }
    return read;
}

QByteArray DuplicateFileFinder::calculateFileHash(
    const QString &path, qint64 expectedSize, int driveType, qint64 *currentSize)
{
    Q_UNUSED(driveType);
    const RegularFile file(path);
    if (currentSize)
        *currentSize = file.openedSize();
    return keyText(sampledDigest(file, expectedSize));
}

QByteArray DuplicateFileFinder::hashWholeFile(
    const QString &path, int driveType, const std::atomic_bool *stop, qint64 *currentSize)
{
    Q_UNUSED(driveType);
    const RegularFile file(path);
    if (currentSize)
        *currentSize = file.openedSize();
    return keyText(wholeDigest(file, stop));
}

QByteArray DuplicateFileFinder::nameKey(const QString &path)
{
    // md5HexUpper of the file name, as its UTF-8 bytes.
    const QStringView name = QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return keyText(dff::nameKey(name.toUtf8()), SettingValue::ScanName);
}

bool DuplicateFileFinder::keyLargeFiles(
    const std::vector<FilePath> &group, std::vector<Keyed> &keyed, std::vector<int> &alone, OpenedFolder &folder)
{
    // Each file's hash state goes on from its first block, so a file that shares that block with
    // another is read only once; a large group closes its files meanwhile and opens them again.
    std::vector<LargeFile> opened;
    if (!readFirstBlocks(group, opened, folder))
        return false;
    QHash<XXH64_hash_t, QList<int>> byFirstBlock;
    for (int i = 0; i < static_cast<int>(opened.size()); ++i)
        byFirstBlock[opened[size_t(i)].first].append(i);
    for (const QList<int> &indexes : std::as_const(byFirstBlock)) {
        if (indexes.size() == 1) {
            LargeFile &o = opened[size_t(indexes.constFirst())];
            o.file.close();
            alone.push_back(o.index);
            continue;
        }
        for (const int i : indexes) {
            if (stopRequested)
                return false;
            LargeFile &o = opened[size_t(i)];
            std::optional<XXH64_hash_t> digest;
            if (o.read.size <= prefixBytes) {
                digest = o.first;
            } else {
                // The other files of the group are closed where this one was: the open may wait.
                if (!o.file.isOpen())
                    group[size_t(o.index)].openForReading(o.file, folder, &stopRequested);
                if (o.file.file.size() == o.read.size
                    && streamRest(o.file.file, o.state.get(), prefixBytes, o.read.size, &stopRequested))
                    digest = XXH3_64bits_digest(o.state.get());
                else if (stopRequested)
                    return false;
            }
            o.file.close();
            o.state.reset();
            if (digest)
                keyed.push_back(Keyed { digestKey(*digest), o.index, o.read });
        }
    }
    return true;
}

bool DuplicateFileFinder::readFirstBlocks(
    const std::vector<FilePath> &group, std::vector<LargeFile> &opened, OpenedFolder &folder)
{
    // A group kept open claims a descriptor for each of its files before it opens the first, without waiting:
    // no thread waits for a descriptor while it holds one. Where they are not to be had, or a folder on the way
    // would have to be waited for, its files are closed meanwhile, and each open waits as it must.
    bool keepOpen = group.size() <= size_t(maxOpenPerGroup);
    DescriptorBudget::Claim kept;
    const std::shared_ptr<FolderDescriptors> &folders = group.front().folderDescriptors();
    if (keepOpen && folders) {
        kept = folders->budget().claim(int(group.size()));
        keepOpen = bool(kept);
    }
    opened.reserve(group.size());
    char *buffer = threadBuffer();
    for (int index = 0; index < int(group.size()); ++index) {
        if (stopRequested)
            return false;
        OpenedFile file;
        file.share = kept.split(1);
        bool wouldWait = false;
        if (!group[size_t(index)].openForReading(file, folder, &stopRequested, keepOpen ? &wouldWait : nullptr)) {
            if (!wouldWait)
                continue;
            keepOpen = false;
            kept.release();
            for (LargeFile &o : opened)
                o.file.close();
            --index; // opened again, now that it may wait
            continue;
        }
        const qint64 size = file.file.openedSize();
        if (size < 1 || !asWalked(group[size_t(index)], file.file))
            continue;
        const qint64 want = std::min(size, prefixBytes);
        if (file.file.readAt(buffer, want, 0) != want)
            continue;
        HashState state = newState();
        if (!state || XXH3_64bits_update(state.get(), buffer, static_cast<size_t>(want)) != XXH_OK)
            continue;
        const XXH64_hash_t first = XXH3_64bits_digest(state.get());
        const GroupItemAutoSelector::ReadFile read { size, file.file.openedModifiedNs() };
        if (!keepOpen)
            file.close();
        opened.push_back(LargeFile { index, std::move(file), std::move(state), read, first });
    }
    return true;
}
