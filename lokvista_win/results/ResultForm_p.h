#pragma once
// Shared by the ResultForm_<concern>.cpp files only.

#include "ResultForm.h"

#include "PoolHandBack.h"
#include "RemovalRunner.h"
#include "TLogger.h"

#include <QHash>
#include <QStringList>

#include <utility>

// One removal, from its start to its hand-back: what the window asked, and the runner that does it.
struct ResultForm::DeletionRun {
    DeleteKind kind = DeleteKind::Batch;
    std::unique_ptr<RemovalRunner> runner;
    int total = 0;
    DeleteMode mode;
    // One group's or one file's removal: the key and the plain paths asked for.
    QString key;
    QStringList asked;
    // The group list's current row when the removal started.
    int rememberedRow = -1;
};

namespace resultform
{
// More chunks than this show the loading bar.
constexpr int chunksWithoutBar = 5;

inline void log(const QString &text)
{
    splog_d(QStringLiteral("[TResultForm]: ") + text);
}

// The window's kinds of pool work (PoolHandBack's lanes): a run of one replaces the earlier runs of the same.
enum Lane : int {
    groupLoadLane, // the group list's chunks
    imageRowsLane, // the chosen groups' file rows
    totalsLane, // the selection totals
    groupRowLane, // one group's row, by its key
};

// The number and bytes of selected entries: a file counts its size, a folder the files directly in it, anything
// missing nothing. Reads the disk: pool threads only.
std::pair<int, qint64> selectionSizeOf(const QStringList &paths);
} // namespace resultform
