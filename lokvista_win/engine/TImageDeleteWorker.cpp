#include "TImageDeleteWorker.h"

#include "SharedConstants.h"
#include "TFileDeleter.h"
#include "TLogger.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>
#include <QSet>

#include <exception>

TImageDeleteWorker::TImageDeleteWorker(const QHash<QString, QStringList> &files,
    const QHash<QString, QList<DirGroupEntry>> &dirGroups, const QHash<QString, QStringList> &selected,
    int removalMethod, const QString &targetFolder)
    : QObject(nullptr)
    , files(files)
    , selected(selected)
    , removalMethod(removalMethod)
    , targetFolder(targetFolder)
    , folderEntries(dirGroups)
{
    for (auto it = dirGroups.cbegin(); it != dirGroups.cend(); ++it) {
        QStringList paths;
        for (const DirGroupEntry &entry : it.value())
            paths << entry.path;
        dirs.insert(it.key(), paths);
    }
}

void TImageDeleteWorker::doDelete()
{
    int counter = 0;
    deleteGroups(files, false, counter);
    deleteGroups(dirs, true, counter);
    emit finished(files, dirs, selected);
}

void TImageDeleteWorker::setCancelled()
{
    qDebug() << "Cancelled slot called!";
    cancelled = true;
}

void TImageDeleteWorker::deleteGroups(QHash<QString, QStringList> &table, bool folders, int &counter)
{
    const QStringList keys = selected.keys();
    for (const QString &key : keys) {
        if (cancelled)
            break;
        // Folder keys are not in the file table and file keys not in the folder table.
        if (!table.contains(key))
            continue;
        QStringList group = table.value(key);
        const QStringList sel = selected.value(key);
        QSet<QString> deleted;
        for (const QString &entry : sel) {
            if (cancelled)
                break;
            try {
                if (deleteEntry(key, entry, group, folders))
                    deleted.insert(entry);
            } catch (const std::exception &e) {
                splog_d(QStringLiteral("[TImageDeleteWorker]: Deletion failed. reason: %1. file: %2")
                            .arg(QString::fromLocal8Bit(e.what()), entry));
            } catch (...) {
                splog_d(QStringLiteral("[TImageDeleteWorker]: Deletion failed. file: %1").arg(entry));
            }
            ++counter;
            emit progressChanged(counter);
            if (counter % 10 == 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        }

        QStringList left;
        for (const QString &entry : sel) {
            if (!deleted.contains(entry))
                left << entry;
        }
        if (left.isEmpty())
            selected.remove(key);
        else
            selected.insert(key, left);
        if (group.size() < 2)
            table.remove(key);
        else
            table.insert(key, group);
    }
}

bool TImageDeleteWorker::deleteEntry(const QString &key, const QString &entry, QStringList &group, bool folders)
{
    if (group.contains(entry)) {
        const DeleteResult result = removeItem(key, entry, folders);
        if (!result.success)
            return false;
        group.removeAll(entry);
        return true;
    }

    // A plain path whose group holds its similar-image forms. One argument pass, so a "%" in the path stays.
    const QRegularExpression form(similarEntryPattern.arg(QRegularExpression::escape(entry), similarSuffix));
    bool removed = false;
    for (int i = 0; i < group.size();) {
        const QString &candidate = group.at(i);
        if (!form.match(candidate).hasMatch()) {
            ++i;
            continue;
        }
        // An item that exists under this very name is a file of its own, not a form of entry: stripping its
        // name would delete another file.
        const QString real = realPathOfEntry(candidate);
        if (real == candidate) {
            splog_d(QStringLiteral("[TImageDeleteWorker]: %1 is an item of its own, not a similar-image entry of %2")
                        .arg(candidate, entry));
            ++i;
            continue;
        }
        const DeleteResult result = removeItem(key, real, folders);
        if (result.success) {
            removed = true;
            group.removeAt(i);
        } else {
            ++i;
        }
    }
    return removed;
}

// Each pass removes only items of its own kind: a folder that now stands where a file was matched (or a file
// where a folder was) is refused, not removed with whatever it holds.
DeleteResult TImageDeleteWorker::removeItem(const QString &key, const QString &path, bool folders) const
{
    if (folders)
        return TFileDeleter::deleteFolder(path, removalMethod, targetFolder, folderEntry(key, path));
    return TFileDeleter::deleteRegularFile(path, removalMethod, targetFolder);
}

const DirGroupEntry *TImageDeleteWorker::folderEntry(const QString &key, const QString &path) const
{
    const auto group = folderEntries.constFind(key);
    if (group == folderEntries.cend())
        return nullptr;
    for (const DirGroupEntry &entry : group.value()) {
        if (entry.path == path)
            return &entry;
    }
    return nullptr;
}
