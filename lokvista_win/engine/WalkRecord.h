#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_set>

// What a scan's walk vouches for, published when the walk ends and kept beside the groups: a removal acts only
// below a root the walk started from, and only in a folder the walk listed, each still the same item of the
// file system (device and inode). Groups opened from a project carry the like, made as the project is opened:
// "/" as their one root, and the folders their entries were found in (a folder group's folders too).
struct WalkRecord {
    struct Root {
        QString path; // its real path, as every path found below it starts
        quint64 device = 0;
        quint64 inode = 0;
    };
    struct ListedFolder {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const ListedFolder &other) const { return device == other.device && inode == other.inode; }
    };
    struct ListedFolderHash {
        size_t operator()(const ListedFolder &f) const
        {
            return std::hash<quint64>()(f.inode) * 31u + std::hash<quint64>()(f.device);
        }
    };

    QList<Root> roots;
    // Every folder the walk queued to list, each once, whether or not it then opened: one that did not holds
    // no found file, so none of its items ever asks.
    std::unordered_set<ListedFolder, ListedFolderHash> folders;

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
