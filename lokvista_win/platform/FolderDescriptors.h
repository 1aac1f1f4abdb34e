#pragma once

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include <unistd.h>

class RegularFile;

// Open descriptors of the folders whose files are read one by one, so that a file is opened relative to its
// folder (RegularFile::openAt) and the kernel looks up one name instead of every folder of the path again.
// Folders are named by their bytes as the file system knows them. At most bound() descriptors are held; the
// folder asked for least recently goes first. A descriptor handed out stays open while its handle lives,
// even once the cache has let it go, so a thread never opens relative to a descriptor closed under it.
// Every member may be called from any thread.
//
// The scan's opens go through it (openSparing, openFile): they never take one of the last descriptors the
// process may open, which stay for the rest of the program (a thread's event loop, Qt, the picture module).
// Short of descriptors, an open first gives back cached ones and tries again; what still cannot be opened is
// counted in shortfall(), so a scan can say that its result is not complete.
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

    // Folders and files that could not be opened for want of descriptors.
    struct Shortfall {
        std::atomic_int folders { 0 };
        std::atomic_int files { 0 };
    };
    // Failed: gone or unreadable; Elsewhere: a link or another item stands where the folder was; Short: no
    // descriptor to be had.
    enum Outcome { Opened, Failed, Elsewhere, Short };

    // The default bound holds at most a quarter of the process's descriptors as folders: the readers beside it
    // hold files open too (a size group up to 32 at once on each pool thread). spareFrom: the first descriptor
    // number the cache's opens leave to the rest of the program.
    explicit FolderDescriptors(int bound = defaultBound(), int spareFrom = defaultSpareFrom());
    FolderDescriptors(const FolderDescriptors &) = delete;
    FolderDescriptors &operator=(const FolderDescriptors &) = delete;
    ~FolderDescriptors();

    // The soft limit of open descriptors; INT_MAX when there is none.
    static int descriptorLimit();
    static int defaultBound();
    // The last quarter of the limit, up to 64 descriptors, stays for the rest of the program.
    static int defaultSpareFrom();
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
    // Lets go of the least recently asked half of the descriptors held (at least one); false when none was held.
    bool giveBack();

    // Runs open, which returns a new descriptor or -1 with errno. Short of descriptors (EMFILE, ENFILE, or one
    // of those left to the rest of the program), gives cached ones back and tries again, as long as any is
    // held; then -1 with errno EMFILE.
    template <typename Open> int openSparing(Open &&open)
    {
        for (;;) {
            const int fd = open();
            if (fd >= 0 && fd < m_spareFrom)
                return fd;
            if (fd >= 0)
                ::close(fd);
            else if (errno != EMFILE && errno != ENFILE)
                return -1;
            if (!giveBack()) {
                errno = EMFILE;
                return -1;
            }
        }
    }
    // A file named by the entry name in the open folder given, as RegularFile::openAt with RefuseLinks opens it:
    // the walk never reports a link, so a link there now stands in for the file it listed. Spares descriptors as
    // openSparing does; Short when that did not help.
    Outcome openFile(RegularFile &file, int folder, const char *name);
    // The folder of a walked file opened again where nothing holds it: its path is root's bytes (rootLength of
    // them, with root's closing '/') and a relative part, opened without links below root, and it must be the
    // folder with the device and inode the walk listed. The folder is then held like one adopted.
    Handle reopen(const QByteArray &folder, qsizetype rootLength, quint64 device, quint64 inode, Outcome *outcome);

    Shortfall &shortfall() { return *m_shortfall; }
    // The same counts, for whoever reports them after the cache is gone.
    std::shared_ptr<Shortfall> sharedShortfall() const { return m_shortfall; }

private:
    Handle rootOf(const QByteArray &root, Outcome *outcome);

    using Order = std::list<std::pair<QByteArray, Handle>>; // most recent first
    const int m_bound;
    const int m_spareFrom;
    const std::shared_ptr<Shortfall> m_shortfall = std::make_shared<Shortfall>();
    mutable std::mutex m_mutex;
    Order m_order;
    QHash<QByteArray, Order::iterator> m_index;
    QHash<QByteArray, Handle> m_roots; // the folders walked from, held apart from the bound: one per root
    bool m_closed = false;
};
