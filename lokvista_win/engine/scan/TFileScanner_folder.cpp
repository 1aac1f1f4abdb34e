// The walk's listing of one folder (TFileScanner.cpp has the walk): its open, never through a link and only of
// the folder its parent listed, and its entries, filtered before any status is asked for.
#include "TFileScanner.h"

#include "TFileScanner_p.h"

#include "FolderEntries.h"
#include "TLogger.h"

#include <QFile>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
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

void TFileScanner::processDir(RootWalk &walk, const QueuedFolder &folder, Listing &listing)
{
    if (stopRequested || walk.isIgnored(folder.path))
        return;
    // The one listing of the engine that keeps its own getdents64/fstatat rather than FolderEntries: this is the
    // walk's hot loop, which filters names before it asks for any status, builds a path only for what it
    // keeps and hands files on in batches; a list of every entry with its status first would add a pass
    // over the tree.
    DescriptorBudget::Claim share; // the descriptor's share of the scan's budget
    Fd fd = openFolder(walk, folder, share);
    if (!fd.isOpen())
        return;
    listing.owned = std::move(fd);
    listing.share = std::move(share);
    listing.device = folder.device;
    listing.inode = folder.inode;
    listing.prefix = folder.path.endsWith(QLatin1Char('/')) ? folder.path : folder.path + QLatin1Char('/');
    // The folder's chunks share its path's bytes with the walk's record after the listing has moved on.
    listing.nativePrefix = folder.nativePath;
    {
        // However the listing ends: a folder with files handed on gave its descriptor to the walk's folders with
        // the first of them; any other's goes now.
        const auto release = qScopeGuard([&listing] {
            listing.owned.reset();
            listing.share.release();
            listing.folder.reset();
        });
        listEntries(walk, folder, listing);
    }
    walk.handOn(listing.files);
    walk.queueSubfolders(listing.subfolders);
}

// The entries of the folder open in listing, filtered before any status is asked for. An error while listing
// ends the folder's entries, as the end of the listing does.
void TFileScanner::listEntries(RootWalk &walk, const QueuedFolder &folder, Listing &listing)
{
    ssize_t filled = 0;
    while (
        !stopRequested && (filled = ::getdents64(listing.descriptor(), listing.entries, sizeof listing.entries)) > 0) {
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
}

// The folder's descriptor for its listing, or none. The root is opened as the user chose it, links on its way
// followed; any other folder without following a link, relative to its parent where the walk's folders still
// hold that, else below the root one name at a time, and only when it is the folder its parent listed. The
// descriptor's share of the scan's budget goes to share; where none is free the open waits, holding no parent
// meanwhile.
Fd TFileScanner::openFolder(RootWalk &walk, const QueuedFolder &folder, DescriptorBudget::Claim &share)
{
#ifdef LV_TEST_HOOKS
    if (testBeforeFolderOpen)
        testBeforeFolderOpen(folder.path);
#endif
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
    FolderDescriptors &folders = *walk.folders;
    const QByteArray &path = folder.nativePath;
    Fd fd;
    if (path == walk.rootPath) {
        fd = folders.budget().openSparing(
            [&path] { return Fd(::open(path.constData(), flags)); }, share, &stopRequested);
    } else {
        // Its name without the closing '/', which would have an open follow a link there. No file system lists a
        // longer name than NAME_MAX, nor opens one.
        const qsizetype end = path.size() - 1;
        const qsizetype slash = path.lastIndexOf('/', end - 1);
        const qsizetype nameLength = end - slash - 1;
        char name[NAME_MAX + 1];
        if (nameLength <= NAME_MAX) {
            std::memcpy(name, path.constData() + slash + 1, size_t(nameLength));
            name[nameLength] = '\0';
            // Where no parent of it is held, the way from the root, one name at a time without following a link,
            // is all that vouches for it: beneath the root the cache holds for the readers too.
            fd = folders.budget().openSparing(
                [&] {
                    const FolderDescriptors::Handle parent = folders.find(path.left(slash + 1));
                    return parent ? Fd(::openat(parent->descriptor(), name, flags | O_NOFOLLOW))
                                  : folders.openBeneathRoot(
                                      walk.rootPath, path.sliced(walk.rootLength, end - walk.rootLength).constData());
                },
                share, &stopRequested);
        } else {
            errno = ENAMETOOLONG;
        }
    }
    if (!fd.isOpen()) {
        const int err = errno;
        if (err == EMFILE) {
            ++folders.budget().shortfall().folders;
        } else if (err == ELOOP || err == ENOTDIR || err == EXDEV) {
            splog_d(
                QStringLiteral("[TFileScanner]: skipped a folder that is a link or a file now: %1").arg(folder.path));
        }
        return Fd(); // otherwise vanished or unreadable: no entries, no message
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || quint64(st.st_dev) != folder.device || quint64(st.st_ino) != folder.inode) {
        splog_d(
            QStringLiteral("[TFileScanner]: skipped a folder that is no longer the one listed: %1").arg(folder.path));
        return Fd();
    }
    return fd;
}

// One entry of the folder being listed: a subfolder goes to the listing's subfolders, a file that passes
// the filters to its files (true). A text path is made only for a subfolder, or where an ignored path of the
// same length might be it; a kept file is its name's bytes in the folder's chunk.
bool TFileScanner::takeEntry(RootWalk &walk, const QueuedFolder &folder, Listing &listing, const char *name)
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
            countUnnamed(walk, listing, name, decoded);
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

    // Only what the scan uses: the kind, the size and time (a file opened later that disagrees with them has
    // changed), and the device and inode that name a folder once. AT_NO_AUTOMOUNT: a status never mounts anything,
    // as fstatat does not.
    struct statx st;
    constexpr unsigned int wanted = STATX_TYPE | STATX_SIZE | STATX_INO | STATX_MTIME;
    if (::statx(listing.descriptor(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, wanted, &st) != 0
        || !(st.stx_mask & STATX_TYPE))
        return false; // removed meanwhile
    if (S_ISDIR(st.stx_mode)) {
        // Sized once: the walk's record keeps these bytes to the end of the scan.
        QByteArray native;
        native.reserve(listing.nativePrefix.size() + qsizetype(length) + 1);
        native.append(listing.nativePrefix).append(name, qsizetype(length)).append('/');
        listing.subfolders.push_back(
            { path(), std::move(native), quint64(makedev(st.stx_dev_major, st.stx_dev_minor)), st.stx_ino });
        return false;
    }
    if (!S_ISREG(st.stx_mode))
        return false; // FIFOs, sockets and devices are never reported: opening a FIFO blocks for ever.
    const qint64 size = qint64(st.stx_size);
    if (size < minFileSize || size > maxFileSize)
        return false;
    if ((!walk.only.isEmpty() || !walk.skipSuffixes.isEmpty())
        && !walk.keepsSuffixOf(ascii ? QString::fromLatin1(name, qsizetype(length)) : decoded))
        return false;
    if (!listing.files) {
        if (listing.owned.isOpen())
            listing.folder
                = walk.folders->adopt(listing.nativePrefix, std::move(listing.owned), std::move(listing.share));
        listing.files = new FileChunk;
        listing.files->files->folder = listing.nativePrefix;
        listing.files->folders = walk.folders;
        listing.files->device = listing.device;
        listing.files->inode = listing.inode;
        listing.files->rootLength = walk.rootLength;
    }
    const qint64 modified = qint64(st.stx_mtime.tv_sec) * 1000000000 + st.stx_mtime.tv_nsec;
    listing.files->append(name, length, size, modified);
    return true;
}

// Off the hot path: only a name that is not valid UTF-8 comes here. It counts when the walk would have kept it
// by everything else: a folder, or a regular file that passes the size and suffix filters (a suffix with bytes
// that are not UTF-8 can be on neither list, and the lossy text keeps every other suffix as it is).
void TFileScanner::countUnnamed(const RootWalk &walk, const Listing &listing, const char *name, const QString &lossy)
{
    struct statx st;
    if (::statx(listing.descriptor(), name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_SIZE, &st) != 0
        || !(st.stx_mask & STATX_TYPE))
        return;
    if (S_ISDIR(st.stx_mode)) {
        m_unnamedFolders.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const qint64 size = qint64(st.stx_size);
    if (S_ISREG(st.stx_mode) && size >= minFileSize && size <= maxFileSize && walk.keepsSuffixOf(lossy))
        m_unnamedFiles.fetch_add(1, std::memory_order_relaxed);
}
