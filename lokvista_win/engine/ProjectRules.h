#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rules a project's groups pass when a project file is opened, apart from its reading: the file comes
// from outside, so what it says is checked against the files as they are now and never trusted to keep a
// copy. Pure functions; the reader measures the disk and hands the facts in.
namespace ProjectRules
{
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
} // namespace ProjectRules
