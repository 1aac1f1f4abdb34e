#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>

// What a scan's walk vouches for, published when the walk ends and kept beside the groups: a removal acts only
// below a root the walk started from, and only in the folder the walk listed at the item's folder path, still the
// same item of the file system (device and inode). Groups opened from a project carry the like, made as the project
// is opened: "/" as their one root, and each folder its entries were found in (a folder group's folders too) under
// the path it was found at.
struct WalkRecord {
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
    // Every folder the walk queued to list, whether or not it then opened (one that did not holds no found file, so
    // none of its items ever asks), under the path it was queued at: the file system's bytes with a closing '/', the
    // very bytes the names of its files share. Found by identity, as the walk asks while it queues. The walk
    // queues an identity once; a project's record merged with a scan's may hold one path under two identities (or
    // one identity under two paths), and each pair vouches for itself.
    std::unordered_multimap<Identity, QByteArray, IdentityHash> folders;

    // folder: its path's bytes with a closing '/' ("/" for the top). False, adding nothing, when the pair is held.
    bool addFolder(const QByteArray &folder, Identity identity)
    {
        if (holds(folder, identity))
            return false;
        folders.emplace(identity, folder);
        return true;
    }
    // Whether identity is the folder (or one of the folders) recorded at folder, given as addFolder takes it.
    bool holds(QByteArrayView folder, Identity identity) const
    {
        const auto [first, last] = folders.equal_range(identity);
        for (auto it = first; it != last; ++it) {
            if (it->second == folder)
                return true;
        }
        return false;
    }
    bool holdsIdentity(Identity identity) const { return folders.find(identity) != folders.end(); }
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
};
