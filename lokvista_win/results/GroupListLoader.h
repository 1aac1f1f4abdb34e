#pragma once

#include "PoolHandBack.h"
#include "TImageModel.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

// Loads the results window's group list: owns one loading run's state and hands the window each chunk of rows it
// built, with the running totals, then the end. GUI thread only; the rows are built on the window's work pool.
//
// The store's groups are read a chunk of 100 at a time, one chunk after another, each on the pool, so the store is
// never copied whole and the GUI thread only appends. Its runs go through the window's PoolHandBack in a lane of
// their own: a new start() makes the earlier run stale, and nothing of a stale run, nor of any run while the window
// closes, is handed back.
class GroupListLoader
{
public:
    // One hand-back: the rows of a chunk (none at the end), the selected files and bytes of every chunk so far,
    // and how far the run is, 100 at its end.
    struct Step {
        QList<GroupItem> rows;
        int selectedCount = 0;
        qint64 selectedSize = 0;
        int progress = 0;
    };
    using Deliver = std::function<void(const Step &)>;

    // handBack: the window's, which outlives this object; lane: the lane of this loader's runs. deliver runs on
    // the GUI thread, once per chunk and once at the end of a run that is still current.
    GroupListLoader(PoolHandBack &handBack, int lane, Deliver deliver);
    GroupListLoader(const GroupListLoader &) = delete;
    GroupListLoader &operator=(const GroupListLoader &) = delete;

    // A new run over the store's keys as they are now, in place of any earlier one. Returns its number of chunks.
    int start();
    // The current run has handed back its end; false again from the next start().
    bool isLoaded() const { return m_loaded; }

    static constexpr int chunkSize = 100;

private:
    struct Run;
    void next(const std::shared_ptr<Run> &run);
    // A pool thread: builds the rows of the run's keys [first, last) from the store and adds to its totals.
    static QList<GroupItem> build(const std::shared_ptr<Run> &run, int first, int last);

    PoolHandBack &m_handBack;
    const int m_lane;
    Deliver m_deliver;
    bool m_loaded = false;
};
