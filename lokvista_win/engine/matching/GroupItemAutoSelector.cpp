#include "GroupItemAutoSelector.h"

#include "ContentImageReader.h"
#include "GroupEntry.h"
#include "GroupRules.h"
#include "PoolTasks.h"
#include "PxPreferences.h"
#include "RegularFile.h"
#include "SharedConstants.h"
#include "TFileData.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringView>

#include <algorithm>
#include <bitset>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using Rule = GroupItemAutoSelector::AutoSelectRule;

constexpr qint64 invalidTime = std::numeric_limits<qint64>::min();

// Invalid times share one key that orders before every valid time.
qint64 modifiedKey(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return modified.isValid() ? modified.toMSecsSinceEpoch() : invalidTime;
}

// The same key from a time read with the file: milliseconds, rounded down as a time's are.
qint64 modifiedKey(qint64 modifiedNs)
{
    constexpr qint64 perMs = 1000000;
    return modifiedNs >= 0 ? modifiedNs / perMs : -((-modifiedNs + perMs - 1) / perMs);
}

// The header only; an unreadable image is -1 x -1, i.e. one pixel. Only a regular file is opened: a fifo
// or device would hold the reading thread until someone writes to it.
qint64 pixelKey(const QString &path)
{
    const QSize size = ContentImageReader::storedSize(path);
    return qint64(size.width()) * qint64(size.height());
}

qint64 sizeKey(const QString &path)
{
    return QFileInfo(path).size();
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

const QStringList &GroupItemAutoSelector::fileNameMarkers()
{
    static const QStringList markers {
        QStringLiteral("copy"),
        QStringLiteral("copy of"),
        QStringLiteral("kopie"),
        QStringLiteral("copie"),
        QStringLiteral("copia"),
        QString::fromUtf8("cópia"),
        QStringLiteral("duplicado"),
        QStringLiteral("duplikat"),
        QString::fromUtf8("копия"),
        QString::fromUtf8("còpia"),
        QString::fromUtf8("副本"),
        QString::fromUtf8("コピー"),
        QStringLiteral("new"),
        QString::fromUtf8("新建文件夹"),
        QString::fromUtf8("新しいフォルダー"),
        QStringLiteral("neuer ordner"),
        QStringLiteral("nouveau dossier"),
        QStringLiteral("nova pasta"),
        QStringLiteral("nueva carpeta"),
        QStringLiteral("nuova cartella"),
        QStringLiteral("tmp"),
        QStringLiteral("temp"),
        QStringLiteral("bak"),
        QStringLiteral("backup"),
        QStringLiteral("autosave"),
        QStringLiteral("auto save"),
        QStringLiteral("edited"),
        QStringLiteral("export"),
        QStringLiteral("downloads"),
        QStringLiteral("desktop"),
        QStringLiteral("trash"),
        QString::fromUtf8("回收站"),
        QString::fromUtf8("下载"),
        QString::fromUtf8("桌面"),
    };
    return markers;
}

const QRegularExpression &GroupItemAutoSelector::numberedNamePattern()
{
    static const QRegularExpression pattern = [] {
        QRegularExpression re(
            QStringLiteral("(\\(\\d{1,3}\\)|_\\d{1,3}|-\\d{1,3})"), QRegularExpression::CaseInsensitiveOption);
        re.optimize();
        return re;
    }();
    return pattern;
}

namespace
{
// The markers by their first UTF-16 unit, so one pass over a text finds every marker in it: most units
// start no marker and cost one table look.
struct MarkerIndex {
    struct Marker {
        QString word;
        int inName; // points taken when the file's name holds it
        int inFolder; // points taken when the folder's path holds it
    };
    std::vector<Marker> markers;
    std::vector<std::vector<int>> byFirst; // ASCII units 0..127
    std::vector<std::pair<char16_t, std::vector<int>>> byFirstOther; // sorted by unit
    // The ASCII pairs some marker starts with: most letters that start a marker are followed by one that
    // does not go on with any, and are passed over with one look.
    std::bitset<128 * 128> asciiPairs;

    MarkerIndex()
        : byFirst(128)
    {
        // found() keeps one bit per marker.
        Q_ASSERT(GroupItemAutoSelector::fileNameMarkers().size() <= 64);
        const QString newWord = QStringLiteral("new");
        for (const QString &word : GroupItemAutoSelector::fileNameMarkers()) {
            const bool isNew = word == newWord;
            const int index = int(markers.size());
            markers.push_back({ word, isNew ? 20 : 50, isNew ? 20 : 30 });
            const char16_t first = word.at(0).unicode();
            // Every marker has two units at least (the pair test below relies on it).
            Q_ASSERT(word.size() >= 2);
            const char16_t second = word.at(1).unicode();
            if (first < 128 && second < 128)
                asciiPairs.set(size_t(first) * 128 + second);
            if (first < 128) {
                byFirst[first].push_back(index);
                continue;
            }
            auto it = std::find_if(byFirstOther.begin(), byFirstOther.end(),
                [first](const std::pair<char16_t, std::vector<int>> &e) { return e.first == first; });
            if (it == byFirstOther.end())
                byFirstOther.push_back({ first, { index } });
            else
                it->second.push_back(index);
        }
        std::sort(byFirstOther.begin(), byFirstOther.end(),
            [](const std::pair<char16_t, std::vector<int>> &a, const std::pair<char16_t, std::vector<int>> &b) {
                return a.first < b.first;
            });
    }

    const std::vector<int> *startingWith(char16_t unit) const
    {
        if (unit < 128)
            return byFirst[unit].empty() ? nullptr : &byFirst[unit];
        auto it = std::lower_bound(byFirstOther.begin(), byFirstOther.end(), unit,
            [](const std::pair<char16_t, std::vector<int>> &e, char16_t u) { return e.first < u; });
        return it != byFirstOther.end() && it->first == unit ? &it->second : nullptr;
    }

    // word stands in text at. Unit by unit, as QStringView::startsWith compares without a case: inline, since
    // it runs for every letter that starts a marker in every path scored.
    static bool startsAt(QStringView text, qsizetype at, const QString &word)
    {
        if (text.size() - at < word.size())
            return false;
        const QChar *units = text.data() + at;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (units[i] != word[i])
                return false;
        }
        return true;
    }

    // Bit i set when markers[i] occurs in text; every marker counts once however often it occurs.
    quint64 found(QStringView text) const
    {
        quint64 bits = 0;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            const char16_t second = text[i + 1].unicode();
            if (unit < 128 && second < 128 && !asciiPairs.test(size_t(unit) * 128 + second))
                continue;
            const std::vector<int> *candidates = startingWith(unit);
            if (!candidates)
                continue;
            for (int m : *candidates) {
                if (!(bits & (quint64(1) << m)) && startsAt(text, i, markers[size_t(m)].word))
                    bits |= quint64(1) << m;
            }
        }
        return bits;
    }
};

const MarkerIndex &markerIndex()
{
    static const MarkerIndex index;
    return index;
}

bool isAsciiDigit(QStringView text, qsizetype at)
{
    return at < text.size() && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9');
}

// Numbering as copies get it: "(1)" to "(999)", "_1" and "-1" (up to three digits taken, more may follow).
// Matches are counted left to right without overlapping; digits are ASCII ones.
int numberingCount(QStringView name)
{
    int count = 0;
    qsizetype i = 0;
    while (i < name.size()) {
        const QChar c = name[i];
        if (c == QLatin1Char('(') || c == QLatin1Char('_') || c == QLatin1Char('-')) {
            qsizetype end = i + 1;
            while (end - i <= 3 && isAsciiDigit(name, end))
                ++end;
            const bool hasDigits = end > i + 1;
            if (c != QLatin1Char('(') && hasDigits) {
                ++count;
                i = end;
                continue;
            }
            // In parentheses: one to three digits and nothing more before the closing one.
            if (c == QLatin1Char('(') && hasDigits && end < name.size() && name[end] == QLatin1Char(')')) {
                ++count;
                i = end + 1;
                continue;
            }
        }
        ++i;
    }
    return count;
}

// An absolute path without empty, "." or ".." parts and without a trailing slash: its folder is the text
// before its last slash as it stands.
bool isCleanAbsolute(QStringView path)
{
    const qsizetype size = path.size();
    if (size < 2 || path[0] != u'/' || path[size - 1] == u'/')
        return false;
    // Each part, the one after each slash: not empty, not ".", not "..".
    const auto unit = [&path, size](qsizetype i) { return i < size ? path[i].unicode() : u'/'; };
    for (qsizetype i = 0; i < size; ++i) {
        if (path[i] != u'/')
            continue;
        if (unit(i + 1) == u'/')
            return false;
        if (unit(i + 1) == u'.' && (unit(i + 2) == u'/' || (unit(i + 2) == u'.' && unit(i + 3) == u'/')))
            return false;
    }
    return true;
}

// text in lower case, into a buffer each thread keeps: scoring every entry of every group of a scan would
// otherwise allocate a copy of each path. Only ASCII is lowered in place; other text has case rules of its own.
const QString &lowerCase(const QString &text)
{
    thread_local QString buffer;
    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] >= 0x80) {
            buffer = text.toLower();
            return buffer;
        }
    }
    buffer.resize(size);
    QChar *out = buffer.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        out[i] = QChar(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
    return buffer;
}

// The score of a lower-case path whose last slash is at slash: its name is what follows, its folder what
// comes before ("/" for a file at the root).
int nameScore(QStringView lowered, qsizetype slash)
{
    const QStringView name = lowered.mid(slash + 1);
    const QStringView folder = slash == 0 ? lowered.left(1) : lowered.left(slash);

    const MarkerIndex &index = markerIndex();
    const quint64 inName = index.found(name);
    const quint64 inFolder = index.found(folder);
    int score = 100;
    for (size_t m = 0; m < index.markers.size(); ++m) {
        if (inName & (quint64(1) << m))
            score -= index.markers[m].inName;
        if (inFolder & (quint64(1) << m))
            score -= index.markers[m].inFolder;
    }
    return score - 50 * numberingCount(name);
}
} // namespace

int GroupItemAutoSelector::fileNameScore(const QString &path)
{
    // Walked paths are clean and absolute: lower-cased once and cut at the last slash. Anything else is
    // made absolute and clean first.
    if (isCleanAbsolute(path)) {
        const QString &lowered = lowerCase(path);
        return nameScore(lowered, lowered.lastIndexOf(QLatin1Char('/')));
    }
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    QString lowered = (folder == QLatin1String("/") ? QString() : folder).toLower();
    const qsizetype slash = lowered.size();
    lowered += QLatin1Char('/') + info.fileName().toLower();
    return nameScore(lowered, slash);
}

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
