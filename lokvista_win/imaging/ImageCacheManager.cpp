/*
 * Keeps OpenCV matrices under a path key in two tiers: a hash table in memory up to a byte limit,
 * then one file for each key in a private folder up to a second limit. A lookup tries memory first
 * and falls back to the file. One shared mutex guards the table, both usage counters, the limits
 * and the full flag, and file reads and writes run outside it. The limits start at 0, so
 * setMaxCache or setLimits has to run before entries with data are accepted.
 */
#include "ImageCacheManager.h"

#include "FolderEntries.h"
#include "ImagingHostAccess.h"
#include "LogSink.h"
#include "RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <opencv2/core.hpp>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Stands in for free memory or free disk space when the real figure cannot be had.
constexpr qint64 oneGiB = 1073741824LL;
// Three 32-bit big-endian numbers lead each file: matrix type, rows, columns.
constexpr qint64 headerBytes = 12;
// Upper bound on the sample bytes a file header may announce to the reader, checked before
// anything is mapped or allocated.
constexpr qint64 maxSampleBytes = 1000000000LL;

// Counts sample bytes only, without row padding: a 1 x 8 CV_8U matrix gives 8, an empty one 0.
// Insertion and removal both use it, so memoryUsage returns to its old value.
qint64 matBytes(const cv::Mat &mat)
{
    return qint64(mat.total()) * qint64(mat.elemSize());
}

// Goes through an unsigned value so that the shifts do not depend on the sign: 12000 is 0x2EE0 and
// is stored as 00 00 2E E0.
void putBigEndian32(uchar *at, qint32 value)
{
    const quint32 v = quint32(value);
    at[0] = uchar(v >> 24);
    at[1] = uchar(v >> 16);
    at[2] = uchar(v >> 8);
    at[3] = uchar(v);
}

// Each byte is widened to quint32 before its shift, because a byte of 0x80 or more shifted by 24
// would not fit a signed int. A set top bit yields a negative number, which readFromDisk refuses.
qint32 getBigEndian32(const uchar *at)
{
    return qint32(quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | quint32(at[3]));
}

// An unknown depth gives 0, which makes the expected size in readFromDisk 0 and so refuses the
// file.
int bytesPerSample(int depth)
{
    switch (depth) {
    case CV_8U:
    case CV_8S:
        return 1;
    case CV_16U:
    case CV_16S:
    case CV_16F:
        return 2;
    case CV_32S:
    case CV_32F:
        return 4;
    case CV_64F:
        return 8;
    default:
        return 0;
    }
}
} // namespace

// The dir argument counts on the first call only; later calls return the same object whatever they
// pass.
ImageCacheManager *ImageCacheManager::instance(const QString &dir)
{
    static ImageCacheManager manager(dir);
    return &manager;
}

ImageCacheManager::ImageCacheManager(const QString &dir)
{
    QString folder = dir;
    if (folder.isEmpty()) {
        // Not the shared temporary folder: other local users must not be able to plant or link cache files.
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/image_cache";
    }
    cacheDir = preparePrivateFolder(folder);
    if (cacheDir.isEmpty())
        splog_d(QString("[ImageCacheManager]: Cache folder is not private, disk cache off: %1").arg(folder));
}

// The parents are made with default rights, the last folder by mkdir so that it starts out
// private. EEXIST is no failure here, since the checks after it decide whether an existing entry
// will do.
QString ImageCacheManager::preparePrivateFolder(const QString &dir)
{
    if (dir.isEmpty())
        return {};
    // cleanPath also drops a trailing slash, with which lstat would follow a link instead of
    // reporting the link itself.
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const QFileInfo info(clean);
    if (!QDir().mkpath(info.absolutePath()))
        return {};
    const QByteArray name = QFile::encodeName(clean);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    // The umask can narrow what mkdir set, and an existing folder may be wider. The mask 07777
    // covers the setuid, setgid and sticky bits too, so 02700 is also reset to 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(name.constData(), 0700) != 0)
        return {};
    return clean;
}

// Free disk space is measured before setLimits deletes old cache files, so the room they held is
// not counted. With the 1 GiB fallback a limit becomes 912680550 bytes, logged as 870 MB.
void ImageCacheManager::setMaxCache()
{
    qint64 freeMemory = imagingHost().availablePhysicalBytes();
    if (freeMemory < 1)
        freeMemory = oneGiB;

    QString folder;
    {
        // The lock is held for the copy alone: setLimits takes the same mutex exclusively further
        // down and would deadlock otherwise.
        const std::shared_lock<std::shared_mutex> locker(lock);
        folder = cacheDir;
    }
    qint64 freeDisk = oneGiB;
    const QStorageInfo storage(QDir(folder).canonicalPath());
    if (folder.isEmpty() || !storage.isValid() || !storage.isReady()) {
        splog_d(QString("[ImageCacheManager]: Invalid or unavailable storage path: %1.").arg(folder));
    } else if (storage.bytesAvailable() <= 0) {
        splog_d(QString("[ImageCacheManager]: Failed to get available disk space for path: %1.").arg(folder));
    } else {
        freeDisk = storage.bytesAvailable();
    }
    setLimits(qint64(double(freeMemory) * 0.85), qint64(double(freeDisk) * 0.85));
    splog_d(QString("[ImageCacheManager]: setMaxCache, maxMemoryUsage: %1 MB, maxDiskUsage: %2 MB")
                .arg(memoryLimitBytes() / 1048576)
                .arg(diskLimitBytes() / 1048576));
}

// Entries already in memory stay, and so does memoryUsage; only the disk tier starts afresh.
void ImageCacheManager::setLimits(qint64 maxMemoryBytes, qint64 maxDiskBytes)
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    diskFull = false;
    maxMemoryUsage = maxMemoryBytes;
    maxDiskUsage = maxDiskBytes;
    // A run trusts no file it did not write itself.
    removeCacheFiles();
    // Files of an earlier run were never added to diskUsage, yet removeCacheFiles subtracts their
    // sizes: 500 such bytes would leave it at -500.
    diskUsage = 0;
}

// True means the path has an entry in one of the tiers. An existing entry is kept, not replaced,
// even if the new matrix differs.
bool ImageCacheManager::insert(const QString &path, const cv::Mat &image)
{
    try {
        std::unique_lock<std::shared_mutex> locker(lock);
        if (memoryCache.contains(path))
            return true;
        const qint64 n = matBytes(image);
        // The limit itself may be reached: with a limit of 100 and 92 in use, 8 more bytes stay in
        // memory, while 9 go to disk.
        if (memoryUsage + n > maxMemoryUsage) {
            if (memoryFullLogBudget > 0) {
                splog_d(QString("[ImageCacheManager]: ****************Memory cache is full. saving to disk instead. "
                                "disk path:%1")
                            .arg(cacheDir));
                --memoryFullLogBudget;
            }
            // writeToDisk locks the same non-recursive mutex, so it must be free before the call.
            locker.unlock();
            return writeToDisk(path, image);
        }
        // A cv::Mat copy shares its pixels; the clone keeps later changes by the caller out of the
        // cache.
        memoryCache.insert(path, image.clone());
        memoryUsage += n;
        return true;
    } catch (const cv::Exception &e) {
        splog_d(QString("[ImageCacheManager]: insert failed with OpenCV error: %1").arg(QString::fromUtf8(e.what())));
    } catch (const std::exception &e) {
        splog_d(QString("[ImageCacheManager]: insert failed with std exception: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        splog_d("[ImageCacheManager]: insert failed with unknown exception");
    }
    return false;
}

bool ImageCacheManager::writeToDisk(const QString &path, const cv::Mat &image)
{
    QString folder;
    {
        const std::shared_lock<std::shared_mutex> locker(lock);
        if (diskFull)
            return false;
        folder = cacheDir;
    }
    if (folder.isEmpty() || image.empty())
        return false;
    const QByteArray fileName = QFile::encodeName(cacheFilePath(path));
    struct stat st;
    if (::lstat(fileName.constData(), &st) == 0)
        return true; // written earlier in this run

    // The file size to come, header included: 20 bytes for a 1 x 8 CV_8U matrix.
    const qint64 n = matBytes(image) + headerBytes;
    {
        const std::lock_guard<std::shared_mutex> locker(lock);
        if (diskUsage + n > maxDiskUsage) {
            // The flag stays set until setLimits, so after the first entry that does not fit,
            // smaller ones are refused as well.
            diskFull = true;
            if (diskFullLogBudget-- > 0)
                splog_d("[ImageCacheManager]: **** Disk cache is full. ****");
            return false;
        }
        diskUsage += n; // reserved before writing, so concurrent writers never overshoot the limit
    }
    // Undoes the reservation; each path that fails after it must call this once, or diskUsage
    // stays too high.
    auto giveBack = [&] {
        const std::lock_guard<std::shared_mutex> locker(lock);
        diskUsage -= n;
    };

    RegularFile file;
    if (!file.createNew(cacheFilePath(path), 0600)) {
        giveBack();
        return file.error() == EEXIST; // another task of this run wrote it meanwhile
    }
    bool ok = false;
    try {
        char header[headerBytes];
        // The low 12 bits of flags are the matrix type, depth and channels; the bits above, such
        // as the continuity flag, describe this one object and are left out.
        putBigEndian32(reinterpret_cast<uchar *>(header), image.flags & 0xFFF);
        putBigEndian32(reinterpret_cast<uchar *>(header) + 4, image.rows);
        putBigEndian32(reinterpret_cast<uchar *>(header) + 8, image.cols);
        ok = file.writeAll(header, sizeof header);
        if (ok && image.isContinuous()) {
            ok = file.writeAll(reinterpret_cast<const char *>(image.data), matBytes(image));
        } else {
            // Rows with padding between them are written one by one, so the file holds exactly the
            // bytes reserved. A failed header write also lands here, and the loop then ends before
            // its first row.
            const qint64 rowBytes = qint64(image.cols) * qint64(image.elemSize());
            for (int y = 0; ok && y < image.rows; ++y)
                ok = file.writeAll(reinterpret_cast<const char *>(image.ptr(y)), rowBytes);
        }
    } catch (const std::exception &e) {
        splog_d(QString("[ImageCacheManager] writeToDisk exception: %1").arg(QString::fromUtf8(e.what())));
        ok = false;
    } catch (...) {
        splog_d("[ImageCacheManager] writeToDisk unknown exception.");
        ok = false;
    }
    // A write error may surface only at close, so a failed close counts as a failed write.
    if (!file.close())
        ok = false;
    if (!ok) {
        ::unlink(fileName.constData()); // a short file must not be found by a later get
        giveBack();
    }
    return ok;
}

// The caller gets its own copy, made under the lock. The lock is released before the disk read,
// which takes it again.
bool ImageCacheManager::get(const QString &path, cv::Mat &out)
{
    {
        const std::shared_lock<std::shared_mutex> locker(lock);
        const auto it = memoryCache.constFind(path);
        if (it != memoryCache.constEnd()) {
            out = it.value().clone();
            return true;
        }
    }
    return readFromDisk(path, out);
}

// Only a memory entry is forgotten: one read from disk keeps its file and its share of diskUsage,
// and can be read again.
bool ImageCacheManager::take(const QString &path, cv::Mat &out)
{
    {
        const std::lock_guard<std::shared_mutex> locker(lock);
        const auto it = memoryCache.find(path);
        if (it != memoryCache.end()) {
            // Shares the pixels by reference count; erasing the entry then leaves out as the
            // holder, without a copy.
            out = it.value();
            memoryUsage -= matBytes(out);
            memoryCache.erase(it);
            return true;
        }
    }
    return readFromDisk(path, out);
}

// A path listed twice fills only its first place, as the entry is gone by the second.
void ImageCacheManager::takeFromMemory(const QStringList &paths, std::vector<cv::Mat> &out)
{
    out.assign(size_t(paths.size()), cv::Mat());
    const std::lock_guard<std::shared_mutex> locker(lock);
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (paths.at(i).isEmpty())
            continue;
        const auto it = memoryCache.find(paths.at(i));
        if (it == memoryCache.end())
            continue;
        out[size_t(i)] = it.value();
        // Must come before the erase, which invalidates the iterator.
        memoryUsage -= matBytes(it.value());
        memoryCache.erase(it);
    }
}

bool ImageCacheManager::readFromDisk(const QString &path, cv::Mat &out) const
{
    QString folder;
    {
        const std::shared_lock<std::shared_mutex> locker(lock);
        folder = cacheDir;
    }
    if (folder.isEmpty())
        return false;
    try {
        const RegularFile file(cacheFilePath(path), RegularFile::RefuseLinks);
        const qint64 size = file.size();
        if (size < headerBytes)
            return false;
        char bytes[headerBytes];
        if (file.readAt(bytes, headerBytes, 0) != headerBytes)
            return false;
        const uchar *header = reinterpret_cast<const uchar *>(bytes);
        const int type = getBigEndian32(header);
        const int rows = getBigEndian32(header + 4);
        const int cols = getBigEndian32(header + 8);
        // A type above 0xFFF cannot come from writeToDisk, which masks it to 12 bits.
        if (rows < 1 || cols < 1 || type < 0 || type > 0xFFF)
            return false;
        // Type 5 (CV_32F, one channel) with 1 row and 3000 columns gives 4 * 1 * 3000 * 1 = 12000
        // bytes, so the file needs at least 12012.
        const qint64 expected = qint64(bytesPerSample(CV_MAT_DEPTH(type))) * (CV_MAT_CN(type)) * cols * rows;
        if (expected <= 0 || expected > maxSampleBytes)
            return false;
        // Mapping past the end of a short file would kill the process on first touch.
        if (size < headerBytes + expected)
            return false;

        // A mapping has to start at a multiple of the page size, so the header is mapped too and
        // skipped by pointer.
        const size_t mapped = size_t(headerBytes + expected);
        void *map = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
        if (map != MAP_FAILED) {
            // The view does not own the mapped bytes, so they must be cloned before munmap.
            const cv::Mat view(rows, cols, type, static_cast<uchar *>(map) + headerBytes);
            out = view.clone();
            ::munmap(map, mapped);
            return true;
        }
        // Fallback when the mapping fails: a newly allocated matrix is continuous, so one read
        // fills it.
        cv::Mat data(rows, cols, type);
        if (file.readAt(reinterpret_cast<char *>(data.data), expected, headerBytes) != expected)
            return false;
        out = data;
        return true;
    } catch (const std::exception &e) {
        splog_d(QString("[ImageCacheManager] readFromDisk exception: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        splog_d("[ImageCacheManager] readFromDisk unknown exception.");
    }
    return false;
}

// Hashing turns a path of any length, slashes included, into a flat name of 40 hex digits. The
// suffix must match the one removeCacheFiles looks for. cacheDir is read without the lock, which
// works because only the constructor sets it.
QString ImageCacheManager::cacheFilePath(const QString &path) const
{
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex();
    return cacheDir + '/' + QString::fromLatin1(digest) + ".cache";
}

// Leaves the limits and diskFull as they are; setLimits is what resets those.
void ImageCacheManager::clear()
{
    const std::lock_guard<std::shared_mutex> locker(lock);
    memoryCache.clear();
    memoryUsage = 0;
    removeCacheFiles();
    diskUsage = 0;
    splog_d("[ImageCacheManager]: ImageCacheManager: Cache cleared.");
}

// The caller must hold the lock exclusively and set diskUsage to 0 afterwards, as the subtraction
// here also covers files that were never counted.
void ImageCacheManager::removeCacheFiles()
{
    if (cacheDir.isEmpty())
        return;
    // Links and anything else of that name count too: a planted link is removed, never followed.
    const FolderEntries listing(cacheDir, FolderEntries::WithStatus, FolderEntries::RefuseLinks);
    for (const FolderEntry &entry : listing.entries()) {
        if (!entry.name.endsWith(".cache") || entry.status.kind == FileStatus::Folder)
            continue;
        // Only regular files have a size to give back. Deletion goes through the listing's
        // descriptor, so it acts on the folder that was listed even if its path has changed since.
        diskUsage -= entry.status.kind == FileStatus::File ? entry.status.size : 0;
        ::unlinkat(listing.descriptor(), entry.name.constData(), 0);
    }
}

bool ImageCacheManager::isDiskCacheFull() const
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return diskFull;
}

qint64 ImageCacheManager::memoryUsageBytes() const
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return memoryUsage;
}

// Includes headers and the space reserved for writes still under way.
qint64 ImageCacheManager::diskUsageBytes() const
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return diskUsage;
}

qint64 ImageCacheManager::memoryLimitBytes() const
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return maxMemoryUsage;
}

qint64 ImageCacheManager::diskLimitBytes() const
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return maxDiskUsage;
}

QString ImageCacheManager::cacheDirectory() const
{
    const std::shared_lock<std::shared_mutex> locker(lock);
    return cacheDir;
}
