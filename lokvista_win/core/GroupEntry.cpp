#include "GroupEntry.h"

#include <QFileInfo>

namespace GroupEntry
{
Parsed parse(const QString &entry)
{
    Parsed parsed;
    parsed.path = entry;
    // The digits hold no underscore, so only the last marker can be followed by digits alone.
    static const QString marker = QString(similarSuffix) + QLatin1Char('_');
    const qsizetype at = entry.lastIndexOf(marker);
    if (at < 0)
        return parsed;
    const QStringView digits = QStringView(entry).mid(at + marker.size());
    if (digits.isEmpty())
        return parsed;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return parsed;
    }
    parsed.path = entry.left(at);
    parsed.percent = digits.toInt();
    parsed.similar = true;
    return parsed;
}

QString make(const QString &path, int percent)
{
    return path + similarSuffix + QLatin1Char('_') + QString::number(percent);
}

bool isEntryOf(const QString &entry, const QString &path)
{
    if (entry == path)
        return true;
    // Plain entries are the common case: only a longer entry that begins with path is parsed.
    if (entry.size() <= path.size() || !entry.startsWith(path))
        return false;
    const Parsed parsed = parse(entry);
    return parsed.similar && parsed.path == path;
}

QString resolve(const QString &entry)
{
    const Parsed parsed = parse(entry);
    if (!parsed.similar)
        return entry;
    const QFileInfo itself(entry);
    if (itself.exists() || itself.isSymLink())
        return entry;
    return parsed.path;
}
} // namespace GroupEntry
