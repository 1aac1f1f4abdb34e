#pragma once

#include "SettingValues.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Rules that pick, in one group of equal or similar files, the copies proposed for removal.
// Stateless apart from read-only statics, so any pool thread may call them.
class GroupItemAutoSelector
{
public:
    // Values 0 to 7 are the selection hints of the same number; 8 and 9 are the rules' own.
    enum AutoSelectRule {
        SelectNewest = SettingValue::SelectNewest,
        SelectOldest = SettingValue::SelectOldest,
        SelectByFileName = SettingValue::AutoSelect,
        SelectByPriority = SettingValue::SelectPriority,
        SelectHighResolution = SettingValue::SelectHighResolution,
        SelectLowResolution = SettingValue::SelectLowResolution,
        SelectHighQuality = SettingValue::SelectHighQuality,
        SelectLowQuality = SettingValue::SelectLowQuality,
        SelectAll = 8,
        SelectNone = 9,
    };

    GroupItemAutoSelector() = delete;

    // Real paths to remove; similar-image entries are stripped first. SelectByPriority gives nothing here.
    static QStringList autoSelect(const QStringList &group, AutoSelectRule rule);
    // Larger priority = removed earlier; folders outside the map count 0, negative ones are always kept.
    static QStringList selectByPriority(const QStringList &group, const QMap<QString, int> &mapPriority);
    // The automatic selection of a scan for a PxSelectionHint: the priority rule for SelectPriority, the
    // rule of the same number otherwise; NoSelection (and any value outside the hints) selects nothing.
    static QStringList selectByHint(const QStringList &group, int hint, const QMap<QString, int> &mapPriority);
    // The priority map as the priority rule reads it: its folders, longest first, with their priorities.
    using PriorityFolders = std::vector<std::pair<QString, int>>;
    static PriorityFolders priorityFolders(const QMap<QString, int> &mapPriority);
    // What the matcher read of one file of a group: its size and modification time when opened (size -1: the
    // file was not opened, its status is asked for where a rule needs it).
    struct ReadFile {
        qint64 size = -1;
        qint64 modifiedNs = 0;
    };
    // selectByHint for a group the matcher found: real paths of regular files the walk listed, each once, with
    // files[i] read of paths[i]. The same selection, from what the walk and the reads know.
    static QStringList selectFound(
        const QStringList &paths, const ReadFile *files, int hint, const PriorityFolders &folders);
    // Applies one rule to every (key, entries) pair on the global pool and writes each selection into
    // TFileData; blocks until all are done. The groups are not changed.
    static void autoSelectAllEx(QList<std::pair<QString, QList<QString>>> &groups, AutoSelectRule rule);

    // Built once on first use; shared read-only by all threads. At most 64 words.
    static const QStringList &fileNameMarkers();
    // Higher is more likely the original; can be negative.
    static int fileNameScore(const QString &path);

private:
    static QStringList priorityRule(const QStringList &list, const PriorityFolders &folders);
};
