#include "GroupItemAutoSelector.h"

#include "GroupEntry.h"
#include "GroupRules.h"
#include "PoolTasks.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "pictures/ContentImageReader.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using Rule = GroupItemAutoSelector::AutoSelectRule;

constexpr qint64 invalidTime = std::numeric_limits<qint64>::min();

// The key from a time read with the file: milliseconds, rounded down as a time's are.
qint64 modifiedKey(qint64 modifiedNs)
{
    return millisecondsOf(modifiedNs);
}

// Invalid times share one key that orders before every valid time. By path at any depth (itemFactsOf): a walk finds
// files far deeper than QFileInfo looks.
qint64 modifiedKey(const QString &path)
{
    const ItemFacts facts = itemFactsOf(path);
    return facts.exists() ? facts.modifiedMs : invalidTime;
}

// The header only; an unreadable image is -1 x -1, i.e. one pixel, and so is a file that is no picture by its
// suffix, which no image reader is asked about (each plug-in would try its bytes, and some say so on the
// terminal). Only a regular file is opened: a fifo or device would hold the reading thread until someone writes
// to it.
qint64 pixelKey(const QString &path)
{
    const QSize size = isImageFile(path) ? ContentImageReader::storedSize(path) : QSize(-1, -1);
    return qint64(size.width()) * qint64(size.height());
}

qint64 sizeKey(const QString &path)
{
    return itemFactsOf(path).size;
}

QStringList without(const QStringList &list, const QString &kept)
{
    QStringList result;
    result.reserve(list.size());
    for (const QString &entry : list) {
        if (entry != kept)
            result.append(entry);
    }
    return result;
}

// What a keyed rule looks at.
enum class KeyKind { Time, Pixels, Size, None };

KeyKind keyKindOf(Rule rule, bool *keepSmallest)
{
    *keepSmallest = rule == GroupItemAutoSelector::SelectNewest || rule == GroupItemAutoSelector::SelectHighResolution
        || rule == GroupItemAutoSelector::SelectHighQuality;
    switch (rule) {
    case GroupItemAutoSelector::SelectNewest:
    case GroupItemAutoSelector::SelectOldest:
        return KeyKind::Time;
    case GroupItemAutoSelector::SelectHighResolution:
    case GroupItemAutoSelector::SelectLowResolution:
        return KeyKind::Pixels;
    case GroupItemAutoSelector::SelectHighQuality:
    case GroupItemAutoSelector::SelectLowQuality:
        return KeyKind::Size;
    default:
        return KeyKind::None;
    }
}

// The kept entry of a keyed rule over count entries, each keyed once in group order: with every key equal the
// last (keepSmallest) or the first entry, otherwise the first entry of the smallest or of the largest key.
template <typename KeyOf> qsizetype keptByKey(qsizetype count, bool keepSmallest, KeyOf keyOf)
{
    qint64 smallest = 0;
    qint64 largest = 0;
    qsizetype smallestAt = 0;
    qsizetype largestAt = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 key = keyOf(i);
        if (i == 0 || key < smallest) {
            smallest = key;
            smallestAt = i;
        }
        if (i == 0 || key > largest) {
            largest = key;
            largestAt = i;
        }
    }
    if (smallest == largest)
        return keepSmallest ? count - 1 : 0;
    return keepSmallest ? smallestAt : largestAt;
}

QStringList keyedRule(const QStringList &list, Rule rule)
{
    if (list.size() < 2)
        return {};
    bool keepSmallest = false;
    qint64 (*keyOf)(const QString &) = nullptr;
    switch (keyKindOf(rule, &keepSmallest)) {
    case KeyKind::Time:
        keyOf = modifiedKey;
        break;
    case KeyKind::Pixels:
        keyOf = pixelKey;
        break;
    case KeyKind::Size:
        keyOf = sizeKey;
        break;
    case KeyKind::None:
        return {};
    }
    return without(list, list.at(keptByKey(list.size(), keepSmallest, [&](qsizetype i) { return keyOf(list.at(i)); })));
}

// Only an entry that is no item of its own is a similar-image form: a file really named "x.jpg_simlar_5"
// stays itself, so a selection never names the unrelated "x.jpg" that stripping would make of it.
QStringList realPaths(const QStringList &group)
{
    QStringList list = group;
    for (QString &entry : list)
        entry = GroupEntry::resolve(entry);
    return list;
}

// Only a regular file that is there now is a copy: a missing file (oldest time, no bytes), a link (whose
// target may be the very file selected beside it) or a FIFO holds nothing a rule may count on keeping.
bool isCopyOnDisk(const QString &path)
{
    return FileStatus::of(path).kind == FileStatus::File;
}

// When the rule kept no copy on disk, it would select the user's last ones: it chooses again among the copies
// that are on disk, and with one such copy left selects nothing.
QStringList keepingOneOnDisk(
    const QStringList &list, const QStringList &selection, const std::function<QStringList(const QStringList &)> &rule)
{
    if (selection.isEmpty() || GroupRules::selectionLeavesCopy(list, selection, isCopyOnDisk))
        return selection;
    QStringList onDisk;
    for (const QString &entry : list) {
        if (isCopyOnDisk(entry))
            onDisk.append(entry);
    }
    if (onDisk.isEmpty())
        return selection;
    return rule(onDisk);
}

QStringList fileNameRule(const QStringList &list)
{
    if (list.size() < 2)
        return {};
    // The first entry of the best score; with all scores equal that is the first entry.
    int bestScore = std::numeric_limits<int>::min();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int score = GroupItemAutoSelector::fileNameScore(list.at(i));
        if (score > bestScore) {
            bestScore = score;
            kept = i;
        }
    }
    return without(list, list.at(kept));
}
} // namespace

QStringList GroupItemAutoSelector::autoSelect(const QStringList &group, AutoSelectRule rule)
{
    const QStringList list = realPaths(group);
    switch (rule) {
    case SelectNewest:
    case SelectOldest:
    case SelectHighResolution:
    case SelectLowResolution:
    case SelectHighQuality:
    case SelectLowQuality:
        return keepingOneOnDisk(
            list, keyedRule(list, rule), [rule](const QStringList &onDisk) { return keyedRule(onDisk, rule); });
    case SelectByFileName:
        return keepingOneOnDisk(list, fileNameRule(list), fileNameRule);
    case SelectAll:
        return list;
    default:
        return {};
    }
}

QStringList GroupItemAutoSelector::selectByPriority(const QStringList &group, const QMap<QString, int> &mapPriority)
{
    const QStringList list = realPaths(group);
    const PriorityFolders folders = priorityFolders(mapPriority);
    return keepingOneOnDisk(list, priorityRule(list, folders),
        [&folders](const QStringList &onDisk) { return priorityRule(onDisk, folders); });
}

GroupItemAutoSelector::PriorityFolders GroupItemAutoSelector::priorityFolders(const QMap<QString, int> &mapPriority)
{
    PriorityFolders folders;
    folders.reserve(size_t(mapPriority.size()));
    for (auto it = mapPriority.cbegin(); it != mapPriority.cend(); ++it)
        folders.emplace_back(it.key(), it.value());
    // Longest folder first, so a nested priority folder wins over its parent.
    std::stable_sort(
        folders.begin(), folders.end(), [](const std::pair<QString, int> &a, const std::pair<QString, int> &b) {
            return a.first.size() > b.first.size();
        });
    return folders;
}

QStringList GroupItemAutoSelector::priorityRule(const QStringList &list, const PriorityFolders &folders)
{
    if (list.isEmpty())
        return {};
    if (folders.empty())
        return fileNameRule(list);

    // Each path once, in group order, so ties below are broken the same way on every run.
    QStringList entries = list;
    entries.removeDuplicates();
    std::vector<int> priorities;
    priorities.reserve(size_t(entries.size()));
    for (const QString &entry : std::as_const(entries)) {
        int priority = 0;
        for (const auto &[folder, value] : folders) {
            if (entry.startsWith(folder)) {
                priority = value;
                break;
            }
        }
        priorities.push_back(priority);
    }

    QStringList nonNegative;
    bool anyNegative = false;
    int lowest = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int priority = priorities[size_t(i)];
        if (priority < 0) {
            anyNegative = true;
            continue;
        }
        nonNegative.append(entries.at(i));
        lowest = std::min(lowest, priority);
    }
    // Copies in a negative-priority folder are protected: keep them all and offer the rest.
    if (anyNegative)
        return nonNegative;

    QStringList selected;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (priorities[size_t(i)] != lowest)
            selected.append(entries.at(i));
    }
    if (selected.isEmpty())
        return fileNameRule(nonNegative);
    return selected;
}

QStringList GroupItemAutoSelector::selectByHint(
    const QStringList &group, int hint, const QMap<QString, int> &mapPriority)
{
    if (hint == SettingValue::SelectPriority)
        return selectByPriority(group, mapPriority);
    if (hint < SettingValue::SelectNewest || hint >= SettingValue::NoSelection)
        return {};
    return autoSelect(group, Rule(hint));
}

QStringList GroupItemAutoSelector::selectFound(
    const QStringList &paths, const ReadFile *files, int hint, const PriorityFolders &folders)
{
    // The entries are real paths already, and regular files the walk listed: no entry is resolved and no
    // status asked for, where selectByHint would do both for each entry.
    if (hint == SettingValue::SelectPriority)
        return priorityRule(paths, folders);
    if (hint < SettingValue::SelectNewest || hint >= SettingValue::NoSelection || paths.size() < 2)
        return {};
    const Rule rule = Rule(hint);
    bool keepSmallest = false;
    qsizetype kept = 0;
    switch (keyKindOf(rule, &keepSmallest)) {
    case KeyKind::Time:
        kept = keptByKey(paths.size(), keepSmallest, [&](qsizetype i) {
            return files[i].size >= 0 ? modifiedKey(files[i].modifiedNs) : modifiedKey(paths.at(i));
        });
        break;
    case KeyKind::Pixels:
        kept = keptByKey(paths.size(), keepSmallest, [&](qsizetype i) { return pixelKey(paths.at(i)); });
        break;
    case KeyKind::Size:
        kept = keptByKey(paths.size(), keepSmallest,
            [&](qsizetype i) { return files[i].size >= 0 ? files[i].size : sizeKey(paths.at(i)); });
        break;
    case KeyKind::None:
        return fileNameRule(paths);
    }
    return without(paths, paths.at(kept));
}

void GroupItemAutoSelector::autoSelectAllEx(QList<std::pair<QString, QList<QString>>> &groups, AutoSelectRule rule)
{
    // Copied once up front: a preference change during the run must not reach half the groups.
    QMap<QString, int> mapPriority;
    if (rule == SelectByPriority)
        mapPriority = PxPreferences::instance()->selectionPreferences->mapPriority;

    pool::blockingMap(groups, [rule, &mapPriority](std::pair<QString, QList<QString>> &group) {
        const QStringList selected
            = rule == SelectByPriority ? selectByPriority(group.second, mapPriority) : autoSelect(group.second, rule);
        if (!selected.isEmpty())
            TFileData::instance()->setSelectedFiles(group.first, selected);
        else
            TFileData::instance()->removeSelection(group.first);
    });
}
