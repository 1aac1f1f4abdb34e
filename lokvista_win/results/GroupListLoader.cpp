#include "GroupListLoader.h"

#include "TLogger.h"
#include "store/TFileData.h"

#include <algorithm>
#include <atomic>
#include <exception>

// One run, shared by its steps and its pool work, so it lives until the last chunk has come back. The keys and the
// chunk index are the GUI thread's; the totals are added to on the pool.
struct GroupListLoader::Run {
    QStringList keys;
    std::atomic<qint64> selectedSize { 0 };
    std::atomic<int> selectedCount { 0 };
    // The run the chunks go back to: stale once the window closes or loads again.
    PoolHandBack::Ticket ticket;
    int chunkIndex = 0;
    int chunkCount = 0;
};

GroupListLoader::GroupListLoader(PoolHandBack &handBack, int lane, Deliver deliver)
    : m_handBack(handBack)
    , m_lane(lane)
    , m_deliver(std::move(deliver))
{
}

int GroupListLoader::start()
{
    m_loaded = false;
    auto run = std::make_shared<Run>();
    run->keys = TFileData::instance()->keys();
    run->chunkCount = int((run->keys.size() + chunkSize - 1) / chunkSize);
    run->ticket = m_handBack.start(m_lane);
    // A run without groups hands back its end before this returns: the caller empties its list first.
    const int chunks = run->chunkCount;
    next(run);
    return chunks;
}

void GroupListLoader::next(const std::shared_ptr<Run> &run)
{
    if (!m_handBack.isCurrent(run->ticket))
        return;
    if (run->chunkIndex >= run->chunkCount) {
        m_loaded = true;
        m_deliver(Step { {}, run->selectedCount, run->selectedSize, 100 });
        return;
    }
    const int first = run->chunkIndex * chunkSize;
    const int last = std::min(first + chunkSize, int(run->keys.size()));
    m_handBack.run(
        run->ticket, [run, first, last] { return build(run, first, last); },
        [this, run](const QList<GroupItem> &rows) {
            const int progress = (run->chunkIndex + 1) * 100 / run->chunkCount;
            m_deliver(Step { rows, run->selectedCount, run->selectedSize, progress });
            ++run->chunkIndex;
            next(run);
        });
}

// A pool thread: reads its chunk's groups from the store under one lock, then the disk; its rows reach the window
// only through the hand-back. While the window loads, nothing changes the store (the window's own changes wait).
QList<GroupItem> GroupListLoader::build(const std::shared_ptr<Run> &run, int first, int last)
{
    QList<GroupItem> rows;
    rows.reserve(last - first);
    int count = 0;
    qint64 size = 0;
    try {
        const QStringList keys = run->keys.mid(first, last - first);
        const QList<TFileData::GroupFacts> facts = TFileData::instance()->factsOf(keys);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            GroupItem item = TImageModel::buildGroupItem(keys.at(i), facts.at(i));
            count += item.selectedCount;
            if (item.fileCount > 0)
                size += item.size / item.fileCount * item.selectedCount;
            rows.append(std::move(item));
        }
    } catch (const std::exception &e) {
        // The chunk comes back with what was built, so the loading still ends.
        splog_d(QStringLiteral("[TResultForm]: loadGroupChunk failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    run->selectedCount += count;
    run->selectedSize += size;
    return rows;
}
