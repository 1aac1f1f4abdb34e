// The file-name score of the selection by file name: the marker words, the numbering forms and the score of
// one path, found in one pass over its lower-case text.
#include "GroupItemAutoSelector.h"

#include <QFileInfo>
#include <QStringView>

#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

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
