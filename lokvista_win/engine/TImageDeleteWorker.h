#pragma once

#include "TFileData.h"
#include "TFileDeleter.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

// One batch deletion on a thread of its own: removes every selected entry of the file groups, then of the
// folder groups, and hands back the updated copies. Touches only its own copies, never the store.
class TImageDeleteWorker : public QObject
{
    Q_OBJECT
public:
    // dirGroups keeps what each folder held when it was matched: a folder that changed since is not removed.
    TImageDeleteWorker(const QHash<QString, QStringList> &files, const QHash<QString, QList<DirGroupEntry>> &dirGroups,
        const QHash<QString, QStringList> &selected, int removalMethod, const QString &targetFolder);

signals:
    void progressChanged(int value); // entries handled so far, files and folders together
    void finished(
        QHash<QString, QStringList> files, QHash<QString, QStringList> dirs, QHash<QString, QStringList> selected);

public slots:
    void doDelete();
    // Reaches the busy worker as a queued call, let in after every tenth entry.
    void setCancelled();

private:
    void deleteGroups(QHash<QString, QStringList> &table, bool folders, int &counter);
    bool deleteEntry(const QString &key, const QString &entry, QStringList &group, bool folders);
    DeleteResult removeItem(const QString &key, const QString &path, bool folders) const;
    const DirGroupEntry *folderEntry(const QString &key, const QString &path) const;

    QHash<QString, QStringList> files;
    QHash<QString, QStringList> dirs;
    QHash<QString, QStringList> selected;
    std::atomic_bool cancelled { false };
    int removalMethod;
    QString targetFolder;
    QHash<QString, QList<DirGroupEntry>> folderEntries;
};
