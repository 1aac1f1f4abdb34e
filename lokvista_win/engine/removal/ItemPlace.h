#pragma once

#include "FailureText.h"
#include "Fd.h"
#include "RegularFile.h"
#include "store/WalkRecord.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <map>

struct RemovalRun;

// Owns the descriptor of one item's folder, opened and checked against the record, or returns why it could not be
// (refusal()); not thread-safe: one removal's thread. The removal checks and acts on the item only through it.
//
// The folder is opened beneath the item's root without a link on its way: for a scan's groups the chosen folder
// the walk started from, for a project's groups "/" (each must still be that folder, by device and inode). The
// folder must also be the one the walk listed at the item's folder path, or for a project's groups the one its
// entries were found in there when it was opened; only the bare deleter, by path alone, has no such record.
// Invariant: the item is reached only by its entry name in that folder, so whatever is renamed or swapped for a
// link meanwhile, the removal never reaches an item outside the folder it checked. The descriptor may be a path
// descriptor, which needs no permission to list the folder: enough to look at, open, rename and remove its entries
// by name.

class ItemPlace
{
public:
    // Owns the descriptors of the roots one removal run opened, each once; not thread-safe: the run's thread.
    // Each is checked as it is opened, and the run goes on acting below the very folder it opened, wherever its
    // path leads by now.
    class Roots
    {
    public:
        // The descriptor of root, at path (stays the run's), or -1 with errno (ESTALE: another folder stands there).
        int open(const QByteArray &path, const WalkRecord::Root &root);

    private:
        std::map<QByteArray, Fd> m_descriptors;
    };

    // The place of an item to be removed in run. path: absolute, as a group holds it.
    ItemPlace(const QString &path, RemovalRun &run);
    // The place of a copy that stays, opened the same way, read for a comparison and never acted on.
    static ItemPlace ofKeptCopy(const QString &path, RemovalRun &run);
    ItemPlace(const ItemPlace &) = delete;
    ItemPlace &operator=(const ItemPlace &) = delete;

    bool isOpen() const { return m_folder.isOpen(); }
    // Why the folder could not be opened (with the system's errno where one says more): a removal refused with
    // it leaves the item where it is.
    const Refusal &refusal() const { return m_refusal; }

    const QString &path() const { return m_path; }
    const QByteArray &nativePath() const { return m_nativePath; }
    // The item's folder, for its name in *at calls (look, open, rename, remove); never to list: it may be a path
    // descriptor.
    int folder() const { return m_folder.get(); }
    const char *name() const { return m_nativePath.constData() + m_nameAt; }
    // The entry as the folder holds it now, a link as a link: the one look at its name, which
    // FileStatus::against answers "is the checked item still here" from.
    FileStatus entry() const { return FileStatus::at(m_folder.get(), name()); }
    // The item itself as a folder, opened without following a link; none open, with errno, where it cannot be.
    Fd openAsFolder() const;
    // Whether folder, the item itself opened as a folder, is the folder the record holds at the item's own path;
    // any folder without a record.
    bool isListed(const FileStatus &folder) const;

private:
    // removed: whether the item is to be removed, which a test may change the tree before.
    ItemPlace(const QString &path, RemovalRun &run, bool removed);
    bool open(Roots &roots);
    // Whether folder is the one the record holds at path (bytes with a closing '/').
    bool holds(QByteArrayView path, const FileStatus &folder) const;
    void refuse(RemovalReason reason, int systemError = 0);

    QString m_path;
    QByteArray m_nativePath;
    qsizetype m_nameAt = 0;
    const WalkRecord *m_record = nullptr;
    Fd m_folder;
    Refusal m_refusal;
};

// One removal's settings and the roots it opened; owned by whoever starts the run, not thread-safe: its thread.
//
// Whoever starts one makes it (TImageDeleteWorker::doDelete, or the deleter for one path) and hands it to every
// place, check and act of it, so each root is opened once per run and nothing of a run outlives it.
struct RemovalRun {
    RemovalRun() = default;
    RemovalRun(int how, const QString &target, const WalkRecord *vouched = nullptr,
        const std::atomic_bool *cancelled = nullptr)
        : method(how)
        , targetFolder(target)
        , record(vouched)
        , cancel(cancelled)
    {
    }

    int method = 0; // a PxRemovalMethod: TFileDeleter::Method
    QString targetFolder; // where MoveToFolder moves to
    // What the walk, or the opening of a project, vouches for; null for a removal by path alone.
    const WalkRecord *record = nullptr;
    const std::atomic_bool *cancel = nullptr; // may be null; stops a comparison between blocks
    ItemPlace::Roots roots; // the roots the run opened
};
