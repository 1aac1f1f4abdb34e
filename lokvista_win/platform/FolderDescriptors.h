#pragma once

#include <QByteArray>
#include <QHash>

#include <list>
#include <memory>
#include <mutex>
#include <utility>

// Open descriptors of the folders whose files are read one by one, so that a file is opened relative to its
// folder (RegularFile::openAt) and the kernel looks up one name instead of every folder of the path again.
// Folders are named by their bytes as the file system knows them. At most bound() descriptors are held; the
// folder asked for least recently goes first. A descriptor handed out stays open while its handle lives,
// even once the cache has let it go, so a thread never opens relative to a descriptor closed under it.
// Every member may be called from any thread.
class FolderDescriptors
{
public:
    class Folder
    {
    public:
        explicit Folder(int descriptor)
            : m_descriptor(descriptor)
        {
        }
        Folder(const Folder &) = delete;
        Folder &operator=(const Folder &) = delete;
        ~Folder();
        int descriptor() const { return m_descriptor; }

    private:
        int m_descriptor;
    };
    using Handle = std::shared_ptr<const Folder>;

    // The default bound keeps a quarter of the process's descriptors free of folders: the readers beside it
    // hold files open too (a size group up to 32 at once on each pool thread).
    explicit FolderDescriptors(int bound = defaultBound());
    FolderDescriptors(const FolderDescriptors &) = delete;
    FolderDescriptors &operator=(const FolderDescriptors &) = delete;
    ~FolderDescriptors();

    static int defaultBound();
    int bound() const { return m_bound; }

    // The folder's descriptor when one is held (it becomes the most recent), else null.
    Handle find(const QByteArray &folder);
    // Takes over a descriptor of folder that the caller opened, from the call on (even when it throws); the
    // handle keeps it open for the caller. When the folder is held already, or the cache is closed, the
    // descriptor is closed once the handle goes.
    Handle adopt(const QByteArray &folder, int descriptor);
    // Lets go of every descriptor; from now on nothing is held, so a stopped scan keeps no folder open.
    void close();
    // Descriptors held now (handed-out handles aside).
    int held() const;

private:
    using Order = std::list<std::pair<QByteArray, Handle>>; // most recent first
    const int m_bound;
    mutable std::mutex m_mutex;
    Order m_order;
    QHash<QByteArray, Order::iterator> m_index;
    bool m_closed = false;
};
