#pragma once

// Real files for the results tests and the tour: pictures drawn with QPainter, plain files of a given
// size, and the result store filled with groups over them.
#include "TImageListView.h"
#include "TImageModel.h"
#include "WindowWorkPool.h"
#include "store/TFileData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QThreadPool>

namespace resultsfixtures
{
// Every task of the window's work pool and of the global pool has ended; false when ms passed first.
inline bool waitForPools(int ms = -1)
{
    return windowWorkPool()->waitForDone(ms) && QThreadPool::globalInstance()->waitForDone(ms);
}

inline void writeBytes(const QString &path, const QByteArray &bytes, const QDateTime &time = QDateTime())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        qFatal("fixture: cannot write %s", qPrintable(path));
    // After the flush, or closing would write the buffer and stamp the file with the present time.
    if (time.isValid())
        file.setFileTime(time, QFileDevice::FileModificationTime);
}

// A picture with structure (so it is never one flat colour), seed changes the colours.
inline QImage picture(int width, int height, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    const QColor base = QColor::fromHsv((seed * 67) % 360, 120, 230);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(base.darker(160));
    p.drawRect(QRectF(0, height * 0.62, width, height * 0.38));
    p.setBrush(QColor::fromHsv((seed * 67 + 180) % 360, 160, 250));
    p.drawEllipse(QPointF(width * 0.7, height * 0.3), width * 0.12, width * 0.12);
    p.setBrush(base.darker(120));
    p.drawPolygon(QPolygonF(
        { QPointF(0, height * 0.7), QPointF(width * 0.35, height * 0.25), QPointF(width * 0.7, height * 0.75) }));
    return image;
}

inline void writePicture(const QString &path, int width, int height, int seed = 0, const QDateTime &time = QDateTime())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!picture(width, height, seed).save(path))
        qFatal("fixture: cannot write %s", qPrintable(path));
    if (time.isValid()) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(time, QFileDevice::FileModificationTime);
    }
}

// A file row as the window builds them; callers set what their case needs.
inline ImageItem fileRow(const QString &path, const QString &key = QStringLiteral("K"), int type = 1)
{
    ImageItem item;
    item.groupKey = key;
    item.path = path;
    item.fileName = QFileInfo(path).fileName();
    item.type = type;
    return item;
}

// A group row of two copies, path and a twin in another folder; the group is put in the store (replacing one of
// the same key), where the row reads what it shows of its entries.
inline GroupItem groupRow(const QString &key, const QString &path, int type = 1)
{
    TFileData::instance()->addSimilarGroup(key, { path, QStringLiteral("/twin") + path });
    GroupItem item;
    item.key = key;
    item.fileCount = 2;
    item.type = type;
    return item;
}

// The sections of file rows, one per group key in order of first appearance, as the window makes them.
inline QList<GroupSection> sectionsOf(const QList<ImageItem> &rows, const QStringList &titles = QStringList())
{
    QList<GroupSection> sections;
    for (const ImageItem &row : rows) {
        if (sections.isEmpty() || sections.last().key != row.groupKey) {
            const int first = sections.isEmpty() ? 0 : sections.last().firstRow + sections.last().count;
            const QString title = titles.value(int(sections.size()), row.fileName);
            sections.append(GroupSection { row.groupKey, title, first, 0 });
        }
        ++sections.last().count;
    }
    return sections;
}

inline TFileData &emptyStore()
{
    TFileData *store = TFileData::instance();
    store->clear();
    return *store;
}
} // namespace resultsfixtures
