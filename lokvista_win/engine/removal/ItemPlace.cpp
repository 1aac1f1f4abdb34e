#include "ItemPlace.h"

#include "Beneath.h"
#include "RemovalTestHook.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int ItemPlace::Roots::open(const QByteArray &path, const WalkRecord::Root &root)
{
    const auto held = m_descriptors.find(path);
    if (held != m_descriptors.end())
        return held->second.get();
    // The root as the walk reached it: links on its own way are followed, as the walk followed them. Only the
    // folders below are opened from it, which a path descriptor serves.
    Fd fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return -1;
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || quint64(st.st_dev) != root.device
        || quint64(st.st_ino) != root.inode) {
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
    // The names the removal opens one by one are the path's own: a path the project reader admitted is one this
    // check lets through, by the same rule.
    if (!beneath::isPlainPath(m_nativePath)) {
        refuse(RemovalReason::NotPlainPath);
        return false;
    }
    m_nameAt = m_nativePath.lastIndexOf('/') + 1;
    if (!m_record) {
        // Without a record there is nothing to check "/" against: the folder is opened from the top, so a removal
        // by path, a run of its own for each item, opens no descriptor of "/" each time (that made the bare removal
        // a third slower). The removal acts on names in the folder and opens the item itself where it must read
        // it: a path descriptor serves all of that, so a folder the user may write and search but not list (0311)
        // is no obstacle. The folder is first opened the cheap way, for listing, and as a path only where that is
        // not allowed.
        m_folder = beneath::openFolderOf(m_nativePath, O_RDONLY | O_NONBLOCK);
        if (!m_folder.isOpen() && errno == EACCES)
            m_folder = beneath::openFolderOf(m_nativePath, O_PATH);
    } else {
        const WalkRecord::Root *root = m_record->rootOf(m_path);
        if (!root) {
            refuse(RemovalReason::OutsideScan);
            return false;
        }
        const QByteArray rootPath = QFile::encodeName(root->path);
        // A run with a record opens its roots and checks them then.
        const int rootFd = roots.open(rootPath, *root);
        if (rootFd < 0) {
            const int err = errno;
            if (err == ENOENT || err == ENOTDIR || err == ESTALE)
                refuse(RemovalReason::FolderMoved);
            else
                refuse(RemovalReason::Failed, err);
            return false;
        }
        m_folder = beneath::openFolderOf(m_nativePath, O_PATH, rootFd, rootPath == "/" ? 0 : rootPath.size());
    }
    if (!m_folder.isOpen()) {
        // ELOOP: a link on the way; EXDEV: a way out of the root. ENOENT, ENOTDIR: gone, or a file stands there.
        const int err = errno;
        if (err == ELOOP || err == EXDEV)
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
