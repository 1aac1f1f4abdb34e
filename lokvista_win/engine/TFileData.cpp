#include "TFileData.h"

#include "SharedConstants.h"

#include <QDebug>
#include <QRegularExpression>

TFileData *TFileData::instance()
{
    static TFileData data;
    return &data;
}

void TFileData::clear()
{
    WriteLocker locker(&lock);
    fileGroups.clear();
    dirGroups.clear();
    selection.clear();
}

bool TFileData::hasResults()
{
    ReadLocker locker(&lock);
    return !fileGroups.isEmpty() || !dirGroups.isEmpty();
}

void TFileData::addFileGroup(const QString &key, const QStringList &files)
{
    WriteLocker locker(&lock);
    fileGroups[key].append(files);
}

void TFileData::addDirGroup(const QString &key, const QList<DirGroupEntry> &entries)
{
    WriteLocker locker(&lock);
    dirGroups[key].append(entries);
}

void TFileData::addSimilarGroup(const QString &key, const QStringList &files)
{
    WriteLocker locker(&lock);
    fileGroups.remove(key);
    fileGroups.insert(key, files);
}

QMap<QString, QStringList> TFileData::imageGroups()
{
    ReadLocker locker(&lock);
    QMap<QString, QStringList> result;
    for (auto it = fileGroups.cbegin(); it != fileGroups.cend(); ++it) {
        if (!it->isEmpty() && isImageFile(it->first()))
            result.insert(it.key(), it.value());
    }
    return result;
}

QList<std::pair<QString, QStringList>> TFileData::allGroups()
{
    ReadLocker locker(&lock);
    QList<std::pair<QString, QStringList>> result;
    result.reserve(fileGroups.size() + dirGroups.size());
    for (auto it = fileGroups.cbegin(); it != fileGroups.cend(); ++it)
        result.append({ it.key(), it.value() });
    for (auto it = dirGroups.cbegin(); it != dirGroups.cend(); ++it) {
        QStringList paths;
        paths.reserve(it->size());
        for (const DirGroupEntry &entry : it.value())
            paths.append(entry.path);
        result.append({ it.key(), paths });
    }
    return result;
}

void TFileData::setSelectedFiles(const QString &key, const QStringList &files)
{
    // A path named twice (a group that lists a file twice) would be counted and deleted twice.
    QStringList unique = files;
    unique.removeDuplicates();
    WriteLocker locker(&lock);
    selection.insert(key, unique);
}

bool TFileData::removeSelection(const QString &key)
{
    WriteLocker locker(&lock);
    return selection.remove(key) > 0;
}

int TFileData::setFileSelected(const QString &key, const QString &path, bool selected)
{
    WriteLocker locker(&lock);
    auto it = selection.find(key);
    if (it == selection.end()) {
        if (!selected)
            return 0;
        selection.insert(key, QStringList { path });
        return 1;
    }
    if (selected) {
        // A path listed twice would be counted, sized and deleted twice.
        if (!it->contains(path))
            it->append(path);
        return int(it->size());
    }
    it->removeAll(path);
    if (it->isEmpty()) {
        selection.erase(it);
        return 0;
    }
    return int(it->size());
}

bool TFileData::isSelected(const QString &key, const QString &path)
{
    ReadLocker locker(&lock);
    const auto it = selection.constFind(key);
    return it != selection.cend() && it->contains(path, Qt::CaseSensitive);
}

int TFileData::selectedCount(const QString &key)
{
    ReadLocker locker(&lock);
    const auto it = selection.constFind(key);
    return it == selection.cend() ? 0 : int(it->size());
}

void TFileData::retainDirGroups(const QHash<QString, QStringList> &keep)
{
    WriteLocker locker(&lock);
    for (auto it = dirGroups.begin(); it != dirGroups.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = dirGroups.erase(it);
    }
}

QStringList TFileData::groupFiles(const QString &key)
{
    ReadLocker locker(&lock);
    const auto fit = fileGroups.constFind(key);
    if (fit != fileGroups.cend())
        return fit.value();
    QStringList paths;
    const auto dit = dirGroups.constFind(key);
    if (dit != dirGroups.cend()) {
        for (const DirGroupEntry &entry : dit.value())
            paths.append(entry.path);
    }
    return paths;
}

QStringList TFileData::selectedFiles(const QString &key)
{
    ReadLocker locker(&lock);
    return selection.value(key);
}

bool TFileData::removeFile(const QString &key, const QString &path)
{
    const QRegularExpression similarForm(similarEntryPattern.arg(QRegularExpression::escape(path), similarSuffix));
    const auto isEntryOfPath
        = [&](const QString &entry) { return entry == path || similarForm.match(entry).hasMatch(); };

    WriteLocker locker(&lock);
    bool changed = false;
    bool dropped = false;
    if (auto fit = fileGroups.find(key); fit != fileGroups.end()) {
        const qsizetype before = fit->size();
        fit->removeIf(isEntryOfPath);
        changed = fit->size() != before;
        if (fit->size() < 2) {
            fileGroups.erase(fit);
            dropped = true;
        }
    } else if (auto dit = dirGroups.find(key); dit != dirGroups.end()) {
        const qsizetype before = dit->size();
        dit->removeIf([&](const DirGroupEntry &entry) { return isEntryOfPath(entry.path); });
        changed = dit->size() != before;
        if (dit->size() < 2) {
            dirGroups.erase(dit);
            dropped = true;
        }
    }

    if (dropped) {
        selection.remove(key);
    } else if (auto sit = selection.find(key); sit != selection.end()) {
        sit->removeAll(path);
        if (sit->isEmpty())
            selection.erase(sit);
    }
    return changed;
}

void TFileData::dumpCounts()
{
    ReadLocker locker(&lock);
    qsizetype fileCount = 0;
    for (const QStringList &files : std::as_const(fileGroups))
        fileCount += files.size();
    qsizetype dirCount = 0;
    for (const QList<DirGroupEntry> &entries : std::as_const(dirGroups))
        dirCount += entries.size();
    qDebug() << "Files Group count=" << fileGroups.size();
    qDebug() << "Duplicate File count=" << fileCount;
    qDebug() << "Dirs Group count=" << dirGroups.size();
    qDebug() << "Duplicate dirsCount count=" << dirCount;
}
