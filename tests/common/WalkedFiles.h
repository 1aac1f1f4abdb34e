#pragma once

#include "ConfigKeys.h"
#include "matching/DuplicateFileFinder.h"
#include "scan/TFileScanner.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

// The walk's size groups of the files under root (hidden ones too), as the scan controller files them: the files
// keep the walk's folder descriptors, as a scan's do.
inline QHash<qint64, QList<DuplicateFileFinder::FileMeta>> walkedSizeGroups(const QString &root)
{
    QHash<qint64, QList<DuplicateFileFinder::FileMeta>> groups;
    TFileScanner scanner;
    scanner.setConfig(QJsonObject { { ConfigKey::Common::ignoreSystemHidden, false } });
    scanner.roots = { root };
    QObject::connect(
        &scanner, &TFileScanner::filesFound, &scanner,
        [&](const FoundFiles &found, int driveType) {
            for (const FileChunkPointer &chunk : found.chunks()) {
                for (qsizetype i = 0; i < chunk->count(); ++i)
                    groups[chunk->sizes[size_t(i)]].append(
                        DuplicateFileFinder::FileMeta { chunk->sizes[size_t(i)], FilePath(chunk, i), driveType });
            }
        },
        Qt::DirectConnection);
    scanner.start();
    scanner.join();
    return groups;
}
