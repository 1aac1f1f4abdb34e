#pragma once

#include "ConfigKeys.h"
#include "matching/DuplicateFileFinder.h"
#include "scan/TFileScanner.h"

#include <QHash>
#include <QJsonObject>
#include <QList>

#include <memory>

// The walk's size groups of the files under root (hidden ones too), as the scan controller files them: the files
// keep the walk's folder descriptors, as a scan's do. record (may be null) gets what the walk vouches for, as a
// removal of its groups is given it.
inline QHash<qint64, QList<DuplicateFileFinder::FileMeta>> walkedSizeGroups(
    const QString &root, std::shared_ptr<const WalkRecord> *record = nullptr)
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
    if (record)
        *record = scanner.walkRecord();
    return groups;
}
