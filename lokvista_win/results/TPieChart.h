#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

// One category's totals.
struct FileCategoryStat {
    qint64 totalSize = 0;
    int count = 0;
};

// Keyed by file category: 1 images, 2 documents, 3 audio, 5 video, 6 folder, 7 other.
using FileCategoryStatsMap = QHash<int, FileCategoryStat>;

struct StatResult {
    FileCategoryStatsMap map;
    int count = 0;
    qint64 totalSize = 0;
};

Q_DECLARE_METATYPE(FileCategoryStatsMap)

// Counts the files of all groups per category on the window's work pool and reports once per start(), on the
// thread that owns the object. Destroyed before the count ends, it reports nothing.
class TPieChart : public QObject
{
    Q_OBJECT
public:
    explicit TPieChart(QObject *parent = nullptr);

    // groups: key -> entries; copied, so later changes of the store do not reach a running count.
    void start(const QHash<QString, QList<QString>> &groups);
    // Every group of the result store, as the group list lists it, read from the store a few groups at a time on
    // the pool: no copy of the whole store is made.
    void startOnStore();

    // One group's entries (a pool thread). Plain entries count as copies of the first one, so the disk
    // is asked once per group and once per similar-image entry.
    static StatResult countGroup(const QStringList &entries);
    static void mergeResult(StatResult &total, const StatResult &group);

    FileCategoryStatsMap lastResult;
    int lastCount = 0;
    qint64 lastTotalSize = 0;

signals:
    void statsReady(FileCategoryStatsMap result, int count, qlonglong totalSize);

private:
    void report(QFuture<StatResult> counting);
};
