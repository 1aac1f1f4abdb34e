#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_set>

// The roots and folders (path -> device, inode) a walk listed; filled by one thread at a time, then shared read-only.
// A removal acts only below a root the walk started from, and only in the folder the walk listed at the item's
// folder path, still the same item of the file system. Published when the walk ends and kept beside the groups.
// Groups opened from a project carry the like, made as the project is opened: "/" as their one root, and each
// folder its entries were found in (a folder group's folders too) under the path it was found at.
//
// Invariant: within one record a folder path stands for one folder; the first identity added at a path is the one,
// and no later one is added there (a project's entry found in another folder at that path is left out of the open).
// So an item counts as gone only when it is missing from the very folder it was found in. Only addWalked (the
// walk's) and addSeen (a project reader's, addFoldersOf's too) add to the table.
class WalkRecord
{
public:
    struct Root {
        QString path; // its real path, as every path found below it starts
        quint64 device = 0;
        quint64 inode = 0;
    };
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &other) const { return device == other.device && inode == other.inode; }
    };
    struct IdentityHash {
        size_t operator()(const Identity &f) const noexcept
        {
            return std::hash<quint64>()(f.inode) * 31u + std::hash<quint64>()(f.device);
        }
    };

    QList<Root> roots;

    // Paths are given as the file system's bytes with a closing '/' ("/" for the top): the very bytes the names
    // of the folder's items share.

    // The walk, as it queues a folder to list: true, recording it, when neither the folder (by identity: the walk
    // lists a folder once, however many paths lead to it) nor its path is recorded yet; false otherwise, and the
    // walk leaves it.
    bool addWalked(const QByteArray &folder, Identity identity)
    {
        if (m_identities.count(identity) != 0 || m_folders.contains(folder))
            return false;
        m_folders.insert(folder, identity);
        m_identities.insert(identity);
        return true;
    }
    // A project's reader, as it finds an entry in the folder at a path: Added the first time the path is seen,
    // Same when that very folder is recorded there, Other when another one is, which the reader's entry must not
    // be judged by.
    enum class Seen { Added, Same, Other };
    Seen addSeen(const QByteArray &folder, Identity identity)
    {
        const auto held = m_folders.constFind(folder);
        if (held != m_folders.cend())
            return *held == identity ? Seen::Same : Seen::Other;
        m_folders.insert(folder, identity);
        m_identities.insert(identity);
        return Seen::Added;
    }
    // The folders of another record join this one's where their paths are free: what this one holds comes first.
    void addFoldersOf(const WalkRecord &other)
    {
        for (auto it = other.m_folders.cbegin(); it != other.m_folders.cend(); ++it)
            addSeen(it.key(), it.value());
    }

    // Whether identity is the folder recorded at folder (a path as addWalked and addSeen take it).
    bool holds(QByteArrayView folder, Identity identity) const
    {
        // A key that borrows the bytes: asking copies nothing.
        const auto held = m_folders.constFind(QByteArray::fromRawData(folder.data(), folder.size()));
        return held != m_folders.cend() && *held == identity;
    }
    bool holdsIdentity(Identity identity) const { return m_identities.count(identity) != 0; }
    qsizetype folderCount() const { return m_folders.size(); }

    // The root path lies below (the closest one), or null.
    const Root *rootOf(const QString &path) const
    {
        const Root *best = nullptr;
        for (const Root &root : roots) {
            const bool below = root.path == QLatin1String("/") ? path.startsWith(QLatin1Char('/'))
                                                               : path.startsWith(root.path + QLatin1Char('/'));
            if (below && path.size() > root.path.size() && (!best || root.path.size() > best->path.size()))
                best = &root;
        }
        return best;
    }

private:
    // Every folder recorded, under its one path. The walk records every folder it queued to list, whether or not
    // it then opened (one that did not holds no found file, so none of its items ever asks); the reader every folder
    // it found an entry in.
    QHash<QByteArray, Identity> m_folders;
    // The same folders by identity, which the walk asks while it queues.
    std::unordered_set<Identity, IdentityHash> m_identities;
};
