/*
 * Turns groups of entries into file counts and byte totals per category. start() hands over the
 * lists it is given, startOnStore() batches of store keys; on the pool countGroup asks the disk
 * and mergeResult adds the partial results into one. report() watches that run and puts the sum
 * into the last* fields before it emits statsReady. The functions that run on the pool are static
 * and touch no member, so a running count does not depend on the object.
 */
#include "TPieChart.h"

#include "GroupEntry.h"
#include "PoolFutures.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "WindowWorkPool.h"
#include "store/TFileData.h"

#include <QFileInfo>
#include <QFutureWatcher>

namespace
{
// Read by itemFactsOf, which reaches an item at any depth: QFileInfo calls a path of PATH_MAX bytes or more missing.
int categoryOf(const QString &path, const ItemFacts &facts)
{
    return facts.kind == ItemFacts::Folder ? int(CategoryFolder) : fileCategoryOfSuffix(QFileInfo(path).suffix());
}

// Files and bytes one entry stands for: itself, or the plain files directly in a folder.
std::pair<int, qint64> filesOf(const QString &path, const ItemFacts &facts)
{
    if (!facts.exists())
        return { 0, 0 };
    if (facts.kind != ItemFacts::Folder)
        return { 1, facts.size };
    qint64 size = 0;
    int count = 0;
    folderEntryStats(path, &size, &count);
    return { count, size };
}

// Category and grand total grow together, so the totals stay the sum of the map's entries. A
// category not seen yet starts at zero, because operator[] inserts a default entry.
void add(StatResult &result, int category, int count, qint64 size)
{
    FileCategoryStat &stat = result.map[category];
    stat.count += count;
    stat.totalSize += size;
    result.count += count;
    result.totalSize += size;
}
} // namespace

TPieChart::TPieChart(QObject *parent)
    : QObject(parent)
{
    // Registered by name so that the map can travel as a signal argument through a queued
    // connection.
    qRegisterMetaType<FileCategoryStatsMap>("FileCategoryStatsMap");
}

void TPieChart::start(const QHash<QString, QList<QString>> &groups)
{
    const QList<QStringList> lists = groups.values();
    report(pool::mappedReduced<StatResult>(windowWorkPool(), lists, &TPieChart::countGroup, &TPieChart::mergeResult));
}

void TPieChart::startOnStore()
{
    const QStringList keys = TFileData::instance()->keys();
    constexpr qsizetype groupsPerTask = 256;
    QList<QStringList> tasks;
    // mid() stops at the end of the list: 600 keys give tasks of 256, 256 and 88.
    for (qsizetype first = 0; first < keys.size(); first += groupsPerTask)
        tasks.append(keys.mid(first, groupsPerTask));
    const auto countKeys = [](const QStringList &some) {
        StatResult result;
        for (const QString &key : some)
            mergeResult(result, countGroup(TFileData::instance()->listedEntries(key)));
        return result;
    };
    report(pool::mappedReduced<StatResult>(windowWorkPool(), tasks, countKeys, &TPieChart::mergeResult));
}

void TPieChart::report(QFuture<StatResult> counting)
{
    // Cleared at once, so whoever reads the fields during a count sees zeros and not the previous
    // totals.
    lastCount = 0;
    lastTotalSize = 0;
    lastResult.clear();
    // A child of this object, so it goes with it and then reports nothing. The connection is made
    // before setFuture, so that a count which has already ended is still noticed.
    auto *watcher = new pool::FutureWatcher<StatResult>(this);
    connect(watcher, &QFutureWatcher<StatResult>::finished, this, [this, watcher] {
        const StatResult result = pool::takeResult(watcher->future());
        lastResult = result.map;
        lastCount = result.count;
        lastTotalSize = result.totalSize;
        emit statsReady(lastResult, lastCount, lastTotalSize);
        watcher->deleteLater();
    });
    watcher->setFuture(counting);
}

StatResult TPieChart::countGroup(const QStringList &entries)
{
    StatResult result;
    if (entries.isEmpty())
        return result;
    // A real file named like a similar-image entry is a plain entry, counted as itself.
    QStringList plain;
    QStringList similar;
    for (const QString &entry : entries) {
        const QString real = GroupEntry::resolve(entry);
        if (real != entry)
            similar.append(real);
        else
            plain.append(entry);
    }
    // entries is not empty here, so at least one of the two lists has a first element.
    const QString &representative = plain.isEmpty() ? similar.first() : plain.first();
    const ItemFacts facts = itemFactsOf(representative);
    const std::pair<int, qint64> one = plain.isEmpty() ? std::pair<int, qint64>(0, 0) : filesOf(representative, facts);
    // Three plain copies of a 10 byte file add 3 files and 30 bytes. A group with similar entries
    // alone adds zeros here, which still creates its category in the map; its files are counted in
    // the loop below.
    add(result, categoryOf(representative, facts), one.first * int(plain.size()), one.second * plain.size());
    for (const QString &path : std::as_const(similar)) {
        const ItemFacts item = itemFactsOf(path);
        if (!item.exists())
            continue;
        const std::pair<int, qint64> files = filesOf(path, item);
        add(result, categoryOf(path, item), files.first, files.second);
    }
    return result;
}

void TPieChart::mergeResult(StatResult &total, const StatResult &group)
{
    // Only additions, so the order in which partial results arrive does not change the sum.
    for (auto it = group.map.cbegin(); it != group.map.cend(); ++it) {
        FileCategoryStat &stat = total.map[it.key()];
        stat.count += it.value().count;
        stat.totalSize += it.value().totalSize;
    }
    total.count += group.count;
    total.totalSize += group.totalSize;
}
