#include "ItemPlace.h"

#include "Beneath.h"
#include "RemovalTestHook.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Absolute, without empty, "." or ".." parts: the names the removal opens one by one are the path's own. Read in
// place: a split into parts, three times per removed file, cost the batch more than its system calls gained.
bool isPlain(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || path.size() < 2 || path.endsWith(QLatin1Char('/')))
        return false;
    const QStringView view(path);
    for (qsizetype start = 1; start <= view.size();) {
        qsizetype end = view.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = view.size();
        const QStringView part = view.sliced(start, end - start);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

int ItemPlace::Roots::open(const QByteArray &path, const WalkRecord::Root *root)
{
    const auto held = m_descriptors.find(path);
    if (held != m_descriptors.end())
        return held->second.get();
    // The root as the walk reached it: links on its own way are followed, as the walk followed them. Only the
    // folders below are opened from it, which a path descriptor serves; without a record (only to tell a link on
    // the way from a file) there is nothing to compare it with and O_DIRECTORY is the whole check.
    Fd fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return -1;
    struct stat st;
    if (root
        && (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || quint64(st.st_dev) != root->device
            || quint64(st.st_ino) != root->inode)) {
        errno = ESTALE; // another folder than the one walked
        return -1;
    }
    return m_descriptors.emplace(path, std::move(fd)).first->second.get();
}

ItemPlace::ItemPlace(const QString &path, RemovalRun &run, bool removed)
    : m_path(path)
    , m_nativePath(QFile::encodeName(path))
    , m_record(run.record)
{
#ifdef LV_TEST_HOOKS
    if (removed && removalTest::hook)
        removalTest::hook(removalTest::BeforeFolderOpen, path);
#else
    Q_UNUSED(removed)
#endif
    if (!open(run.roots))
        m_folder.reset();
}

ItemPlace::ItemPlace(const QString &path, RemovalRun &run)
    : ItemPlace(path, run, true)
{
}

ItemPlace ItemPlace::ofKeptCopy(const QString &path, RemovalRun &run)
{
    return ItemPlace(path, run, false);
}

void ItemPlace::refuse(RemovalReason reason, int systemError)
{
    m_refusal = Refusal(reason, systemError);
}

bool ItemPlace::open(Roots &roots)
{
    if (!isPlain(m_path)) {
        refuse(RemovalReason::NotPlainPath);
        return false;
    }
    QByteArray rootPath("/");
    const WalkRecord::Root *root = nullptr;
    if (m_record) {
        root = m_record->rootOf(m_path);
        if (!root) {
            refuse(RemovalReason::OutsideScan);
            return false;
        }
        rootPath = QFile::encodeName(root->path);
    }
    // A run with a record opens its roots and checks them then. Without one there is nothing to check "/" against:
    // the folder is looked up from the top, so a removal by path, a run of its own for each item, opens no
    // descriptor of "/" each time (that made the bare removal a third slower).
    const bool fromTop = !m_record;
    const int rootFd = fromTop ? AT_FDCWD : roots.open(rootPath, root);
    if (!fromTop && rootFd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR || err == ESTALE)
            refuse(RemovalReason::FolderMoved);
        else
            refuse(RemovalReason::Failed, err);
        return false;
    }
    m_nameAt = m_nativePath.lastIndexOf('/') + 1;
    const qsizetype below = rootPath == "/" ? 1 : rootPath.size() + 1;
    const QByteArray relative = m_nameAt - 1 > below ? m_nativePath.mid(below, m_nameAt - 1 - below) : QByteArray();
    // The removal acts on names in the folder and opens the item itself where it must read it: a path descriptor
    // serves all of that, so a folder the user may write and search but not list (0311) is no obstacle. By path
    // alone the folder is first opened the cheap way, for listing, and only where that is not allowed beneath
    // "/" as a path.
    if (fromTop) {
        m_folder = beneath::openFolderFromTop(m_nativePath.left(qMax<qsizetype>(m_nameAt - 1, 1)).constData());
        if (!m_folder.isOpen() && errno == EACCES) {
            const int top = roots.open(rootPath, nullptr);
            if (top >= 0)
                m_folder = beneath::open(top, relative.constData(), O_PATH | O_DIRECTORY);
            else
                errno = EACCES;
        }
    } else {
        m_folder = beneath::open(rootFd, relative.constData(), O_PATH | O_DIRECTORY);
    }
    const int err = errno;
    const bool failed = !m_folder.isOpen();
    const int linkRoot = failed && err == ENOTDIR && fromTop ? roots.open(rootPath, nullptr) : rootFd;
    const bool link
        = failed && err == ENOTDIR && linkRoot >= 0 && beneath::linkOnTheWay(linkRoot, relative.constData());
    if (failed) {
        // ELOOP: a link on the way; EXDEV: a way out of the root. ENOENT, ENOTDIR: gone, or a file stands there.
        if (err == ELOOP || err == EXDEV || link)
            refuse(RemovalReason::ThroughLink);
        else if (err == ENOENT || err == ENOTDIR)
            refuse(RemovalReason::FolderMoved);
        else
            refuse(RemovalReason::Failed, err);
        return false;
    }
    // The folder the walk listed at this very path, not merely one it listed: folders that trade places (a backup
    // rotation, a rename) would otherwise lead the removal to another folder, where the item's name may be missing
    // and the item be taken for removed.
    if (m_record
        && !holds(QByteArrayView(m_nativePath.constData(), m_nameAt), FileStatus::ofDescriptor(m_folder.get()))) {
        refuse(RemovalReason::FolderMoved);
        return false;
    }
    return true;
}

Fd ItemPlace::openAsFolder() const
{
    return Fd(::openat(m_folder.get(), name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool ItemPlace::isListed(const FileStatus &folder) const
{
    if (!m_record)
        return folder.kind == FileStatus::Folder;
    QByteArray own;
    own.reserve(m_nativePath.size() + 1);
    own.append(m_nativePath).append('/');
    return holds(own, folder);
}

bool ItemPlace::holds(QByteArrayView path, const FileStatus &folder) const
{
    return folder.kind == FileStatus::Folder && m_record->holds(path, { folder.device, folder.inode });
}
