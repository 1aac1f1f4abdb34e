#pragma once

#include "GroupRules.h"

#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The rules a project's groups pass when a project file is opened, apart from its reading: the file comes
// from outside, so what it says is checked against the files as they are now and never trusted to keep a
// copy. Pure functions; the reader measures the disk and hands the facts in.
namespace ProjectRules
{
// What names one file or folder whatever the spelling of its path (a doubled slash, a closing slash, a link on the
// way, once followed): its folder, by device and inode as the descriptor the reader looked through gives them, and
// its name there. Two hard links of one file are two entries, as the walk reports them. name: "" for "/" itself.
QString identityOf(quint64 folderDevice, quint64 folderInode, QByteArrayView name);

// The files and folders the groups read so far hold, each by its identity: no later group may hold them. A
// project of a large tree places hundreds of thousands, so each is held as a 128-bit digest of its text, which two
// paths share by chance far less often than a disk fails.
class PlacedPaths
{
public:
    PlacedPaths() = default;
    explicit PlacedPaths(const QStringList &paths);
    bool contains(const QString &identity) const;
    void insert(const QString &identity);

private:
    struct Digest {
        quint64 high = 0;
        quint64 low = 0;
        friend bool operator==(const Digest &a, const Digest &b) { return a.high == b.high && a.low == b.low; }
        friend size_t qHash(const Digest &digest, size_t seed = 0) { return qHashMulti(seed, digest.high, digest.low); }
    };
    static Digest digestOf(const QString &identity);
    QSet<Digest> digests;
};

// Exact copies share one size. Of the plain (non-similar) entries of a file group, in order, with the
// sizes they have now: which stay. The size most of them share stays (the first on a tie); when no two
// agree, only the first entry. Sizes that all agree keep every entry.
QList<bool> plainEntriesKept(const QList<qint64> &sizes);

// Whether a file group's saved selection comes back. Never when it marks every entry of the group: a
// whole-group selection is a user's own choice, not a file's. Nor, once an entry left unselected when
// saving (a kept copy) is gone, when it covers every remaining entry or every remaining exact copy.
bool restoresFileSelection(
    const QStringList &entries, const QStringList &plainEntries, const QStringList &selectedPaths, bool keptDropped);

// Whether a regrouped folder group's saved selection comes back: never when it marks every folder.
bool restoresFolderSelection(const QStringList &folders, const QStringList &selectedFolders);

// One item of a saved file group, as the reader found it on disk.
struct FileEntryFacts {
    QString text; // as saved, with any similar-image suffix
    QString path; // the real path the entry stands for
    QString identity; // identityOf; empty when nothing usable is there (or the path was refused)
    bool isDir = false;
    qint64 size = 0;
    bool selected = false; // saved as selected
};

// What a saved file group becomes. Fewer than two entries: no group.
struct FileGroupOutcome {
    QStringList entries; // as saved, in order
    QList<int> kept; // of each entry, its index in the facts judged
    QStringList selection; // the real paths that come back selected, each once
    QStringList identities; // of the entries kept: no later group may hold them
    qint64 size = 0; // of the entries kept
    bool selectionRefused = false; // a saved selection did not come back
    // The group holds a similar-image entry beside a file that is no picture: it is not opened at all.
    bool similarFormRefused = false;
};

// Only the similar-image stage writes similar-image entries, and only into groups of pictures. A group that
// holds one beside any entry (plain ones too) that is no picture by isImageFile was not written by a scan; the
// removal would take its other files without comparing their bytes.
bool similarFormsAllowed(const QList<FileEntryFacts> &facts);

// A saved file group judged against its facts: refused whole when similarFormsAllowed says no. An entry stays only when
// it is there, is no folder, and its file stands neither twice in the group nor in an earlier group (placed); of the
// plain entries only those of the majority size stay. Then the saved selection comes back unless it would take every
// copy.
FileGroupOutcome judgeFileGroup(const QList<FileEntryFacts> &facts, const PlacedPaths &placed);

// One folder of a saved folder group, as the reader found it on disk.
struct FolderFacts {
    QString path;
    QString identity; // identityOf; empty when nothing usable is there (or the path was refused)
    bool isDir = false;
    int fileCount = 0; // files right in it
    qint64 totalSize = 0;
    bool selected = false; // saved as selected
};

// One group a saved folder group becomes.
struct FolderGroupOutcome {
    QList<DirGroupEntry> folders; // two or more, in saved order
    QList<int> kept; // of each folder, its index in the facts judged
    QStringList identities;
    QStringList selection; // empty when none was saved or it would take every folder
    bool selectionRefused = false;
};

// Folders are regrouped by what they hold now: only folders with the same count and size of files can still
// be copies of each other, so each such bucket of two or more is a group of its own, in order of its first
// folder. A folder that is gone, no folder, without files of its own, named twice or in an earlier group
// (placed) joins none.
QList<FolderGroupOutcome> judgeFolderGroup(const QList<FolderFacts> &facts, const PlacedPaths &placed);
} // namespace ProjectRules
