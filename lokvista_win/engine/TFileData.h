#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

#include <utility>

#if defined(__SANITIZE_THREAD__) && __has_include(<sanitizer/tsan_interface.h>)
#include <sanitizer/tsan_interface.h>
#define LV_TSAN_ANNOTATE_LOCKS 1
#endif

// One folder of a duplicate-folder group.
struct DirGroupEntry {
    QString path;
    int fileCount = 0;
    qint64 totalSize = 0;
};

// The process-wide store of a scan's groups and of the paths selected for removal in each group.
// Every operation takes the lock itself; never call one while holding `lock`. Results are copies.
class TFileData : public QObject
{
    Q_OBJECT
public:
    static TFileData *instance();

    void clear();
    bool hasResults();

    // An existing key gets the list appended; a new key is inserted.
    void addFileGroup(const QString &key, const QStringList &files);
    void addDirGroup(const QString &key, const QList<DirGroupEntry> &entries);
    // Replaces the group of an existing key.
    void addSimilarGroup(const QString &key, const QStringList &files);

    // File groups whose first entry is an image, ordered by key.
    QMap<QString, QStringList> imageGroups();
    // File groups, then folder groups as their folder paths.
    QList<std::pair<QString, QStringList>> allGroups();

    void setSelectedFiles(const QString &key, const QStringList &files);
    bool removeSelection(const QString &key);
    // Returns the group's selected count afterwards. Selections hold plain paths, each at most once.
    int setFileSelected(const QString &key, const QString &path, bool selected);
    bool isSelected(const QString &key, const QString &path);
    int selectedCount(const QString &key);
    // Keeps only the folder groups whose key is in keep.
    void retainDirGroups(const QHash<QString, QStringList> &keep);
    // The file group of the key, else the folder paths of its folder group, else empty.
    QStringList groupFiles(const QString &key);
    QStringList selectedFiles(const QString &key);
    // Removes path and its similar-image entries from the group; a group left with fewer than two
    // entries is dropped with its selection. True when the group's entry count changed.
    bool removeFile(const QString &key, const QString &path);
    void dumpCounts();

    // Drop-in for QReadLocker / QWriteLocker on `lock`. QReadWriteLock synchronises inside QtCore, which
    // ThreadSanitizer cannot see; these also announce the lock to it, so a TSan build checks the tables.
    class ReadLocker
    {
    public:
        explicit ReadLocker(QReadWriteLock *lock)
            : m_lock(lock)
        {
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_pre_lock(m_lock, __tsan_mutex_read_lock);
#endif
            m_lock->lockForRead();
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_post_lock(m_lock, __tsan_mutex_read_lock, 0);
#endif
        }
        ~ReadLocker()
        {
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_pre_unlock(m_lock, __tsan_mutex_read_lock);
#endif
            m_lock->unlock();
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_post_unlock(m_lock, __tsan_mutex_read_lock);
#endif
        }
        ReadLocker(const ReadLocker &) = delete;
        ReadLocker &operator=(const ReadLocker &) = delete;

    private:
        QReadWriteLock *m_lock;
    };

    class WriteLocker
    {
    public:
        explicit WriteLocker(QReadWriteLock *lock)
            : m_lock(lock)
        {
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_pre_lock(m_lock, 0);
#endif
            m_lock->lockForWrite();
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_post_lock(m_lock, 0, 0);
#endif
        }
        ~WriteLocker()
        {
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_pre_unlock(m_lock, 0);
#endif
            m_lock->unlock();
#ifdef LV_TSAN_ANNOTATE_LOCKS
            __tsan_mutex_post_unlock(m_lock, 0);
#endif
        }
        WriteLocker(const WriteLocker &) = delete;
        WriteLocker &operator=(const WriteLocker &) = delete;

    private:
        QReadWriteLock *m_lock;
    };

    QHash<QString, QStringList> fileGroups;
    QHash<QString, QList<DirGroupEntry>> dirGroups;
    QHash<QString, QStringList> selection;
    QReadWriteLock lock { QReadWriteLock::NonRecursive };

private:
    TFileData() = default;
};
