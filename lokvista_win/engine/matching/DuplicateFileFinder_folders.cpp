// Duplicate folders: the folder pass that runs on the matcher's thread after file matching.
//
// In: the records of every folder that directly holds files of duplicate groups (FolderRecord: each file's
// key, group and matched size). Passes, in order:
//   1. signFolder, on the global pool: a folder whose entries (hidden ones and subfolders included) are more
//      than its matched files is dropped; the others get a signature of their (key, size) pairs.
//   2. On the matcher thread: folders of one signature become a folder group in the store, and their files
//      leave the file groups (a group left below two files goes with its selection).
//   3. A file group whose remaining copies are all selected gets its selection chosen again.
#include "DuplicateFileFinder_p.h"

#include "FolderEntries.h"
#include "GroupRules.h"
#include "PoolTasks.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TLogger.h"
#include "store/TFileData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSet>

#include <algorithm>

using namespace dff;

void DuplicateFileFinder::processDirectories()
{
    QStringList folders;
    {
        const std::lock_guard<std::mutex> locker(mutex);
        folders = folderRecords.keys();
        folderSignatures.clear();
    }
    splog_d(QStringLiteral("%1Start matching duplicate directories. Number of groups to match [%2].")
                .arg(logTag)
                .arg(folders.size()));
    foldersSigned = 0;
    folderTotal = folders.size();
    pool::blockingMap(folders, [this](const QString &folder) { signFolder(folder); });
    if (stopRequested) {
        emit progressUpdated(ProgressFolderMatching, 0.0);
        return;
    }

    TFileData *store = TFileData::instance();
    QSet<QString> prunedGroups;
    for (auto it = folderSignatures.cbegin(); it != folderSignatures.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        // Signed in the order the pool finished them: sorted, the group and its key are the same every scan.
        QStringList same = it.value();
        same.sort();
        QList<DirGroupEntry> entries;
        for (const QString &folder : same) {
            const FolderRecord &record = folderRecords[folder];
            entries.append(DirGroupEntry { folder, record.fileCount, record.totalSize });
        }
        store->addDirGroup(md5HexUpper(same.constFirst()), entries);
        for (const QString &folder : same) {
            const QStringList groupIds = folderRecords.value(folder).groupIds;
            const QString absolute = QDir(folder).absolutePath();
            const auto inFolder = [&absolute](const QString &path) { return parentFolder(path) == absolute; };
            QSet<QString> done; // a key met again in the folder finds nothing more to drop
            for (const QString &key : groupIds) {
                if (done.contains(key))
                    continue;
                done.insert(key);
                store->dropEntries(key, inFolder);
                prunedGroups.insert(key);
            }
        }
    }
    reselectFullySelected(prunedGroups);
    if (stopRequested)
        emit progressUpdated(ProgressFolderMatching, 0.0);
    folderSignatures.clear();
}

void DuplicateFileFinder::reselectFullySelected(const QSet<QString> &keys)
{
    // The copy a rule kept may have lain in a pruned folder, leaving every remaining copy selected:
    // choose again among what is left, so removing the selection never takes the last loose copy.
    TFileData *store = TFileData::instance();
    for (const QString &key : keys) {
        // Only this thread writes the store meanwhile.
        const QStringList paths = store->groupFiles(key);
        const QStringList selected = store->selectedFiles(key);
        if (paths.size() < 2 || !GroupRules::selectionCoversGroup(paths, selected))
            continue;
        const QStringList again = ruleSelection(paths);
        if (again.isEmpty() || again.size() >= paths.size())
            store->removeSelection(key);
        else
            store->setSelectedFiles(key, again);
    }
}

void DuplicateFileFinder::signFolder(const QString &folder)
{
    if (stopRequested)
        return;
    ++foldersSigned;
    FolderRecord record;
    {
        const std::lock_guard<std::mutex> locker(mutex);
        record = folderRecords.value(folder);
    }
    // The whole folder is what a folder group removes: a hidden file or a subfolder that is not one of
    // its matched files makes it more than a copy of another folder.
    const FolderEntries listing(folder, FolderEntries::NamesOnly);
    const int entries = listing.isListed() ? int(listing.entries().size()) : 0;
    if (entries != record.fileCount)
        return;

    // A key alone does not tell sizes apart: the sampled blocks of files of two sizes, or two equal names,
    // can agree. Each key goes with the size its file was matched at, so only folders of equal files match.
    QList<QByteArray> sorted;
    sorted.reserve(record.hashes.size());
    for (int i = 0; i < record.hashes.size(); ++i)
        sorted.append(record.hashes.at(i) + ':' + QByteArray::number(record.matchedSizes.value(i, -1)));
    std::sort(sorted.begin(), sorted.end());
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(QByteArray::number(entries));
    for (const QByteArray &key : std::as_const(sorted))
        md5.addData(key);
    const QByteArray signature = md5.result().toHex();
    {
        const std::lock_guard<std::mutex> locker(mutex);
        folderSignatures[signature].append(folder);
    }
    emit progressUpdated(ProgressFolderMatching, foldersSigned.load() * 100.0 / folderTotal);
}
