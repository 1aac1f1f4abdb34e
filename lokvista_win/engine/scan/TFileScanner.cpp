// First stage of a scan: the file walk, on the scanner's own thread and a pool of its own.
//
// In: the chosen folders and the common settings block. For each root in turn, worker threads take folders
// from one queue and list them: links are dropped (never followed, never reported), a folder already listed
// in this scan (same device and inode) is dropped, hidden entries are dropped when asked, and so are names
// that are not valid UTF-8, ignored paths, files outside the size limits or the suffix lists, and anything
// that is not a regular file. Subfolders go back on the queue; files go to the scanner's thread, which hands
// them on in batches (filesFound, each followed by progressUpdated), in each folder's listing order, then
// emits scanFinished once. When asked (reportImages), the first picture handed on is announced once per run
// (firstImageFound, before its batch). The descriptor of each folder that has files handed on goes to the run's
// FolderDescriptors, which the chunks share, so that their readers open the files relative to it; a stopped
// walk lets go of them. A subfolder is opened without following a link, relative to its parent where that is
// still held, and must be the folder its parent listed (device and inode): the walk never leaves the chosen
// folders, whatever is renamed or swapped for a link meanwhile. A folder that cannot be opened for want of
// descriptors is counted (shortfall()), not taken for an empty one.
#include "TFileScanner.h"

#include "ConfigKeys.h"
#include "FolderEntries.h"
#include "IDriveProbe.h"
#include "PoolTasks.h"
#include "SharedConstants.h"
#include "TLogger.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

struct TFileScanner::Folder {
    QString path; // absolute, forward slashes, no trailing slash except for "/"
    QByteArray nativePath; // the same path as the bytes the file system knows
    quint64 device = 0; // as its parent's listing (or the root's status) gave them
    quint64 inode = 0;
};

void (*TFileScanner::testBeforeFolderOpen)(const QString &path) = nullptr;

// (device, inode) of every folder listed in this scan: a bind mount or a root given twice cannot list a
// folder twice, so no file is ever reported beside itself.
struct TFileScanner::VisitedFolders {
    struct Key {
        dev_t dev;
        ino_t ino;
        bool operator==(const Key &other) const { return dev == other.dev && ino == other.ino; }
    };
    struct KeyHash {
        size_t operator()(const Key &k) const { return std::hash<ino_t>()(k.ino) * 31u + std::hash<dev_t>()(k.dev); }
    };
    std::unordered_set<Key, KeyHash> keys; // guarded by the walk's mutex
};

// One worker's buffers, kept from folder to folder: listing a folder allocates little beyond its path's bytes
// and the chunks of the files it keeps.
struct TFileScanner::Listing {
    // getdents64 straight into a buffer kept for the walk: opendir would ask once more for the status of
    // every folder, to size a buffer of its own.
    alignas(alignof(dirent64)) char entries[32768];
    QString prefix; // the folder being listed, with its closing '/'
    QByteArray nativePrefix; // the same as the file system's bytes; every chunk of the folder shares it
    int fd = -1; // the folder being listed
    quint64 device = 0; // and its device and inode, for its chunks
    quint64 inode = 0;
    bool ownsFd = false; // until a file of it is kept: the walk's folders own its descriptor from then on
    FolderDescriptors::Handle folder; // keeps the descriptor open while the folder is listed
    FileChunkPointer files; // kept files not yet handed on, null when none
    std::vector<Folder> subfolders;
    std::vector<VisitedFolders::Key> subfolderKeys;

    void clear()
    {
        files.reset();
        folder.reset();
        subfolders.clear();
        subfolderKeys.clear();
    }
};

struct TFileScanner::RootWalk {
    VisitedFolders &visited;
    std::shared_ptr<FolderDescriptors> folders; // the run's, given to every chunk
    QByteArray rootPath; // the root as the file system's bytes, without a closing '/' (but "/")
    qsizetype rootLength = 0; // of the root's path with its closing '/'
    int driveType = IDriveProbe::Unknown;

    // Filters, copied once per root so the workers read them without locks.
    bool hasIgnores = false;
    QSet<int> ignoreLengths;
    QStringList ignore;
    QSet<QString> only;
    QSet<QString> skipSuffixes;

    // Standard primitives rather than Qt's, so ThreadSanitizer can check the hand-offs.
    std::mutex mutex; // guards queue, active, done and visited
    std::condition_variable wake;
    std::deque<Folder> queue;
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

    RootWalk(VisitedFolders &v, std::shared_ptr<FolderDescriptors> f)
        : visited(v)
        , folders(std::move(f))
    {
    }

    // False when no ignored path has this length: a name need not become a path to be checked.
    bool mayIgnore(qsizetype pathLength) const { return hasIgnores && ignoreLengths.contains(int(pathLength)); }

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

namespace
{
// Truncates a size in KB or MB from the settings block to bytes; out-of-range input saturates instead of
// overflowing.
qint64 sizeInBytes(double value, int shift)
{
    const qint64 limit = std::numeric_limits<qint64>::max() >> shift;
    if (std::isnan(value) || value <= 0.0)
        return 0;
    if (value >= static_cast<double>(limit))
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value) << shift;
}

QStringList stringArray(const QJsonValue &value)
{
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue &element : array)
        list.append(element.isString() ? element.toString() : QString());
    return list;
}

// The canonical path of an existing item; the cleaned absolute path of anything else.
QString realPathOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool isAscii(const char *name, size_t length)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(name);
    for (size_t i = 0; i < length; ++i) {
        if (p[i] >= 0x80)
            return false;
    }
    return true;
}
} // namespace

TFileScanner::TFileScanner() = default;

QString TFileScanner::walkedRoot(const QString &root)
{
    return realPathOf(root);
}

TFileScanner::~TFileScanner()
{
    stopRequested = true;
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void TFileScanner::setConfig(const QJsonObject &block)
{
    tsan::acquire(this); // after the last run
    minFileSize = sizeInBytes(block.value(ConfigKey::Common::minFileSize).toDouble(0.0), 10);
    maxFileSize = sizeInBytes(block.value(ConfigKey::Common::maxFileSize).toDouble(100000.0), 20);
    skipHiddenSystem = block.value(ConfigKey::Common::ignoreSystemHidden).toBool(true);
    scanFileType = block.value(ConfigKey::Common::scanFileType).toInt(0);
    ignorePaths = stringArray(block.value(ConfigKey::Common::ignorePathFile));
    ignoreFileTypes = stringArray(block.value(ConfigKey::Common::ignoreFileType));
    onlyFileTypes = stringArray(block.value(ConfigKey::Common::onlyFileType));
    // Only one of the two suffix lists is ever in force.
    if (scanFileType > 0)
        onlyFileTypes.clear();
    else
        ignoreFileTypes.clear();
}

void TFileScanner::run()
{
    stopRequested = false;
    scannedCount = 0;
    imageReported = false;
    VisitedFolders visited;
    const auto folders = std::make_shared<FolderDescriptors>();
    m_shortfall = folders->sharedShortfall();
    for (const QString &root : std::as_const(roots)) {
        if (stopRequested)
            break;
        walkRoot(root, visited, folders);
    }
    // Nobody reads the files of a stopped walk: its folders are let go now, not when its chunks go.
    if (stopRequested)
        folders->close();
    tsan::release(this); // read on the controller's thread after the queued end
    emit scanFinished();
}

void TFileScanner::walkRoot(
    const QString &rootIn, VisitedFolders &visited, const std::shared_ptr<FolderDescriptors> &folders)
{
    if (stopRequested)
        return;
    // Walked under its real path: a folder chosen through a link gives paths without that link, so a removal
    // can tell later whether a folder on a file's path has become a link since.
    const QString root = walkedRoot(rootIn);
    RootWalk walk(visited, folders);
    walk.driveType = driveProbe().driveTypeOf(root);
    scannedCount = 0;
    splog_d(
        QStringLiteral("[TFileScanner]: scanIncrementalParallel: %1. driveType:[%2].").arg(root).arg(walk.driveType));

    for (const QString &entry : std::as_const(ignorePaths)) {
        // An ignored folder given through a link is matched by its real path, as the walk now sees it.
        const QString clean
            = entry.isEmpty() ? entry : (QDir::isAbsolutePath(entry) ? realPathOf(entry) : QDir::cleanPath(entry));
        walk.ignore.append(clean);
        walk.ignoreLengths.insert(clean.size());
    }
    walk.hasIgnores = !walk.ignore.isEmpty();
    walk.only = QSet<QString>(onlyFileTypes.cbegin(), onlyFileTypes.cend());
    walk.skipSuffixes = QSet<QString>(ignoreFileTypes.cbegin(), ignoreFileTypes.cend());

    Folder first { root, QFile::encodeName(root) };
    walk.rootPath = first.nativePath;
    walk.rootLength = first.nativePath.endsWith('/') ? first.nativePath.size() : first.nativePath.size() + 1;
    struct stat st;
    if (::stat(first.nativePath.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && visited.keys.insert({ st.st_dev, st.st_ino }).second) {
        first.device = st.st_dev;
        first.inode = st.st_ino;
        walk.queue.push_back(std::move(first));
    }

    if (!walk.queue.empty()) {
        QThreadPool threads;
        // Under a low descriptor limit fewer folders are listed at once, so that the walk's opens leave the
        // rest of the program its share.
        const int workers = std::clamp(FolderDescriptors::descriptorLimit() / 32, 1, QThread::idealThreadCount());
        threads.setMaxThreadCount(workers);
        pool::TaskGroup tasks(&threads);
        for (int i = 0; i < workers; ++i)
            tasks.start([this, &walk] { worker(walk); });
        reportFound(walk);
        tasks.wait();
    }
    emit progressUpdated(scannedCount.load());
}

void TFileScanner::reportFound(RootWalk &walk)
{
    // One thread hands on while the workers list: eight threads posting into the receiver's event queue at
    // once spend more time on its lock than on the files.
    using Clock = std::chrono::steady_clock;
    std::vector<FileChunkPointer> taken;
    for (;;) {
        const Clock::time_point due = Clock::now() + std::chrono::milliseconds(batchIntervalMs);
        bool listed = false;
        {
            std::unique_lock<std::mutex> lock(walk.foundMutex);
            walk.foundReady.wait_until(
                lock, due, [&walk] { return walk.foundCount >= size_t(batchFiles) || walk.listed; });
            taken.swap(walk.found);
            walk.foundCount = 0;
            // The last worker sets listed after its own files are in found: nothing can follow.
            listed = walk.listed;
        }
        handOver(walk, taken);
        taken.clear();
        if (listed)
            return;
    }
}

void TFileScanner::handOver(RootWalk &walk, std::vector<FileChunkPointer> &chunks)
{
    FoundFiles batch;
    const auto send = [&] {
        const int count = int(batch.count());
        emit filesFound(batch, walk.driveType);
        emit progressUpdated(scannedCount.fetch_add(count) + count);
        batch = FoundFiles {};
    };
    for (FileChunkPointer &chunk : chunks) {
        if (stopRequested)
            return;
        if (batch.count() + chunk->count() > batchFiles)
            send();
        if (reportImages && !imageReported)
            lookForImage(*chunk);
        batch.add(std::move(chunk));
    }
    if (batch.count() > 0 && !stopRequested)
        send();
}

// On the scanner's thread, not the listing workers': only the suffix of each name is looked at, and only
// until the first picture.
void TFileScanner::lookForImage(const FileChunk &chunk)
{
    for (qsizetype i = 0; i < chunk.count(); ++i) {
        const QByteArrayView name = chunk.name(i);
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0 || !isImageFile(QString::fromUtf8(name.sliced(dot))))
            continue;
        imageReported = true;
        emit firstImageFound();
        return;
    }
}

void TFileScanner::worker(RootWalk &walk)
{
    try {
        Listing listing;
        for (;;) {
            Folder folder;
            {
                std::unique_lock<std::mutex> lock(walk.mutex);
                while (walk.queue.empty() && !walk.done)
                    walk.wake.wait(lock);
                if (walk.done)
                    return;
                folder = std::move(walk.queue.front());
                walk.queue.pop_front();
                ++walk.active;
            }
            // Whatever happens while listing, this worker must count itself idle again, or the root never ends.
            try {
                processDir(walk, folder, listing);
            } catch (const std::exception &e) {
                qWarning() << "[TFileScanner] Exception in worker:" << e.what();
                listing.clear();
            } catch (...) {
                qWarning() << "[TFileScanner] Unknown exception in worker.";
                listing.clear();
            }
            std::lock_guard<std::mutex> lock(walk.mutex);
            // Subfolders and files were handed on before this count drops, so empty and idle means the root
            // is finished.
            if (--walk.active == 0 && walk.queue.empty()) {
                walk.done = true;
                walk.wake.notify_all();
                std::lock_guard<std::mutex> foundLock(walk.foundMutex);
                walk.listed = true;
                walk.foundReady.notify_one();
            }
        }
    } catch (const std::exception &e) {
        qWarning() << "[TFileScanner] Exception in worker:" << e.what();
    } catch (...) {
        qWarning() << "[TFileScanner] Unknown exception in worker.";
    }
}

void TFileScanner::processDir(RootWalk &walk, const Folder &folder, Listing &listing)
{
    if (stopRequested || walk.isIgnored(folder.path))
        return;
    // The one listing of the engine that keeps its own getdents64/fstatat rather than FolderEntries: this is the
    // walk's hot loop, which filters names before it asks for any status, builds a path only for what it
    // keeps and hands files on in batches; a list of every entry with its status first would add a pass
    // over the tree.
    const int fd = openFolder(walk, folder);
    if (fd < 0)
        return;
    listing.device = folder.device;
    listing.inode = folder.inode;
    listing.prefix = folder.path.endsWith(QLatin1Char('/')) ? folder.path : folder.path + QLatin1Char('/');
    // A buffer of its own for each folder: the folder's chunks share it after the listing has moved on.
    listing.nativePrefix = folder.nativePath.endsWith('/') ? folder.nativePath : folder.nativePath + '/';
    listing.fd = fd;
    listing.ownsFd = true;
    try {
        // An error while listing ends the folder's entries, as the end of the listing does.
        ssize_t filled = 0;
        while (!stopRequested && (filled = ::getdents64(fd, listing.entries, sizeof listing.entries)) > 0) {
            for (ssize_t at = 0; at < filled && !stopRequested;) {
                const auto *entry = reinterpret_cast<const dirent64 *>(listing.entries + at);
                at += entry->d_reclen;
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                if (skipHiddenSystem && name[0] == '.')
                    continue;
                if (entry->d_type == DT_LNK)
                    continue; // links are neither followed nor reported: a cycle, or a file reported beside itself
                if (takeEntry(walk, folder, listing, name) && listing.files->count() >= RootWalk::handOnFiles)
                    walk.handOn(listing.files);
            }
        }
    } catch (const std::exception &e) {
        qWarning() << "[TFileScanner] Exception in processDir:" << e.what();
    } catch (...) {
        qWarning() << "[TFileScanner] Unknown exception in processDir.";
    }
    // A folder with files handed on gave its descriptor to the walk's folders with the first of them.
    if (listing.ownsFd)
        ::close(fd);
    listing.folder.reset();
    listing.fd = -1;
    walk.handOn(listing.files);

    if (listing.subfolders.empty())
        return;
    std::lock_guard<std::mutex> lock(walk.mutex);
    int added = 0;
    for (size_t i = 0; i < listing.subfolders.size(); ++i) {
        if (walk.visited.keys.insert(listing.subfolderKeys[i]).second) {
            walk.queue.push_back(std::move(listing.subfolders[i]));
            ++added;
        }
    }
    listing.subfolders.clear();
    listing.subfolderKeys.clear();
    if (added == 1)
        walk.wake.notify_one();
    else if (added > 1)
        walk.wake.notify_all();
}

// The folder's descriptor for its listing, or -1. The root is opened as the user chose it, links on its way
// followed; any other folder without following a link, relative to its parent where the walk's folders still
// hold that, and only when it is the folder its parent listed.
int TFileScanner::openFolder(RootWalk &walk, const Folder &folder)
{
#ifdef LV_TEST_HOOKS
    if (testBeforeFolderOpen)
        testBeforeFolderOpen(folder.path);
#endif
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    FolderDescriptors &folders = *walk.folders;
    int fd = -1;
    if (folder.nativePath == walk.rootPath) {
        fd = folders.openSparing([&folder] { return ::open(folder.nativePath.constData(), flags); });
    } else {
        const qsizetype slash = folder.nativePath.lastIndexOf('/');
        const FolderDescriptors::Handle parent = folders.find(folder.nativePath.left(slash + 1));
        const char *name = folder.nativePath.constData() + slash + 1;
        fd = folders.openSparing([&] {
            return parent ? ::openat(parent->descriptor(), name, flags | O_NOFOLLOW)
                          : ::open(folder.nativePath.constData(), flags | O_NOFOLLOW);
        });
    }
    if (fd < 0) {
        const int err = errno;
        if (err == EMFILE) {
            ++folders.shortfall().folders;
        } else if (err == ELOOP || err == ENOTDIR) {
            splog_d(
                QStringLiteral("[TFileScanner]: skipped a folder that is a link or a file now: %1").arg(folder.path));
        }
        return -1; // otherwise vanished or unreadable: no entries, no message
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || quint64(st.st_dev) != folder.device || quint64(st.st_ino) != folder.inode) {
        ::close(fd);
        splog_d(
            QStringLiteral("[TFileScanner]: skipped a folder that is no longer the one listed: %1").arg(folder.path));
        return -1;
    }
    return fd;
}

// One entry of the folder being listed: a subfolder goes to the listing's subfolders, a file that passes
// the filters to its files (true). A text path is made only for a subfolder, or where an ignored path of the
// same length might be it; a kept file is its name's bytes in the folder's chunk.
bool TFileScanner::takeEntry(RootWalk &walk, const Folder &folder, Listing &listing, const char *name)
{
    const size_t length = std::strlen(name);
    const bool ascii = isAscii(name, length);
    QString decoded; // the name as text where it is not ASCII
    if (!ascii) {
        const QByteArrayView bytes(name, qsizetype(length));
        decoded = decodeFileName(bytes);
        if (QFile::encodeName(decoded) != bytes) {
            // The decoded name is lossy and could even name another, real file.
            splog_d(QStringLiteral("[TFileScanner]: skipped an entry whose name is not valid UTF-8 in: %1")
                        .arg(folder.path));
            return false;
        }
    }
    const QString &prefix = listing.prefix;
    const qsizetype pathLength = prefix.size() + (ascii ? qsizetype(length) : decoded.size());
    const auto path = [&] {
        QString text;
        text.reserve(pathLength);
        text.append(prefix);
        if (ascii)
            text.append(QLatin1String(name, qsizetype(length)));
        else
            text.append(decoded);
        return text;
    };
    if (walk.mayIgnore(pathLength) && walk.isIgnored(path()))
        return false;

    // Only what the walk uses: the kind, the size, and the device and inode that name a folder once.
    // AT_NO_AUTOMOUNT: a status never mounts anything, as fstatat does not.
    struct statx st;
    if (::statx(listing.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE | STATX_INO, &st) != 0
        || !(st.stx_mask & STATX_TYPE))
        return false; // removed meanwhile
    if (S_ISDIR(st.stx_mode)) {
        // The key first: should the folder fail to go in, a key too many is never read.
        listing.subfolderKeys.push_back({ makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino });
        listing.subfolders.push_back({ path(), listing.nativePrefix + name, listing.subfolderKeys.back().dev,
            listing.subfolderKeys.back().ino });
        return false;
    }
    if (!S_ISREG(st.stx_mode))
        return false; // FIFOs, sockets and devices are never reported: opening a FIFO blocks for ever.
    const qint64 size = qint64(st.stx_size);
    if (size < minFileSize || size > maxFileSize)
        return false;
    if (!walk.only.isEmpty() || !walk.skipSuffixes.isEmpty()) {
        const QString text = ascii ? QString::fromLatin1(name, qsizetype(length)) : decoded;
        const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
        const QString suffix = dot < 0 ? QString() : text.mid(dot + 1).toLower();
        if (!walk.only.isEmpty() && !walk.only.contains(suffix))
            return false;
        if (walk.skipSuffixes.contains(suffix))
            return false;
    }
    if (!listing.files) {
        if (listing.ownsFd) {
            listing.ownsFd = false;
            listing.folder = walk.folders->adopt(listing.nativePrefix, listing.fd);
        }
        listing.files = new FileChunk;
        listing.files->folder = listing.nativePrefix;
        listing.files->folders = walk.folders;
        listing.files->device = listing.device;
        listing.files->inode = listing.inode;
        listing.files->rootLength = walk.rootLength;
    }
    listing.files->append(name, length, size);
    return true;
}
